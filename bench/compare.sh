#!/usr/bin/env bash
# Measures two commits side by side: builds each (Release, benchmarks only) from a
# clean export of the commit, runs the same benchmark programs of both on one pinned
# core, and compares them with Google Benchmark's compare.py.
#
#   bench/compare.sh BASE NEW [options]
#     --core N           the core to pin to (default 2)
#     --repetitions R    repetitions of each benchmark (default 9; the median counts)
#     --filter REGEX     only the benchmarks matching REGEX
#     --programs "A B"   benchmark programs (default: every one both commits have of
#                        quor_benchmarks effect_bench module_bench denormal_benchmarks)
#     --work DIR         where the exports, builds and results go (default build/compare)
#
# BRINDLE_JOBS caps the parallel compile jobs, as for scripts/build.sh. A commit's
# build is kept in DIR and reused. Results: DIR/results/<program>.<commit>.json and
# compare.py's table on stdout; for module_bench also each commit's modules side by
# side (bench/modules/spread_report.py: cost per sample and the spread, max/min).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:?usage: bench/compare.sh BASE NEW [--core N] [--repetitions R] [--filter REGEX] [--programs LIST] [--work DIR]}
new=${2:?usage: bench/compare.sh BASE NEW [options]}
shift 2
core=2
repetitions=9
filter=.
programs="quor_benchmarks effect_bench module_bench denormal_benchmarks"
work=$root/build/compare
while (($#)); do
  case "$1" in
    --core) core=$2; shift 2 ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

# Debian's compare.py needs Debian's own Python with SciPy, not whatever python3 is first on PATH.
compare=/usr/share/benchmark/compare.py
python=/usr/bin/python3
if [[ ! -f $compare ]] || ! "$python" -c 'import scipy' 2>/dev/null; then
  bash "$root/scripts/install-deps.sh" --bench
fi

# Builds COMMIT into $work/<sha> and prints the build directory.
build_commit() {
  local sha dir
  sha=$(git -C "$root" rev-parse --short=10 "$1^{commit}")
  dir=$work/$sha
  if [[ ! -f $dir/src/CMakeLists.txt ]]; then
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    git -C "$root" archive "$sha" | tar -x -C "$dir/src"
  fi
  # The test hosts come with the tests: module_bench needs them. Only the benchmark
  # programs are built.
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BUILD_TESTS=ON \
    -DBRINDLE_BUILD_BENCH=ON >/dev/null
  local targets=() known
  known=$(cmake --build "$dir/build" --target help)
  for p in $programs; do
    if grep -qw -- "$p" <<<"$known"; then targets+=("$p"); fi
  done
  ((${#targets[@]})) && cmake --build "$dir/build" -j"${BRINDLE_JOBS:-$(nproc)}" --target "${targets[@]}" >&2
  echo "$dir/build"
}

program_path() {  # program_path BUILD_DIR PROGRAM
  find "$1/bench" -type f -name "$2" -perm -u+x 2>/dev/null | head -n 1
}

base_build=$(build_commit "$base")
new_build=$(build_commit "$new")
base_sha=$(git -C "$root" rev-parse --short=10 "$base^{commit}")
new_sha=$(git -C "$root" rev-parse --short=10 "$new^{commit}")
mkdir -p "$work/results"

for p in $programs; do
  a=$(program_path "$base_build" "$p")
  b=$(program_path "$new_build" "$p")
  if [[ -z $a || -z $b ]]; then
    echo "== $p: not in both commits, skipped" >&2
    continue
  fi
  args=(--benchmark_filter="$filter" --benchmark_repetitions="$repetitions"
        --benchmark_enable_random_interleaving=true --benchmark_out_format=json)
  echo "== $p ($base_sha -> $new_sha, core $core, $repetitions repetitions)"
  taskset -c "$core" "$a" "${args[@]}" --benchmark_out="$work/results/$p.$base_sha.json" >/dev/null
  taskset -c "$core" "$b" "${args[@]}" --benchmark_out="$work/results/$p.$new_sha.json" >/dev/null
  "$python" "$compare" --no-color -a benchmarks "$work/results/$p.$base_sha.json" "$work/results/$p.$new_sha.json" \
    | grep -v '_mean\|_stddev\|_cv' || true
  # The modules side by side in each commit: cost per sample and spread (max/min).
  if [[ $p == module_bench ]]; then
    echo "== module_bench: the modules' spread (BM_ModuleSpread*)"
    "$python" "$root/bench/modules/spread_report.py" "$work/results/$p.$base_sha.json" "$work/results/$p.$new_sha.json"
  fi
done
