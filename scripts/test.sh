#!/usr/bin/env bash
# Installs the dependencies, builds and runs every test:
#   1. the whole suite (unit tests, module tests, real-host checks) in an optimised build;
#   2. the suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the concurrency tests under ThreadSanitizer;
#   4. every fuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer) for a bounded time;
#   5. the Windows modules, cross-built with mingw-w64, checked under Wine (scripts/windows.sh);
#   6. the packages, made and checked (scripts/package.sh --check): the .deb from a release
#      tree of its own, the Windows archive from stage 5's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --hosts --windows --package

jobs=${BRINDLE_JOBS:-$(nproc)}
build=${BRINDLE_BUILD_ROOT:-$root/build}
logs=$(mktemp -d)
passed=0
failed=0

phase() { echo "== $1 (at $SECONDS s)"; }

run_ctest() { # name, build dir, ctest args...
  local name=$1 dir=$2; shift 2
  phase "$name"
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600 "$@" 2>&1 | tee "$logs/$name.log" || rc=$?
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$logs/$name.log" | tail -n1 || true)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"${line:-out of 0}")
  bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"${line:-, 0 tests failed}")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  if [[ $rc -ne 0 && $bad -eq 0 ]]; then failed=$((failed + 1)); fi
}

# Every tree of the run keeps line tables only (backtraces and sanitizer reports
# still name files and lines): a third less to compile.
export BRINDLE_LINE_TABLES=ON

phase "build: optimised"
scripts/build.sh "$build/release"
run_ctest release "$build/release"

phase "build: address and undefined-behaviour sanitizers"
scripts/build.sh "$build/asan" -DBRINDLE_SANITIZE=address,undefined -DBRINDLE_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest asan "$build/asan" -LE 'no-sanitizer'

phase "build: thread sanitizer (concurrency tests)"
scripts/build.sh "$build/tsan" -DBRINDLE_SANITIZE=thread -DBRINDLE_BUILD_BENCH=OFF -- concurrency_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_ctest tsan "$build/tsan" -L concurrency

phase "fuzzers: clang, address and undefined-behaviour sanitizers"
fuzz_seconds=${BRINDLE_FUZZ_SECONDS:-20}
if tests/fuzz/run.sh "$build/fuzz" "$fuzz_seconds"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

phase "windows: cross build, checks under Wine"
if BRINDLE_WIN_BUILD="$build/windows" bash scripts/windows.sh --no-install; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

phase "packages: the Debian package and the Windows archive, checked"
if BRINDLE_BUILD_ROOT="$build" BRINDLE_WIN_BUILD="$build/windows" bash scripts/package.sh --no-install --check; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

echo
echo "All stages done in $SECONDS s"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
