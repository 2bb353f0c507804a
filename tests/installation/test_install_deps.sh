#!/usr/bin/env bash
# test_install_deps.sh SCRIPT: runs scripts/install-deps.sh against stand-ins of dpkg-query,
# apt-cache, apt-get, id, sudo and pkg-config, one machine per case, and checks what it asks
# apt for (or that it asks nothing), its status and its message.
set -uo pipefail
script=$(realpath "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/resultats.sh"

# The stand-ins read the machine from the environment:
#   FAUX_INSTALLES  packages installed;  FAUX_OFFERTS  NAME:SOURCE that apt offers;
#   FAUX_UID  the user id;  FAUX_SDL_PC  1 when `pkg-config --exists sdl` works;
#   FAUX_JOURNAL  where apt-get and sudo write their command lines.
outils=$tmp/outils
mkdir -p "$outils"
for o in bash env grep sed awk tr head sort cat; do
  ln -s "$(command -v "$o")" "$outils/$o"
done
cat >"$outils/dpkg-query" <<'FIN'
#!/bin/bash
motif=${!#}
for a in "$@"; do case $a in -f=*) format=${a#-f=} ;; esac; done
for p in $FAUX_INSTALLES; do
  [[ $p == $motif ]] || continue
  case $format in *Status*) echo "install ok installed" ;; *) echo "$p" ;; esac
  trouve=1
done
[ -n "${trouve:-}" ] || { echo "dpkg-query: no packages found matching $motif" >&2; exit 1; }
FIN
cat >"$outils/apt-cache" <<'FIN'
#!/bin/bash
for o in $FAUX_OFFERTS; do
  case $1 in
  show) [ "${o%%:*}" = "${!#}" ] && printf 'Package: %s\nVersion: 1.0\nSource: %s\n' "${o%%:*}" "${o#*:}" ;;
  pkgnames) [[ ${o%%:*} == "$2"* ]] && echo "${o%%:*}" ;;
  esac
