#!/usr/bin/env bash
# The Windows x64 modules, cross-built with Debian's mingw-w64 and checked under Wine.
#
#   scripts/windows.sh              install what is missing, build, run the checks
#   scripts/windows.sh --no-install skip the package step (everything already there)
#   scripts/windows.sh --build-only build the VST2 binaries, Brindle.vst3 and Brindle.clap, run nothing
#   scripts/windows.sh --modules=DIR
#                                   the checks that load modules (their images, the VST2,
#                                   VST3 and CLAP suites, the renders, non-finite input, the
#                                   editor), on the modules in DIR instead of the built ones: the VST2 binaries,
#                                   Brindle.vst3 and Brindle.clap as a user unpacks them from
#                                   the Windows archive
#
# Build tree: build-win (BRINDLE_WIN_BUILD overrides). Produces
#   build-win/host/vst2/brindle_vst2.dll and a VST2 binary for each other plug-in
#     (build-win/host/vst2/vst2-binaries.txt lists them)
#   build-win/Brindle.vst3/Contents/x86_64-win/Brindle.vst3
#   build-win/host/clap/Brindle.clap
# and runs the VST2, VST3 and CLAP test hosts built for Windows under wine64: headless for
# records, processing, chunks, state and every plug-in's render against Linux's; under Xvfb
# for the editor window.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRINDLE_WIN_BUILD:-$root/build-win}
jobs=${BRINDLE_JOBS:-$(nproc)}
((jobs > 8)) && jobs=8
install=1
run=1
modules_from=""
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    --build-only) run=0 ;;
    --modules=*) modules_from=$(cd "${arg#--modules=}" && pwd) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

started=$(date +%s)
stamp() { echo "windows.sh: $1 after $(( $(date +%s) - started )) s"; }

# ---- packages ----
if ((install)); then
  bash "$root/scripts/install-deps.sh" --windows
  stamp "packages ready"
fi
build_started=$(date +%s)

toolchain=$root/cmake/mingw-w64-x86_64.cmake
deps=$build/deps

# ---- GoogleTest for the target (Debian ships only its sources) and the Boost headers ----
if [[ ! -f $deps/lib/libgtest.a ]]; then
  cmake -S /usr/src/googletest -B "$build/deps-build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build/deps-build/googletest" -j"$jobs" >/dev/null
  cmake --install "$build/deps-build/googletest" >/dev/null
fi
# Boost is used for headers only; they are the same for every target.
mkdir -p "$deps/include"
ln -sfn /usr/include/boost "$deps/include/boost"

# ---- cross build ----
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBRINDLE_MINGW_PREFIX="$deps" \
  -DCMAKE_PROJECT_INCLUDE="$root/cmake/mingw-w64-project.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_BUILD_BENCH=OFF \
  -DBRINDLE_LINE_TABLES="${BRINDLE_LINE_TABLES:-OFF}" >/dev/null
# VST2 has one binary per plug-in: their file names, one a line, from the configured tree.
mapfile -t vst2_binaries <"$build/host/vst2/vst2-binaries.txt"
modules=("${vst2_binaries[@]%.dll}" brindle_vst3 brindle_clap)
test_programs=(quor_core_tests quor_dynamics_tests quor_gain_rebuild_concurrency_tests
               framework_tests effect_tests effect_concurrency_tests
               vst2_module_tests vst2_instance_tests vst2_adapter_tests vst2_program_concurrency_tests
               vst3_module_tests vst3_adapter_tests clap_module_tests
               windows_module_image_tests windows_vst3_abi_tests windows_editor_tests
               module_reload_tests render_fixture_tests nonfinite_input_tests brindle-editor-snapshot)
if ((run)); then
  cmake --build "$build" -j"$jobs" --target "${modules[@]}" "${test_programs[@]}"
else
  cmake --build "$build" -j"$jobs" --target "${modules[@]}"
fi
stamp "built"
((run)) || exit 0

