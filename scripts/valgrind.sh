#!/usr/bin/env bash
# The built viewer under valgrind memcheck on a virtual X server, driven by real key presses
# (XTest, through xdotool) until every key of the table has acted, for at least 500 frames,
# then ended with Escape. Fails on any memcheck error, on anything definitely or indirectly
# lost that scripts/valgrind.supp does not put down to SDL, Mesa or D-Bus, on an exit status
# other than 0, or when a key did not reach the viewer.
#
#   scripts/valgrind.sh [BUILD_FOLDER]     (default: build-valgrind, configured and built here)
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$(pwd)
build=${1:-build-valgrind}
images_minimum=${OBJET3D_VALGRIND_IMAGES:-500}

# valgrind and the probe's build (GoogleTest comes with the tests' group), Xvfb and xdotool.
bash scripts/install-deps.sh visionneuse tests fiabilite
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBJET3D_WERROR=ON \
  -DOBJET3D_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target objet3d temoin_sdl >/dev/null
binaire=$(realpath "$build/objet3d")
temoin_so=$(realpath "$build/tests/fiabilite/libtemoin_sdl.so")

travail=$(mktemp -d "${TMPDIR:-/tmp}/objet3d-valgrind-XXXXXX")
cp data/voiture1.txt data/voiture2.txt "$travail/"
journal="$travail/temoin.txt"
annonce="$travail/annonce.txt"
rapport="$travail/memcheck.txt"
: >"$journal"

# The loader splits LD_PRELOAD at spaces and colons: the probe goes in through a link whose
# path holds neither, whatever folder the checkout is in.
lien=$(mktemp -d /tmp/objet3d-temoin-XXXXXX)
ln -s "$temoin_so" "$lien/libtemoin_sdl.so"

xvfb_pid=""
vue_pid=""
finir() {
  if [ -n "$vue_pid" ] && kill -0 "$vue_pid" 2>/dev/null; then
    kill -KILL "$vue_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$lien"
  if [ "${OBJET3D_GARDER:-0}" = 1 ]; then
    echo "valgrind: files kept in $travail"
  else
    rm -rf "$travail"
  fi
}
trap finir EXIT

# -displayfd: the server picks a free display itself, so nothing else running is disturbed.
exec 3>"$travail/affichage"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -nocursor \
  >"$travail/xvfb.txt" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$travail/affichage" ] && break
  sleep 0.1
done
[ -s "$travail/affichage" ] || { echo "valgrind: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$travail/affichage")"

# SDL presents the frames with its own software renderer rather than through Mesa's software
# OpenGL: under memcheck the latter costs more than a second a frame, the former some tens of
# milliseconds. The viewer's code and its picture are the same either way.
(
  cd "$travail"
  export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  OBJET3D_TEMOIN="$journal" OBJET3D_ANNONCE="$annonce" LD_PRELOAD="$lien/libtemoin_sdl.so" \
    exec valgrind --tool=memcheck \
    --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --keep-debuginfo=yes --num-callers=40 \
    --child-silent-after-fork=yes --suppressions="$racine/scripts/valgrind.supp" \
    --log-file="$rapport" "$binaire"
) &
vue_pid=$!

images() { grep -c '^image ' "$journal" || true; }

# Waits until the viewer has drawn n more frames; a viewer that ends or stalls fails the run.
attendre() {
  local but=$(($(images) + $1)) limite=$((SECONDS + ${2:-120}))
  while [ "$(images)" -lt "$but" ]; do
    if ! kill -0 "$vue_pid" 2>/dev/null; then
      echo "valgrind: the viewer ended before frame $but" >&2
      exit 1
    fi
    if [ "$SECONDS" -ge "$limite" ]; then
      echo "valgrind: no frame $but after waiting; at $(images)" >&2
      exit 1
    fi
    sleep 0.05
  done
}

# A tap: key-down and key-up queued together, so the key acts in exactly one frame.
taper() {
  xdotool key --delay 0 "$1"
  attendre "${2:-3}"
}

# A held key acts in every frame until its key-up is taken.
tenir() {
  xdotool keydown "$1"
  attendre "$2"
  xdotool keyup "$1"
  attendre 2
}

