#!/usr/bin/env bash
# Checks the Debian package the way a user meets it: Debian's package checker,
# then the package installed on this machine (dpkg -i, apt-get -f install), the
# real hosts finding each module where it was installed, the tool and its manual
# page, and dpkg -r taking every file away again.
#   tests/package/check-deb.sh brindle_VERSION_ARCH.deb RELEASE_TREE
# RELEASE_TREE is the tree the package was made from: its CPack configuration says
# which parts the tree builds. A part the tree does not build yet is reported as
# SKIPPED, loudly; a part it builds must be there and be accepted.
# Needs root (it installs the package) and scripts/install-deps.sh --package.
set -uo pipefail
deb=$(realpath "${1:?usage: check-deb.sh DEB RELEASE_TREE}")
tree=${2:?usage: check-deb.sh DEB RELEASE_TREE}
version=$(dpkg-deb -f "$deb" Version)
components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake" | tr ';' ' ')
work=$(mktemp -d)
# shellcheck source=tests/package/report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"
builds() { [[ " $components " == *" $1 "* ]]; }
in_package() { dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "./$1"; }  # PATH: a grep pattern

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)

# dpkg waits for no lock of its own: retry while another install holds it.
dpkg_locked() {
  local log=$work/dpkg.log
  for _ in $(seq 180); do
    if "${sudo_cmd[@]}" dpkg "$@" >"$log" 2>&1; then cat "$log"; return 0; fi
    grep -q 'lock' "$log" || { cat "$log"; return 1; }
    sleep 5
  done
  cat "$log"
  return 1
}

installed=0
cleanup() {
  ((installed)) && dpkg_locked -r brindle >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

echo "== package: $(basename "$deb") (parts: $components)"

# ---- Debian's checker: no errors ----
lintian_log=$work/lintian.log
if lintian --fail-on error --display-info "$deb" >"$lintian_log" 2>&1; then
  pass "lintian reports no errors"
else
  fail "lintian reports errors" "$(cat "$lintian_log")"
fi
grep -E '^[EW]: ' "$lintian_log" | sed 's/^/        lintian: /'

# ---- the control fields ----
fields_ok=1
for field in Package Version Architecture Maintainer Description Section Depends; do
  [[ -n $(dpkg-deb -f "$deb" "$field") ]] || { fields_ok=0; fail "control field $field is set"; }
done
[[ $(dpkg-deb -f "$deb" Section) == sound ]] || { fields_ok=0; fail "section is sound"; }
if dpkg-deb -f "$deb" Depends | grep -q -- '-dev\b'; then
  fields_ok=0
  fail "no build-only package among the dependencies" "$(dpkg-deb -f "$deb" Depends)"
fi
# The completion is loaded only by bash-completion's loader: the package must bring it.
if in_package usr/share/bash-completion/completions/brindle-split &&
   ! dpkg-deb -f "$deb" Depends Recommends | grep -qw bash-completion; then
  fields_ok=0
  fail "bash-completion among Depends or Recommends (the completion needs its loader)" \
    "$(dpkg-deb -f "$deb" Depends Recommends)"
fi
((fields_ok)) && pass "control fields (section sound; depends: $(dpkg-deb -f "$deb" Depends); recommends: $(dpkg-deb -f "$deb" Recommends))"
changelog_version=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/brindle/changelog.gz | gzip -dc |
  sed -n '1s/^brindle (\([^)]*\)).*/\1/p')
if [[ $changelog_version == "$version" ]]; then
  pass "the changelog's latest entry is this version ($version)"
else
  fail "the changelog's latest entry ($changelog_version) is this version ($version)"
fi

# ---- install ----
if dpkg_locked -i "$deb" >"$work/install.log" 2>&1 ||
   "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 -f install -y -qq >>"$work/install.log" 2>&1; then
  installed=1
fi
if ((installed)) && dpkg-query -W -f='${Status} ${Version}' brindle 2>/dev/null | grep -qx "install ok installed $version"; then
  pass "dpkg -i installs brindle $version"
else
  fail "dpkg -i installs brindle $version" "$(cat "$work/install.log")"
  installed=1  # remove whatever part of it got in
fi
dpkg-query -L brindle 2>/dev/null >"$work/files"

# ---- the real hosts, each on its standard folder ----
ardour_dir=/usr/lib/ardour7
for folder in /usr/lib/ardour*; do
  [[ -x $folder/ardour-vst-scanner ]] && ardour_dir=$folder
