#!/usr/bin/env bash
# Builds the fuzzers with clang (a tree of their own) and runs each for a bounded
# time over its committed seed corpus, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   tests/fuzz/run.sh [build-dir] [seconds-per-target]
# Defaults: build-fuzz in the repository, 20 seconds. The corpus in the repository is
# only read: new inputs go to a scratch copy. A crash leaves its input in
# <build-dir>/artifacts/ and fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-20}
jobs=${BRINDLE_JOBS:-$(nproc)}
(( jobs > 8 )) && jobs=8

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target fuzzers

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"

# Runs one target for its time; its summary line goes to $build/<target>.summary.
fuzz_one() {
  local target=$1 work="$build/corpus/$1" log="$build/$1.log" rc=0 runs
  rm -f "$build/$target.summary"
  rm -rf "$work" && mkdir -p "$work"
  cp "$here/corpus/$target/"* "$work/" 2>/dev/null || true
  "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" >"$log" 2>&1 || rc=$?
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -n1 || true)
  if [[ $rc -ne 0 ]]; then
    echo "$target: FAILED (exit $rc) after ${runs:-?} executions, see $log" >"$build/$target.summary"
    return 1
  fi
  echo "$target: ${runs:-?} executions, no failure" >"$build/$target.summary"
}

# The targets run side by side, as many at a time as there are jobs: each is one
# process on one core.
mapfile -t targets < <(grep -v '^$' "$build/fuzzers.txt")
failed=0
pids=()
for target in "${targets[@]}"; do
  echo "== $target (${seconds}s)"
  fuzz_one "$target" &
  pids+=($!)
  if (( ${#pids[@]} >= jobs )); then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
summary=()
for target in "${targets[@]}"; do
  summary+=("$(cat "$build/$target.summary" 2>/dev/null || echo "$target: FAILED, no summary")")
  if ! grep -q 'no failure' "$build/$target.summary" 2>/dev/null; then
    failed=1
    tail -n 40 "$build/$target.log"
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $failed
