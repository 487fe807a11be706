#!/usr/bin/env bash
# Makes the packages users install, from a clean release tree:
#   build/packages/brindle_VERSION_amd64.deb   the Debian package (cpack; cmake/BrindlePackage.cmake)
#   build/packages/Brindle-VERSION-win64.zip    the Windows modules (a VST2 binary per plug-in),
#                                               stripped, and where each goes
#   build/packages/Brindle-VERSION-SHA256SUMS   checksums of both (sha256sum -c)
#
#   scripts/package.sh              install what is missing, build, package
#   scripts/package.sh --check      then check both (tests/package/): lintian; the .deb installed
#                                   on this machine, asked about by the real hosts, removed
#                                   again; the zip's files, and its modules under Wine
#   scripts/package.sh --no-install skip the package step (everything already there)
#
# BRINDLE_BUILD_ROOT (default build/) holds the trees. The Windows modules come from
# the cross build BRINDLE_WIN_BUILD names (the test run passes its own, already
# built and checked); without it, a clean one is made in BUILD_ROOT/package-windows.
# BRINDLE_PACKAGE_OUT overrides build/packages.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
install=1
check=0
for arg in "$@"; do
  case "$arg" in
    --no-install) install=0 ;;
    --check) check=1 ;;
    *) echo "package.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
((install)) && bash scripts/install-deps.sh --package --windows

build_root=${BRINDLE_BUILD_ROOT:-$root/build}
out=${BRINDLE_PACKAGE_OUT:-$build_root/packages}
tree=$build_root/package-release
started=$SECONDS
stamp() { echo "package.sh: $1 after $((SECONDS - started)) s"; }

# ---- the Debian package: a clean release tree, Debian's hardening flags ----
rm -rf "$tree"
mkdir -p "$out"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compilers'.
CFLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" CXXFLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  LDFLAGS="$(flags LDFLAGS)" \
  scripts/build.sh "$tree" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BUILD_TESTS=OFF -DBRINDLE_BUILD_BENCH=OFF
[[ -f $tree/CPackConfig.cmake ]] || { echo "package.sh: $tree has no package configuration (see its configure warnings)" >&2; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake")
(cd "$tree" && cpack -G DEB -B "$tree/cpack" >/dev/null)
deb=brindle_${version}_$(dpkg --print-architecture).deb
cp "$tree/cpack/$deb" "$out/$deb"
stamp "$deb made"

# ---- the Windows archive, from the cross build's install components ----
win=${BRINDLE_WIN_BUILD:-}
if [[ -z $win ]]; then
  win=$build_root/package-windows
  rm -rf "$win"
fi
BRINDLE_WIN_BUILD="$win" bash scripts/windows.sh --no-install --build-only
# The CLAP module too, where the tree has one and windows.sh does not build it.
targets=$(cmake --build "$win" --target help)
if grep -qw brindle_clap <<<"$targets"; then
  cmake --build "$win" -j"${BRINDLE_JOBS:-$(nproc)}" --target brindle_clap
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for component in vst2 vst3 clap; do
  cmake --install "$win" --prefix "$stage/installed" --component "$component" --strip >/dev/null
done
zip_name=Brindle-$version-win64
folder=$stage/zip/$zip_name
mkdir -p "$folder"
take() {  # take NAME: the installed file or bundle called NAME, into the archive's folder
  local found
  found=$(find "$stage/installed" -name "$1" -prune -print)
  if [[ -z $found ]]; then
    return 1
  fi
  cp -R "$found" "$folder/"
}
# Every VST2 binary the Windows build lists (one per plug-in), and the VST3 bundle.
mapfile -t vst2_binaries <"$win/host/vst2/vst2-binaries.txt"
for module in "${vst2_binaries[@]}" Brindle.vst3; do
  take "$module" || { echo "package.sh: the Windows build installs no $module" >&2; exit 1; }
done
if ! take Brindle.clap; then
  echo "package.sh: WARNING: the Windows build has no CLAP module; $zip_name.zip goes without Brindle.clap" >&2
fi
# Notepad's line ends.
sed -e "s/@BRINDLE_VERSION@/$version/" -e 's/$/\r/' packaging/windows/INSTALL.txt >"$folder/INSTALL.txt"
# The same inputs give the same archive: fixed times (SOURCE_DATE_EPOCH, else the
# last commit's), sorted entries, no extra attributes.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
find "$folder" -exec touch -h -d "@$epoch" {} +
rm -f "$out/$zip_name.zip"
(cd "$stage/zip" && find "$zip_name" | LC_ALL=C sort | TZ=UTC zip -X -q "$out/$zip_name.zip" -@)
stamp "$zip_name.zip made"

sums=Brindle-$version-SHA256SUMS
(cd "$out" && sha256sum "$deb" "$zip_name.zip" >"$sums")
echo "Packages in $out:"
(cd "$out" && cat "$sums")

((check)) || exit 0
failed=0
bash tests/package/check-deb.sh "$out/$deb" "$tree" || failed=1
bash tests/package/check-zip.sh "$out/$zip_name.zip" "$win" || failed=1
(cd "$out" && sha256sum --quiet -c "$sums") || failed=1
stamp "checks done"
((failed == 0))