done
ardour_scan() {  # ardour_scan SCANNER EXTENSION MODULE...: the cache entries it writes
  local scanner=$1 extension=$2 home=$work/ardour-$1
  shift 2
  mkdir -p "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    LD_LIBRARY_PATH="$ardour_dir" LANG=C "$ardour_dir/$scanner" -f -v "$@" >"$home/scan.log" 2>&1
  find "$home/cache" -name "*.$extension" -exec cat {} + 2>/dev/null
}
# VST2: one binary per plug-in, as the tree lists them; one scan takes them all,
# and each has an entry of its own.
mapfile -t vst2_binaries <"$tree/host/vst2/vst2-binaries.txt"
vst2_paths=("${vst2_binaries[@]/#//usr/lib/vst/}")
vst2_cache=$work/ardour-ardour-vst-scanner/cache
ardour_scan ardour-vst-scanner v2i "${vst2_paths[@]}" >/dev/null
for path in "${vst2_paths[@]}"; do
  cache=$(grep -rl --include='*.v2i' "binary=\"$path\"" "$vst2_cache" 2>/dev/null | head -n1)
  name=$([[ -n $cache ]] && sed -n 's/.*<VST2Info [^>]*name="\([^"]*\)".*/\1/p' "$cache")
  if [[ -n $name ]]; then
    pass "Ardour's VST2 scanner accepts $path ($name)"
  else
    fail "Ardour's VST2 scanner accepts $path" "$(cat "$cache" 2>/dev/null)$(cat "$work/ardour-ardour-vst-scanner/scan.log")"
  fi
done
original=$(grep -rl --include='*.v2i' 'binary="/usr/lib/vst/brindle_vst2.so"' "$vst2_cache" 2>/dev/null | head -n1)
if [[ -n $original ]] && grep -q '<VST2Info [^>]*name="Brindle"' "$original"; then
  pass "/usr/lib/vst/brindle_vst2.so is Brindle, as hosts have stored it"
else
  fail "/usr/lib/vst/brindle_vst2.so is Brindle, as hosts have stored it"
fi
entry=$(ardour_scan ardour-vst3-scanner v3i /usr/lib/vst3/Brindle.vst3)
# One accepted class per plug-in of the bundle.
vst3_classes=("Brindle" "Brindle Stereo" "Brindle Shaper" "Brindle Shaper Stereo")
accepted=0
for class in "${vst3_classes[@]}"; do
  if grep -q "<VST3Info [^>]*name=\"$class\"[^>]*version=\"$version\"" <<<"$entry" ||
     grep -q "<VST3Info [^>]*version=\"$version\"[^>]*name=\"$class\"" <<<"$entry"; then
    accepted=$((accepted + 1))
  fi
