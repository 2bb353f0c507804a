#!/usr/bin/env bash
# What showing the frames costs on a real X display, per presentation path of the SDL 1.2
# compatibility layer: the built viewer runs on an Xvfb of its own (1024x768, then 1920x1080
# with openbox as window manager) with all three rotations on, and its CPU time is read from
# /proc over a fixed span. Then the frame benchmark runs on the same display and path for the
# worst frame / floor ratio.
#
#   bench/presentation.sh [BUILD_FOLDER]      (default: build, configured by make bench)
#
# It builds what it runs first. A figure it cannot measure (no frame counted, no screen capture,
# a failed frame benchmark) ends it with status 1 and a line on standard error that says why.
# OBJET3D_PRESENTATION_SECONDES sets the span (15 s by default); OBJET3D_PRESENTATION_BANC=0
# leaves the frame benchmark out.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
duree=${OBJET3D_PRESENTATION_SECONDES:-15}
avec_banc=${OBJET3D_PRESENTATION_BANC:-1}
echec() {
  echo "presentation: $*" >&2
  exit 1
}
# What it runs, built now: the viewer, the frame benchmark, the probe that counts the frames.
chemins=$build/bench/presentation.chemins
[ -f "$chemins" ] || echec "$build is not configured with the benchmarks: run make bench"
cmake --build "$build" -j "${JOBS:-4}" --target objet3d objet3d_bench temoin_sdl >/dev/null ||
  echec "the build of the viewer, the frame benchmark or the frame probe failed"
binaire=$(sed -n 's/^visionneuse=//p' "$chemins")
banc=$(sed -n 's/^banc=//p' "$chemins")
temoin=$(sed -n 's/^temoin=//p' "$chemins")
for outil in Xvfb xdotool xwd identify; do
  command -v "$outil" >/dev/null ||
    echec "$outil is missing, no figures for a real display (scripts/install-deps.sh bench)"