done
exit 0
FIN
cat >"$outils/apt-get" <<'FIN'
#!/bin/bash
echo "apt-get $*" >>"$FAUX_JOURNAL"
FIN
cat >"$outils/id" <<'FIN'
#!/bin/bash
echo "$FAUX_UID"
FIN
cat >"$outils/pkg-config" <<'FIN'
#!/bin/bash
[ "${FAUX_SDL_PC:-0}" = 1 ]
FIN
mkdir -p "$tmp/avec_sudo"
cat >"$tmp/avec_sudo/sudo" <<'FIN'
#!/bin/bash
echo "sudo" >>"$FAUX_JOURNAL"
exec "$@"
FIN
chmod +x "$outils"/* "$tmp/avec_sudo/sudo"

viewer="g++ cmake make pkg-config"
bookworm="libsdl1.2-compat-dev:sdl12-compat libsdl1.2-dev:libsdl1.2 clang:llvm-defaults libclang-rt-dev:llvm-defaults"
trixie="libsdl1.2-compat-dev:sdl12-compat libsdl1.2-dev:sdl12-compat clang:llvm-defaults libclang-rt-dev:llvm-defaults"
# name | groups | installed | offered | uid | sudo | sdl.pc | status | packages asked for ("-": apt untouched)
cas=(
  "all there: apt untouched||$viewer libsdl1.2-compat-dev|$bookworm|0|no|0|0|-"
  "the default is the viewer's group alone|||$bookworm|0|no|0|0|g++ cmake make pkg-config libsdl1.2-compat-dev"
  "a classic SDL installed is kept||g++ libsdl1.2-dev|$bookworm|0|no|0|0|cmake make pkg-config"
  "an SDL found by pkg-config is kept||$viewer|$bookworm|0|no|1|0|-"
  "no SDL: the compatibility library on Debian 12||$viewer|$bookworm|0|no|0|0|libsdl1.2-compat-dev"
  "no SDL: the compatibility library under its own name on Debian 13||$viewer|$trixie|0|no|0|0|libsdl1.2-dev"
  "no SDL and no compatibility library: the classic one||$viewer|libsdl1.2-dev:libsdl1.2|0|no|0|0|libsdl1.2-dev"
  "tests and bench share a package once|tests bench|$viewer libsdl1.2-dev|$bookworm|0|no|0|0|libgtest-dev libgmock-dev xvfb xdotool x11-apps imagemagick libx11-dev openbox desktop-file-utils libbenchmark-dev"
  "the web page alone asks for no browser|web|$viewer|$bookworm|0|no|0|0|emscripten python3 dpkg-dev xz-utils nlohmann-json3-dev liblzf-dev libmeshoptimizer-dev libdraco-dev"
  "the browser comes with the web tests, python3 once|web navigateur|$viewer|$bookworm|0|no|0|0|emscripten python3 dpkg-dev xz-utils nlohmann-json3-dev liblzf-dev libmeshoptimizer-dev libdraco-dev chromium"
  "the Windows build alone asks for no Wine|windows|$viewer dpkg-dev xz-utils|$bookworm|0|no|0|0|g++-mingw-w64-x86-64-posix zip unzip googletest"
  "clang: the unversioned names|fiabilite|valgrind|$bookworm|0|no|0|0|clang libclang-rt-dev"
  "clang: the newest versioned pair where no unversioned one|fiabilite|valgrind|clang-15:llvm-toolchain-15 libclang-rt-15-dev:llvm-toolchain-15 clang-16:llvm-toolchain-16 libclang-rt-16-dev:llvm-toolchain-16 clang-17:llvm-toolchain-17|0|no|0|0|clang-16 libclang-rt-16-dev"
  "clang: a versioned pair installed is kept|fiabilite|valgrind clang-15 libclang-rt-15-dev|$bookworm|0|no|0|0|-"
  "clang without its runtime is completed|fiabilite|valgrind clang|$bookworm|0|no|0|0|clang libclang-rt-dev"
  "not root: through sudo||$viewer|$bookworm|1000|yes|0|0|sudo libsdl1.2-compat-dev"
  "make alone, through sudo, on a system with nothing (scripts/make.sh)|make||$bookworm|1000|yes|0|0|sudo make"
  "not root, no sudo: one line, status 1||$viewer|$bookworm|1000|no|0|1|!libsdl1.2-compat-dev"
  "not root, no sudo, nothing missing: status 0||$viewer libsdl1.2-dev|$bookworm|1000|no|0|0|-"
  "an unknown group: status 2|essais|$viewer libsdl1.2-dev|$bookworm|0|no|0|2|-"
)

for ligne in "${cas[@]}"; do
  IFS='|' read -r nom groupes installes offerts uid sudo pc statut_attendu attendu <<<"$ligne"
  journal=$tmp/journal.txt
  : >"$journal"
  chemin=$outils
  [ "$sudo" = yes ] && chemin=$tmp/avec_sudo:$outils
  read -r -a args <<<"$groupes"
  sortie=$(env -i PATH="$chemin" FAUX_INSTALLES="$installes" FAUX_OFFERTS="$offerts" \
    FAUX_UID="$uid" FAUX_SDL_PC="$pc" FAUX_JOURNAL="$journal" \
    bash "$script" ${args[@]+"${args[@]}"} 2>&1 >/dev/null)
  statut=$?
  demande=$(sed -n 's/^apt-get .* install -y --no-install-recommends //p' "$journal" | tr ' ' '\n' |
    sort | tr '\n' ' ')
  [ -n "$demande" ] && grep -q '^sudo$' "$journal" && demande="sudo $demande"
  message=""
  if [ "$statut" -ne "$statut_attendu" ]; then
    message="status $statut, expected $statut_attendu ($sortie)"
  elif [ "$attendu" = - ]; then
    [ -s "$journal" ] && message="apt was called: $(cat "$journal")"
  elif [ "${attendu:0:1}" = '!' ]; then
    # No apt at all; a single line that names every missing package.
    if [ -s "$journal" ]; then
      message="apt was called: $(cat "$journal")"
    elif [ "$(echo "$sortie" | grep -c .)" -ne 1 ] || ! grep -qw -- "${attendu:1}" <<<"$sortie"; then
      message="expected one line naming ${attendu:1}, got: $sortie"
    fi
  else
    souhaite=$(echo "${attendu#sudo }" | tr ' ' '\n' | sort | tr '\n' ' ')
    [ "${attendu%% *}" = sudo ] && souhaite="sudo $souhaite"
    if [ "$demande" != "$souhaite" ]; then
      message="asked apt for '$demande', expected '$souhaite'"
    elif ! grep -q '^apt-get .*update' "$journal"; then
      message="installed without apt-get update first"
    fi
  fi
  resultat "$nom" "$([ -z "$message" ]; echo $?)" "$message"
done
bilan install-deps
