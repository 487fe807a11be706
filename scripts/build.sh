#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh BUILD_DIR [extra cmake arguments...] [-- build targets...]
# BRINDLE_JOBS sets the number of parallel compile jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: build.sh BUILD_DIR [cmake args...] [-- targets...]}
shift
cmake_args=()
targets=()
while (($#)); do
  if [[ $1 == -- ]]; then shift; targets=("$@"); break; fi
  cmake_args+=("$1"); shift
done
# BRINDLE_LINE_TABLES=ON in the environment: debug information as line tables only.
[[ -n ${BRINDLE_LINE_TABLES:-} ]] && cmake_args=("-DBRINDLE_LINE_TABLES=$BRINDLE_LINE_TABLES" "${cmake_args[@]}")
cmake -S "$root" -B "$dir" "${cmake_args[@]}" >/dev/null
if ((${#targets[@]})); then
  cmake --build "$dir" -j"${BRINDLE_JOBS:-$(nproc)}" --target "${targets[@]}"
else
  cmake --build "$dir" -j"${BRINDLE_JOBS:-$(nproc)}"
fi
