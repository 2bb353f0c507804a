#!/usr/bin/env bash
# The viewer on a Wayland desktop, tried in a fresh Debian 13 (trixie) root, bootstrapped anew
# at every run (mmdebstrap minbase with weston, Xwayland, xdotool and xwd). As root:
#
#   bash scripts/wayland.sh
#
# The repository's committed HEAD is cloned into "/root/Mes projets/été/objet3d" and the viewer
# built there (`make viewer`, which installs what it needs through scripts/install-deps.sh).
# Then tests/wayland/essais.sh runs in the root, in a network namespace of its own (X's
# abstract sockets are per namespace, so no X server of the machine can answer for ours):
# under weston's headless backend with XWayland, the viewer started, turned by a key, and the
# display taken away 12 times (Xwayland or weston, SIGKILL or SIGTERM), each time to end with
# status 1 within 2 s; then native Wayland started and weston killed.
#
# Debian 12 has no such check: its weston 10 crashes SDL2 2.26's Wayland start-up even for a
# trivial program, so the Debian 12 checks of a lost display stay on Xvfb (make test).
#
#   OBJET3D_WAYLAND_DEPOT=PATH   clone that repository's HEAD instead (a branch to try)
#   OBJET3D_WAYLAND_RACINE=PATH  where the root lives (build-wayland/ by default)
#   OBJET3D_WAYLAND_COUT=SECONDS then measure the cost of each presentation path on native
#                                Wayland and through XWayland, over that span
#
# A failed run leaves its journals and captures (as PNG where ImageMagick is installed here)
# in build-wayland/echecs/. Every mount made is undone on every way out, and every process
# still running in the root is ended.
set -uo pipefail
cd "$(dirname "$0")/.."
depot=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "wayland.sh: needs root (mmdebstrap, mount, chroot)" >&2
  exit 1
fi
bash scripts/install-deps.sh racines || exit 1
source scripts/miroir.sh
source scripts/processus-racines.sh
miroir=$(miroir_debian) || exit 1

origine=$(realpath "${OBJET3D_WAYLAND_DEPOT:-$depot}")
dossier=$(realpath -m "${OBJET3D_WAYLAND_RACINE:-$depot/build-wayland}")
chemin=$dossier/trixie
journal=$dossier/trixie.txt
echecs=$dossier/echecs
cout=${OBJET3D_WAYLAND_COUT:-}
coeurs=$(nproc 2>/dev/null || echo 2)
jobs=$((coeurs < 4 ? coeurs : 4))
projet="/root/Mes projets/été/objet3d"
verif=/opt/objet3d-wayland
paquets=git,make,procps,weston,xwayland,xdotool,x11-apps
debut=$SECONDS

