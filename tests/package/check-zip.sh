#!/usr/bin/env bash
# Checks the Windows archive the way a user meets it: it holds exactly the
# modules and the text saying where each goes, in one folder, stripped; and,
# unpacked, its modules pass the Windows checks under Wine (scripts/windows.sh
# --modules, with the test programs of the cross build it was made from).
#   tests/package/check-zip.sh Brindle-VERSION-win64.zip WINDOWS_BUILD
# The CLAP module is required once WINDOWS_BUILD builds one (install component
# clap); until then its absence is reported as SKIPPED, loudly.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
zip=$(realpath "${1:?usage: check-zip.sh ZIP WINDOWS_BUILD}")
win=$(realpath "${2:?usage: check-zip.sh ZIP WINDOWS_BUILD}")
top=$(basename "$zip" .zip)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/package/report.sh
source "$root/tests/package/report.sh"

echo "== archive: $(basename "$zip")"
# Every VST2 binary the build lists (one per plug-in).
mapfile -t vst2_binaries <"$win/host/vst2/vst2-binaries.txt"
expected=("$top/INSTALL.txt" "${vst2_binaries[@]/#/$top/}" "$top/Brindle.vst3/Contents/x86_64-win/Brindle.vst3")
if grep -qs 'CMAKE_INSTALL_COMPONENT STREQUAL "clap"' -r "$win" --include=cmake_install.cmake; then
  expected+=("$top/Brindle.clap")
else
  skip "Brindle.clap in the archive" "the Windows build has no CLAP module (install component clap) yet"
fi

# Exactly the listed files; a VST3 bundle may also carry Contents/Resources.
unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$work/entries"
printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$work/expected"
extra=$(grep -v -x -F -f "$work/expected" "$work/entries" | grep -v "^$top/Brindle.vst3/Contents/Resources/")
missing=$(grep -v -x -F -f "$work/entries" "$work/expected")
if [[ -z $extra && -z $missing ]]; then
  pass "the archive holds exactly: $(sed "s|^$top/||" "$work/entries" | tr '\n' ' ')"
else
  fail "the archive holds exactly the listed files" "missing: ${missing:-none}
extra: ${extra:-none}"
fi

unzip -q "$zip" -d "$work/unpacked" || fail "unzip $(basename "$zip")"
folder=$work/unpacked/$top
for module in "${vst2_binaries[@]}" Brindle.vst3/Contents/x86_64-win/Brindle.vst3 Brindle.clap; do
  [[ -f $folder/$module ]] || continue
  kind=$(file -b "$folder/$module")
  if [[ $kind == PE32+*x86-64* ]] && ! x86_64-w64-mingw32-objdump -h "$folder/$module" | grep -q '\.debug_'; then
    pass "$module is a stripped 64-bit Windows DLL"
  else
    fail "$module is a stripped 64-bit Windows DLL" "$kind"
  fi
done
text=$folder/INSTALL.txt
names_ok=1
for name in "${expected[@]}"; do
  name=${name#"$top/"}
  name=${name%%/*}
  [[ $name == INSTALL.txt ]] && continue
  grep -q "^$name" "$text" 2>/dev/null || names_ok=0
done
if ((names_ok)) && [[ $(grep -c $'\r$' "$text") -eq $(wc -l <"$text") ]]; then
  pass "INSTALL.txt says where each module goes, with Windows line ends"
else
  fail "INSTALL.txt says where each module goes, with Windows line ends"
fi

# The VST3 and CLAP folders are missing on a machine that had no such plug-in yet.
# (Each module's paragraph, read without the Windows line ends.)
creates_ok=1
for name in Brindle.vst3 Brindle.clap; do
  tr -d '\r' <"$text" 2>/dev/null | awk -v RS= "/^$name/" | grep -q 'create it' || creates_ok=0
done
if ((creates_ok)); then
  pass "INSTALL.txt says to create the VST3 and CLAP folders where they are missing"
else
  fail "INSTALL.txt says to create the VST3 and CLAP folders where they are missing"
fi

# The modules as unpacked, under Wine.
if BRINDLE_WIN_BUILD="$win" bash "$root/scripts/windows.sh" --no-install --modules="$folder" >"$work/wine.log" 2>&1; then
  pass "the unpacked modules pass the Windows checks under Wine ($(grep '^windows: ' "$work/wine.log"))"
else
  fail "the unpacked modules pass the Windows checks under Wine" "$(tail -n 40 "$work/wine.log")"
fi

# ... and they were the ones loaded: on an empty folder every program that ran fails
# (a test host that ignored the folder would load the built modules and pass).
mkdir -p "$work/empty"
BRINDLE_WIN_BUILD="$win" bash "$root/scripts/windows.sh" --no-install --modules="$work/empty" >"$work/canary.log" 2>&1
ran=$(sed -n 's/^== \([a-z0-9_]*_tests\)$/\1/p' "$work/canary.log")
refused=$(sed -n 's/^failed: //p' "$work/canary.log")
loaded_built=()
for program in $ran; do
  [[ " $refused " == *" $program "* ]] || loaded_built+=("$program")
done
if [[ -n $ran ]] && ((${#loaded_built[@]} == 0)); then
  pass "the Windows checks load the modules from the folder they are given"
else
  fail "the Windows checks load the modules from the folder they are given" \
    "passed without modules: ${loaded_built[*]:-(no program ran)}"
fi

summary archive
