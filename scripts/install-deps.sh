#!/usr/bin/env bash
# Installs everything the build, the tests and the host checks need, from Debian's packages.
# Idempotent and non-interactive: packages already present are not fetched again.
#   scripts/install-deps.sh            build and test dependencies
#   scripts/install-deps.sh --hosts    also the real hosts used by the host checks (ardour, qtractor, xvfb,
#                                      the LV2 tools lv2info/lv2apply/sord_validate, jalv on jackd;
#                                      libqt5x11extras5 is suil's need for embedding X11 UIs in jalv.qt5)
#   scripts/install-deps.sh --windows  also the Windows cross toolchain and Wine (scripts/windows.sh)
#   scripts/install-deps.sh --bench    also the tools that compare benchmark runs (compare.py, hyperfine)
#                                      and sox, the plain copy brindle-split's file cost is weighed against
#   scripts/install-deps.sh --package  also what scripts/package.sh needs to make and check the packages
#   scripts/install-deps.sh --recordings  also recorded drum kits (Hydrogen's GMRockKit and ForzeeStereo, GPL),
#                                      which bench/presets builds its drum loops from
#   scripts/install-deps.sh --help     this text; installs nothing
# Flags combine.
set -euo pipefail

# --help (or -h) anywhere: the comment above, and nothing installed.
for flag in "$@"; do
  if [[ $flag == --help || $flag == -h ]]; then
    sed -n '2,/^# Flags combine/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
    exit 0
  fi
done

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev
  libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
  libx11-dev
  libsndfile1-dev
  lv2-dev liblilv-dev libsuil-dev
  groff-base
  clang libclang-rt-14-dev
  locales
)
for flag in "$@"; do
  case "$flag" in
    --hosts) packages+=(ardour qtractor xvfb x11-apps xauth lilv-utils sordi jalv jackd2 libqt5x11extras5) ;;
    --bench) packages+=(libbenchmark-tools python3-scipy hyperfine sox) ;;
    --windows) packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest
                          xvfb xauth) ;;
    # dpkg-dev: dpkg-shlibdeps and dpkg-buildflags; the checks install the .deb and
    # ask Debian's own hosts (ardour, qtractor, lilv-utils), man-db and
    # bash-completion's loader about it.
    --package) packages+=(dpkg-dev file lintian zip unzip ardour qtractor lilv-utils man-db
                          bash-completion) ;;
    --recordings) packages+=(hydrogen-data hydrogen-drumkits) ;;
    *) echo "install-deps.sh: unknown option $flag (--help lists them)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, for the test that number formatting ignores the
# process's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
