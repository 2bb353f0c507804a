#!/usr/bin/env bash
# Installs the Debian packages that a command needs: bash scripts/install-deps.sh [GROUP...]
#
#   visionneuse  building and running the viewer (the default)
#   make         make alone, for scripts/make.sh on a system that has none
#   tests        the test suite: GoogleTest, the X server, XTest driving and screen captures
#   bench        the benchmarks, among them one under Xvfb
#   fiabilite    the reliability runs: clang with its sanitizer and fuzzer runtime, valgrind
#   racines      the check from fresh Debian roots
#   paquet       building the .deb
#   windows      the Windows cross-build (windows32: its 32-bit compiler)
#   wine         running the Windows build's tests under Wine
#   outils       the tools in tools/
#   web          the viewer and its converter for web browsers (Emscripten; the converter's
#                libraries, whose Debian sources it builds)
#   navigateur   the web build's tests: headless Chromium
#   langues      the locale sources, for scripts/langue.sh
#
# Packages already present are left alone, and apt is not touched at all when nothing is missing.
# Without root, apt runs through sudo; with neither, one line names what to install.
set -euo pipefail

visionneuse=(g++ cmake make pkg-config @sdl)
make=(make)
tests=(
  libgtest-dev libgmock-dev
  xvfb xdotool x11-apps imagemagick libx11-dev openbox
  desktop-file-utils
)
bench=(libbenchmark-dev xvfb xdotool openbox x11-apps imagemagick)
fiabilite=(@clang valgrind)
racines=(mmdebstrap git procps)
paquet=(dpkg-dev file)
windows=(
  g++-mingw-w64-x86-64-posix cmake make pkg-config dpkg-dev xz-utils zip unzip googletest
)
windows32=(g++-mingw-w64-i686-posix)
wine=(wine wine64)
outils=(
  liblzf-dev nlohmann-json3-dev libdraco-dev libmeshoptimizer-dev gltfpack assimp-testmodels
  glmark2-data
)
web=(
  cmake make emscripten python3 dpkg-dev xz-utils nlohmann-json3-dev liblzf-dev libmeshoptimizer-dev
  libdraco-dev
)
navigateur=(chromium python3)
langues=(locales)

groupes=("$@")
[ ${#groupes[@]} -eq 0 ] && groupes=(visionneuse)

installe() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q 'install ok installed'
}

offert() {
  [ -n "$(apt-cache show --no-all-versions "$1" 2>/dev/null | grep -m1 '^Version:')" ]
}

source_de() {
  apt-cache show --no-all-versions "$1" 2>/dev/null | sed -n 's/^Source: \([^ ]*\).*/\1/p' | head -n1
}

# Either SDL 1.2 development package, or any working `pkg-config sdl`, is kept as it is.
sdl_present() {
  installe libsdl1.2-dev || installe libsdl1.2-compat-dev ||
    { command -v pkg-config >/dev/null && pkg-config --exists sdl; }
}

# The compatibility library over SDL2 where apt offers it, under the name that is not a
# transitional package on this release; the classic library otherwise.
choix_sdl() {
  if [ "$(source_de libsdl1.2-dev)" = sdl12-compat ]; then
    echo libsdl1.2-dev
  elif offert libsdl1.2-compat-dev; then
    echo libsdl1.2-compat-dev
  else
    echo libsdl1.2-dev
  fi
}

# A clang together with the sanitizer and fuzzer runtime of the same version.
clang_present() {
  installe clang && installe libclang-rt-dev && return 0
  local paquet version
  for paquet in $(dpkg-query -W -f='${Package}\n' 'clang-[0-9]*' 2>/dev/null); do
    version=${paquet#clang-}
    [[ $version =~ ^[0-9]+$ ]] && installe "$paquet" && installe "libclang-rt-$version-dev" &&
      return 0
  done
  return 1
}

# The unversioned names where the release has them, else its newest versioned pair.
choix_clang() {
  if offert clang && offert libclang-rt-dev; then
    echo clang libclang-rt-dev
    return
  fi
  local version
  for version in $(apt-cache pkgnames clang- 2>/dev/null | sed -n 's/^clang-\([0-9]\+\)$/\1/p' |
    sort -rn); do
    if offert "libclang-rt-$version-dev"; then
      echo "clang-$version libclang-rt-$version-dev"
      return
    fi
  done
  echo clang libclang-rt-dev
}

manquants=()
for groupe in "${groupes[@]}"; do
  case $groupe in
  visionneuse | make | tests | bench | fiabilite | racines | paquet | windows | windows32 | wine | \
    outils | web | navigateur | langues) ;;
  *)
    echo "install-deps.sh: unknown group '$groupe'" \
      "(visionneuse, make, tests, bench, fiabilite, racines, paquet, windows, windows32, wine," \
      "outils, web, navigateur, langues)" >&2
    exit 2
    ;;
  esac
  declare -n liste=$groupe
  for p in ${liste[@]+"${liste[@]}"}; do
    case $p in
    @sdl) sdl_present || manquants+=(@sdl) ;;
    @clang) clang_present || manquants+=(@clang) ;;
    *) installe "$p" || manquants+=("$p") ;;
    esac
  done
  unset -n liste
done

[ ${#manquants[@]} -eq 0 ] && exit 0

# The names that apt would be asked for, chosen from what it offers now.
noms() {
  local p
  for p in "${manquants[@]}"; do
    case $p in
    @sdl) choix_sdl ;;
    @clang) choix_clang ;;
    *) echo "$p" ;;
    esac
  done | tr ' ' '\n' | awk 'NF && !vu[$0]++' | tr '\n' ' '
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: as root, install: $(noms)" >&2
    exit 1
  fi
  sudo=(sudo)
fi

apt=(apt-get -o DPkg::Lock::Timeout=900)
"${sudo[@]}" "${apt[@]}" update
read -r -a paquets <<<"$(noms)"
echo "installing: ${paquets[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends \
  "${paquets[@]}"