done
gestionnaire=$(command -v openbox || true)
hz=$(getconf CLK_TCK)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/objet3d-presentation-XXXXXX")
cp data/voiture1.txt data/voiture2.txt "$tmp/"
# The loader splits LD_PRELOAD at spaces and colons, which a clone's path may hold: the probe
# goes in through a link in a fresh folder under /tmp, as the tests preload theirs
# (tests/lien_prechargeable.h).
lien=$(mktemp -d /tmp/objet3d-lien-XXXXXX)
ln -s "$temoin" "$lien/libtemoin_sdl.so"
xvfb=""
wm=""
vue=""
arreter() { # pid: TERM, then KILL if it lingers
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
finir() {
  arreter "$vue"
  arreter "$wm"
  arreter "$xvfb"
  rm -rf "$tmp" "$lien"
}
trap finir EXIT

attendre_que() { # COMMAND...: true once it holds, false after 10 s
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

serveur() { # WIDTHxHEIGHT: a fresh Xvfb, with openbox on screens larger than the viewer's
  arreter "$wm"
  arreter "$xvfb"
  wm=""
  : >"$tmp/affichage"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset -nocursor \
    3>"$tmp/affichage" 2>/dev/null &
  xvfb=$!
  attendre_que test -s "$tmp/affichage" || { echo "presentation: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$tmp/affichage")"
  if [ "$1" != 1024x768 ] && [ -n "$gestionnaire" ]; then
    # openbox runs its start-up command once it has loaded its settings and entered its main
    # loop: a window mapped before then may wait, unmanaged, until some later event.
    rm -f "$tmp/wm-pret"
    "$gestionnaire" --sm-disable --startup "touch '$tmp/wm-pret'" >/dev/null 2>&1 &
    wm=$!
    attendre_que test -e "$tmp/wm-pret" || { echo "presentation: openbox did not start" >&2; exit 1; }
  fi
}

cpu() { # utime + stime of a process, in clock ticks
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# One path: the viewer started with these environment assignments (nothing set is the
# viewer's own default), the three rotations switched on, then its CPU time over the span.
mesurer() {
  local nom=$1
  shift
  local journal="$tmp/temoin.txt"
  : >"$journal"
  (
    cd "$tmp"
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION \
      SDL12COMPAT_SCALE_METHOD
    for v in "$@"; do export "${v?}"; done
    export OBJET3D_TEMOIN="$journal" LD_PRELOAD="$lien/libtemoin_sdl.so"
    exec "$binaire"
  ) 2>"$tmp/erreur.txt" &
  vue=$!
  sleep 3
  for k in KP_9 KP_6 KP_3; do
    xdotool key --delay 0 "$k"
    sleep 0.3
  done
  sleep 1
  if ! kill -0 "$vue" 2>/dev/null; then
    echo "presentation: the viewer ended on path '$nom': $(head -c 300 "$tmp/erreur.txt")" >&2
    exit 1
  fi
  local c0 c1 x0 x1 i0 i1 fils t0 t1
  c0=$(cpu "$vue")
  x0=$(cpu "$xvfb")
  i0=$(wc -l <"$journal")
  t0=$(date +%s.%N)
  sleep "$duree"
  c1=$(cpu "$vue")
  x1=$(cpu "$xvfb")
  i1=$(wc -l <"$journal")
  t1=$(date +%s.%N)
  fils=$(awk '/^Threads:/ { print $2 }' "/proc/$vue/status")
  local couleurs="-"
  xwd -root -silent >"$tmp/ecran.xwd" 2>/dev/null &&
    couleurs=$(identify -format '%k' "$tmp/ecran.xwd" 2>/dev/null || echo -)
  if [ "$((i1 - i0))" -le 0 ]; then
    grep -q libtemoin_sdl.so "/proc/$vue/maps" ||
      echec "$ecran, $nom: no frame counted: the frame probe $temoin was not loaded into the" \
        "viewer ($(head -c 300 "$tmp/erreur.txt"))"
    echec "$ecran, $nom: no frame counted: the viewer presented none in ${duree} s"
  fi
  [ "$couleurs" != - ] || echec "$ecran, $nom: no capture of the screen to count its colours"
  arreter "$vue"
  vue=""
  awk -v nom="$nom" -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" \
    -v t1="$t1" -v images="$((i1 - i0))" -v fils="$fils" -v couleurs="$couleurs" 'BEGIN {
      s = t1 - t0
      par_image = images > 0 ? sprintf("%6.2f ms", 1000 * c / hz / images) : "-"
      printf "  %-40s %5.1f %%  %9s  %5.1f  %4d  %6s  %5.1f %%\n", nom, 100 * c / hz / s,
        par_image, images / s, fils, couleurs, 100 * x / hz / s
    }'
}

# The frame benchmark on this display and path: the median floor (clear and flip) and the
# worst frame against it.
rapport() {
  local nom=$1
  shift
  [ "$avec_banc" = 1 ] && [ -n "$banc" ] || return 0
  local sortie
  if ! sortie=$(
    unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION SDL12COMPAT_SCALE_METHOD WAYLAND_DISPLAY
    for v in "$@"; do export "${v?}"; done
    SDL_VIDEODRIVER=x11 "$banc" --benchmark_filter='plancher|pire_image' 2>"$tmp/erreur.txt"
  ); then
    echec "$ecran, $nom: the frame benchmark failed: $(tail -c 300 "$tmp/erreur.txt")"
  fi
  printf "  %-40s floor %s us, worst frame / floor %s\n" "$nom" \
    "$(awk '/^plancher.*_median/ { print $2 }' <<<"$sortie")" \
    "$(sed -n 's/^worst frame \/ floor: //p' <<<"$sortie")"
}

# Name, then the environment; the first two rows also get the frame benchmark.
chemins=(
  "default of the viewer|"
  "SDL's default: opengl, linear|SDL_RENDER_DRIVER=opengl SDL12COMPAT_SCALE_METHOD=linear"
  "opengl, nearest|SDL_RENDER_DRIVER=opengl"
  "software, framebuffer accel. on, nearest|SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=1"
  "software, SDL picks fb accel., nearest|SDL_RENDER_DRIVER=software"
)

# A row's assignments; nearest scaling unless the row says otherwise or sets nothing at all.
variables() {
  local env=${1#*|}
  [ -n "$env" ] && echo "SDL12COMPAT_SCALE_METHOD=nearest $env"
  return 0
}

echo "Presentation on Xvfb, all three rotations on, ${duree} s per path: the viewer's share of"
echo "a core, its CPU per frame, frames per second, threads, colours on the screen, Xvfb's share"
printf "  %-40s %7s  %9s  %5s  %4s  %6s  %7s\n" path core CPU/frame fps thr colours Xvfb
for ecran in 1024x768 1920x1080; do
  serveur "$ecran"
  echo "$ecran$([ -n "$wm" ] && echo ', openbox')"
  for c in "${chemins[@]}"; do
    mesurer "${c%%|*}" $(variables "$c")
  done
  for c in "${chemins[@]:0:2}"; do
    rapport "${c%%|*}" $(variables "$c")
  done
done