# ---- checks under Wine ----
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# Tests that pin Linux facts (ELF exports, the Linux identifier byte order and
# result codes, the X11 view, glibc's exact pow); see tests/windows/linux-only-tests.txt.
declare -A linux_only=()
while IFS=: read -r program pattern; do
  [[ -z "$program" || "$program" == \#* ]] && continue
  linux_only[$program]+="${linux_only[$program]:+:}$pattern"
done <"$root/tests/windows/linux-only-tests.txt"

passed=0
failed=0
failed_programs=()
run_program() {  # run_program <dir/program>
  local program=$1 name filter
  name=$(basename "$program")
  filter=${linux_only[$name]:-}
  local args=(--gtest_brief=1)
  [[ -n "$filter" ]] && args+=("--gtest_filter=-$filter")
  echo "== $name"
  if (cd "$build" && timeout 600 "$wine" "$build/$program.exe" "${args[@]}" 2>&1 | tr -d '\r'); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_programs+=("$name")
  fi
}
# The headless programs, as many at a time as there are jobs; each one's output is
# shown whole, in the order given, when all have ended.
run_programs() {  # run_programs <dir/program>...
  local logs running=0 program name
  logs=$(mktemp -d)
  for program in "$@"; do
    name=$(basename "$program")
    ( failed=0
      run_program "$program" >"$logs/$name.log" 2>&1
      [[ $failed -eq 0 ]] && touch "$logs/$name.ok" ) &
    running=$((running + 1))
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
  done
  wait || true
  for program in "$@"; do
    name=$(basename "$program")
    cat "$logs/$name.log"
    if [[ -e $logs/$name.ok ]]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      failed_programs+=("$name")
    fi
  done
  rm -rf "$logs"
}

# Make (or update) the prefix and let its first-start work finish before timing anything.
wineserver=$(dirname "$wine")/wineserver
"$wine" wineboot -i >/dev/null 2>&1 || true
"$wineserver" -w 2>/dev/null || true
if [[ -n $modules_from ]]; then
  # The test hosts load these copies in place of the built modules.
  export BRINDLE_TEST_VST2_FOLDER=$modules_from
  export BRINDLE_TEST_VST3_BUNDLE=$modules_from/Brindle.vst3
  export BRINDLE_TEST_CLAP_MODULE=$modules_from/Brindle.clap
  echo "== modules from $modules_from"
fi
# With --modules, only the programs that load the modules run.
module_checks=" windows_module_image_tests windows_vst3_abi_tests vst2_module_tests vst3_module_tests"
module_checks+=" clap_module_tests module_reload_tests render_fixture_tests nonfinite_input_tests "
headless=()
for program in tests/filters/quor_core_tests tests/filters/quor_dynamics_tests \
               tests/filters/quor_gain_rebuild_concurrency_tests \
               tests/framework/framework_tests \
               tests/effect/effect_tests tests/effect/effect_concurrency_tests \
               tests/windows/windows_module_image_tests tests/windows/windows_vst3_abi_tests \
               tests/vst2/vst2_module_tests tests/vst2/vst2_instance_tests tests/vst2/vst2_adapter_tests \
               tests/vst2/vst2_program_concurrency_tests \
               tests/vst3/vst3_module_tests tests/vst3/vst3_adapter_tests \
               tests/clap/clap_module_tests tests/modules/module_reload_tests \
               tests/render/render_fixture_tests tests/torture/nonfinite_input_tests; do
  [[ -n $modules_from && $module_checks != *" $(basename "$program") "* ]] && continue
  headless+=("$program")
done
run_programs "${headless[@]}"
stamp "headless checks done"

# The editor: a virtual X server of our own, 24-bit, for Wine's windows. The Wine
# session of the headless runs has a desktop without a display; end it first.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
display_number=90
while [[ -e /tmp/.X$display_number-lock || -e /tmp/.X11-unix/X$display_number ]]; do
  display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display_number ]] && break
  sleep 0.1
done
DISPLAY=":$display_number" run_program tests/windows/windows_editor_tests
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
trap - EXIT
"$wineserver" -k 2>/dev/null || true

# ---- install layout ----
prefix=$(mktemp -d)
for component in vst2 vst3 clap; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null 2>&1 || true
done
for file in "${vst2_binaries[@]/#/lib/vst/}" lib/vst3/Brindle.vst3/Contents/x86_64-win/Brindle.vst3 \
            lib/clap/Brindle.clap; do
  if [[ -f "$prefix/$file" ]]; then
    passed=$((passed + 1))
    echo "== installed $file"
  else
    failed=$((failed + 1))
    failed_programs+=("install:$file")
  fi
done
rm -rf "$prefix"

stamp "done (build and checks $(( $(date +%s) - build_started )) s)"
echo "windows: $passed passed, $failed failed"
if ((failed)); then
  echo "failed: ${failed_programs[*]}" >&2
  exit 1
fi