# --- mounts and the processes inside the root ---------------------------------------------
# What is mounted below the folder (mmdebstrap's own mounts of a bootstrap cut short too),
# the deepest first.
montages() {
  local m
  while read -r _ m _; do
    m=$(printf '%b' "$m")
    case $m in "$dossier"/*) echo "$m" ;; esac
  done </proc/self/mounts | sort -r
}

demonte() {
  local m
  tue_sous "$chemin"
  sleep 0.2
  montages | while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}

fin() {
  local statut=$?
  trap - EXIT INT TERM
  arreter $(descendants $$)
  demonte
  if [ -n "$(montages)" ]; then
    echo "wayland.sh: a mount is still there under $dossier" >&2
    statut=1
  fi
  exit "$statut"
}
trap fin EXIT
trap 'exit 130' INT TERM

monte() {
  local m
  for m in proc sys dev dev/pts dev/shm; do
    mkdir -p "$chemin/$m"
    mount --bind "/$m" "$chemin/$m" || return 1
  done
}

# --- steps --------------------------------------------------------------------------------
# Each step runs in the background and is waited for, so that a signal to this script stops
# it at once rather than after the step.
etape() { # NAME COMMAND...: its output into the journal, one line here with its time
  local nom=$1 t=$SECONDS
  shift
  echo "== $nom" >>"$journal"
  "$@" >>"$journal" 2>&1 &
  if wait $!; then
    echo "[wayland] $nom: $((SECONDS - t)) s"
  else
    echo "[wayland] $nom: FAILED after $((SECONDS - t)) s; the end of $journal:"
    tail -n 25 "$journal" | sed -u 's/^/[wayland]   /'
    return 1
  fi
}

dans() { # COMMAND (a bash line run as root in the root, with a clean environment)
  chroot "$chemin" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "$1"
}

amorce() {
  mmdebstrap --quiet --variant=minbase --include="$paquets" trixie "$chemin" "$miroir" && monte
}

versions() {
  dans "dpkg-query -W -f='\${Package} \${Version}\n' weston xwayland libsdl2-2.0-0 \
    libsdl1.2debian libx11-6 2>/dev/null" | paste -s -d , | sed 's/,/, /g'
}

clone() {
  git -C "$origine" log -1 --format='%H %s'
  git clone -q --bare "$origine" "$chemin/tmp/depot.git" &&
    dans "mkdir -p \"${projet%/*}\" && git clone -q /tmp/depot.git \"$projet\""
}

# The checks come from this repository, whichever one the viewer was cloned from.
verification() { # SCRIPT ARGS...: run in the root, in a network namespace of its own
  local script=$1
  shift
  rm -rf "${chemin:?}$verif"
  mkdir -p "$chemin$verif"
  cp tests/wayland/*.sh tests/wayland/coupure.cpp "$chemin$verif/"
  unshare --net chroot "$chemin" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin OBJET3D_WAYLAND_STATUT_NATIF="${OBJET3D_WAYLAND_STATUT_NATIF:-0}" \
    bash "$verif/$script" "$projet/build/objet3d" "$@"
}

# The same, its lines shown here as they come and kept in the journal; in the background and
# waited for, like the steps.
verification_montree() { # SCRIPT ARGS...
  rm -f "$dossier/statut"
  { verification "$@"; echo $? >"$dossier/statut"; } | tee -a "$journal" | sed -u 's/^/[wayland]   /' &
  wait $!
  [ "$(cat "$dossier/statut" 2>/dev/null)" = 0 ]
}

# What a failed run left, with its captures as PNG where ImageMagick can make them.
garde_echecs() {
  local f
  rm -rf "$echecs"
  compgen -G "$chemin/tmp/resultats/*/" >/dev/null || return 0
  cp -r "$chemin/tmp/resultats" "$echecs"
  if command -v convert >/dev/null; then
    for f in "$echecs"/*/*.xwd; do
      [ -e "$f" ] && convert "$f" "${f%.xwd}.png" 2>/dev/null && rm -f "$f"
    done
  fi
  echo "[wayland] the files of the failed runs are in $echecs"
}

# --- the run ------------------------------------------------------------------------------
demonte
[ -z "$(montages)" ] || { echo "wayland.sh: mounts left under $dossier" >&2; exit 1; }
mkdir -p "$dossier"
rm -rf --one-file-system "$chemin" "$echecs"
: >"$journal"
echo "[wayland] Debian 13 root in $chemin, journal $journal; Debian 12 is not tried here" \
  "(weston 10 crashes SDL2 2.26's Wayland start-up): its checks stay on Xvfb"

etape "bootstrap trixie (minbase, ${paquets//,/, })" amorce || exit 1
etape "repository cloned into $projet" clone || exit 1
etape "viewer built (make viewer)" dans "cd '$projet' && make viewer JOBS=$jobs CMAKE_FLAGS=-DOBJET3D_WERROR=ON" ||
  exit 1

statut=0
echo "[wayland] the viewer ($(git -C "$origine" rev-parse --short HEAD) of $origine) with $(versions):"
verification_montree essais.sh /tmp/resultats || statut=1
garde_echecs

if [ -n "$cout" ]; then
  echo "[wayland] cost of each presentation path, ${cout} s each:"
  verification_montree cout.sh "$cout"
fi
echo "[wayland] $((SECONDS - debut)) s in all"
exit "$statut"