debut=$SECONDS
# The probe announces itself as the viewer is loaded, long before its first frame: without it
# the run would only time out at that frame.
while ! grep -qx objet3d "$annonce" 2>/dev/null; do
  if ! kill -0 "$vue_pid" 2>/dev/null; then
    wait "$vue_pid" && statut=0 || statut=$?
    vue_pid=""
    echo "valgrind: the viewer under valgrind ended at start-up, status $statut:" >&2
    tail -n 20 "$rapport" >&2 2>/dev/null || true
    exit 1
  fi
  if [ $((SECONDS - debut)) -ge 20 ]; then
    echo "valgrind: the probe $temoin_so was not loaded into the viewer" >&2
    exit 1
  fi
  sleep 0.05
done
attendre 1 300 # start-up under memcheck is slow
echo "valgrind: first frame after $((SECONDS - debut)) s"

# The keypad by its names with NumLock off (KP_Prior is keypad 9, KP_Insert keypad 0...), so
# that xdotool presses no NumLock around them; SDL gives the same keypad codes either way.
for k in KP_Prior KP_Right KP_Next; do taper "$k"; done # spin about X, Y and Z
for k in KP_Home KP_Up KP_Left KP_Begin KP_End KP_Down; do tenir "$k" 4; done # steps
for k in Right Left Up Down a z; do tenir "$k" 5; done # the cube moves
taper Return 40    # the cube explodes,
taper space 40     # then morphs toward the sphere,
taper v 30         # then toward the cube
taper space 3
taper c            # the sphere grows and shrinks
taper h 5
taper j 5
taper c
taper c            # the car, spare points and all, explodes, morphs and moves
taper Return 30
taper space 30
tenir Right 5
taper KP_Delete 20 # trails on and off
taper KP_Delete 3
taper KP_Insert 5  # reset
taper h 5          # the car grows about the origin
taper KP_Prior
taper Return 20
while [ "$(images)" -lt "$images_minimum" ]; do attendre 10; done
xdotool key --delay 0 Escape

statut=0
wait "$vue_pid" || statut=$?
vue_pid=""
secondes=$((SECONDS - debut))

echo "valgrind: $(images) frames in $secondes s, exit status $statut"
awk '$1 == "touche" {n[$2]++} END {for (k in n) printf "%s:%d ", k, n[k]; print ""}' "$journal" |
  tr ' ' '\n' | sort -n | tr '\n' ' ' | sed 's/^/valgrind: key-downs per key code: /'
echo

echec=0
# Every key of the table, by its SDL 1.2 code, must have reached the viewer, which acts on
# every event it is handed.
for code in 13 32 97 122 99 118 104 106 273 274 275 276 256 257 258 259 260 261 262 263 264 265 \
  266 27; do
  if ! awk -v c="$code" '$1 == "touche" && $2 == c {trouve = 1} END {exit !trouve}' "$journal"; then
    echo "valgrind: key code $code never reached the viewer" >&2
    echec=1
  fi
done

sed -n '/LEAK SUMMARY/,/suppressed:/p; /ERROR SUMMARY/p' "$rapport" |
  sed 's/^==[0-9]*== /valgrind: /'
erreurs=$(sed -n 's/.*ERROR SUMMARY: \([0-9,]*\) errors.*/\1/p' "$rapport" | tail -1 | tr -d ,)
perdus() {
  sed -n "s/.*$1 lost: \([0-9,]*\) bytes.*/\1/p" "$rapport" | tail -1 | tr -d ,
}
definis=$(perdus definitely)
indirects=$(perdus indirectly)
if [ -z "$erreurs" ]; then
  echo "valgrind: no error summary in the report" >&2
  echec=1
elif [ "$erreurs" != 0 ] || [ "${definis:-0}" != 0 ] || [ "${indirects:-0}" != 0 ]; then
  echo "valgrind: $erreurs errors, $definis bytes definitely and $indirects indirectly lost:" >&2
  cat "$rapport" >&2
  echec=1
fi
if [ "$statut" != 0 ]; then
  echo "valgrind: the viewer ended with status $statut" >&2
  echec=1
fi
exit "$echec"