done
if ((accepted == ${#vst3_classes[@]})) && (($(grep -c "<VST3Info " <<<"$entry") == ${#vst3_classes[@]})); then
  pass "Ardour's VST3 scanner accepts every class of /usr/lib/vst3/Brindle.vst3 (version $version)"
else
  fail "Ardour's VST3 scanner accepts every class of /usr/lib/vst3/Brindle.vst3 (version $version)" "$entry$(cat "$work/ardour-ardour-vst3-scanner/scan.log")"
fi

if builds lv2; then
  # lilv's default path: ~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2; lv2info names
  # the bundle it found each plug-in in.
  listed=$(env -u LV2_PATH HOME="$work" lv2ls 2>&1)
  for uri in urn:dunmarsh:brindle urn:dunmarsh:brindle-stereo urn:dunmarsh:brindle-shaper \
             urn:dunmarsh:brindle-shaper-stereo; do
    info=$(env -u LV2_PATH HOME="$work" lv2info "$uri" 2>&1)
    if grep -qx "$uri" <<<"$listed" && grep -q 'file:///usr/lib/lv2/Brindle.lv2/' <<<"$info"; then
      pass "lv2ls lists $uri, from /usr/lib/lv2/Brindle.lv2"
    else
      fail "lv2ls lists $uri, from /usr/lib/lv2/Brindle.lv2" "$listed
$info"
    fi
  done
else
  skip "lv2ls lists urn:dunmarsh:brindle" "the tree builds no LV2 bundle (install component lv2) yet"
fi

# Qtractor's scanner, on every VST2 binary at once; it must end cleanly too.
scan=$(printf 'VST:%s\n' "${vst2_paths[@]}" |
  env -i PATH=/usr/bin:/bin HOME="$work" QT_QPA_PLATFORM=offscreen timeout 60 \
    /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1)
status=$?
listed_all=1
for path in "${vst2_paths[@]}"; do
  grep -qF "|$path|" <<<"$scan" || listed_all=0
done
if ((listed_all && status == 0)); then
  pass "Qtractor's scanner lists the ${#vst2_paths[@]} VST2 plug-ins in /usr/lib/vst"
else
  fail "Qtractor's scanner lists every VST2 binary in /usr/lib/vst (exit status $status)" "$scan"
fi

if builds clap; then
  scan=$(echo "CLAP:/usr/lib/clap/Brindle.clap" |
    env -i PATH=/usr/bin:/bin HOME="$work" QT_QPA_PLATFORM=offscreen timeout 60 \
      /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1)
  if grep -q '^CLAP|Brindle|' <<<"$scan"; then
    pass "Qtractor's scanner accepts /usr/lib/clap/Brindle.clap"
  else
    fail "Qtractor's scanner accepts /usr/lib/clap/Brindle.clap" "$scan"
  fi
else
  skip "Qtractor's scanner accepts /usr/lib/clap/Brindle.clap" "the tree builds no CLAP module (install component clap) yet"
fi

# ---- the tool, its manual page and its completion ----
answer=$(env -i PATH=/usr/bin:/bin brindle-split --version 2>&1)
if grep -qw -- "$version" <<<"$answer"; then
  pass "brindle-split --version prints $version"
elif grep -q 'unknown option --version' <<<"$answer"; then
  skip "brindle-split --version prints $version" "the tool has no --version option yet"
else
  fail "brindle-split --version prints $version" "$answer"
fi
if in_package 'usr/share/man/man1/brindle-split\.1.*'; then
  if page=$(env -i PATH=/usr/bin:/bin man -w brindle-split 2>&1) && [[ $page == /usr/share/man/man1/brindle-split.1.gz ]]; then
    pass "man -w brindle-split finds $page"
  else
    fail "man -w brindle-split finds /usr/share/man/man1/brindle-split.1.gz" "$page"
  fi
else
  skip "man -w brindle-split" "the package has no /usr/share/man/man1/brindle-split.1 yet"
fi
completion=usr/share/bash-completion/completions/brindle-split
if in_package "$completion"; then
  if bash -c "source /$completion && complete -p brindle-split" >/dev/null 2>&1; then
    pass "bash completion for brindle-split loads from /$completion"
  else
    fail "bash completion for brindle-split loads from /$completion" "$(bash -c "source /$completion && complete -p brindle-split" 2>&1)"
  fi
  # As a shell finds it: bash-completion's loader, on the first <Tab> after the name.
  loader=/usr/share/bash-completion/bash_completion
  load="source $loader && _completion_loader brindle-split; complete -p brindle-split"
  if [[ ! -f $loader ]]; then
    fail "bash-completion's loader is installed (scripts/install-deps.sh --package)"
  elif env -i HOME="$work" PATH=/usr/bin:/bin bash -c "$load" >/dev/null 2>&1; then
    pass "bash-completion's loader finds the completion for brindle-split"
  else
    fail "bash-completion's loader finds the completion for brindle-split" \
      "$(env -i HOME="$work" PATH=/usr/bin:/bin bash -c "$load" 2>&1)"
  fi
else
  skip "bash completion" "the package has no /$completion yet"
fi

# ---- removal: every file it installed goes ----
if dpkg_locked -r brindle >"$work/remove.log" 2>&1; then
  installed=0
  left=()
  while IFS= read -r path; do
    [[ -z $path || $path == /. ]] && continue
    if [[ -L $path || -f $path ]]; then
      left+=("$path")
    elif [[ -d $path ]] && [[ -z $(ls -A "$path") ]] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
      left+=("$path/ (empty, no package owns it)")
    fi
  done <"$work/files"
  if ((${#left[@]} == 0)) && [[ -s $work/files ]]; then
    pass "dpkg -r removes all $(wc -l <"$work/files") paths it installed"
  else
    fail "dpkg -r removes every file it installed" "$(printf '%s\n' "${left[@]}")"
  fi
else
  fail "dpkg -r brindle" "$(cat "$work/remove.log")"
fi

summary package
