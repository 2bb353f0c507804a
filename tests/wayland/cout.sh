#!/usr/bin/env bash
# What showing the frames costs under weston, per presentation path, run inside the Debian 13
# root by scripts/wayland.sh (OBJET3D_WAYLAND_COUT=SECONDS):
#
#   bash tests/wayland/cout.sh VIEWER SECONDS
#
# Each path: a fresh weston, the viewer started with these assignments, 3 s to settle, then
# over SECONDS its CPU time and weston's (with Xwayland's) from /proc, its threads, and the
# OpenGL libraries mapped into it. No key reaches a native client on the headless backend, so
# the paths run the start-up picture with the rotations off (each frame is cleared, drawn and
# presented all the same); the last one, through XWayland, has all three turned on by XTest,
# as bench/presentation.sh does on Xvfb.
set -uo pipefail
VISIONNEUSE=$1
duree=$2
source "$(dirname "$0")/weston.sh"
exec 2>/dev/null
hz=$(getconf CLK_TCK)

# Name, kind (wayland: native; x11: through XWayland), then the environment.
chemins=(
  "viewer's default (asks software, no fb accel.)|wayland|"
  "SDL's default: opengl, linear|wayland|SDL_RENDER_DRIVER=opengl SDL12COMPAT_SCALE_METHOD=linear"
  "opengles2, nearest|wayland|SDL_RENDER_DRIVER=opengles2"
  "software, framebuffer accel. on|wayland|SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=1"
  "viewer's default, LP_NUM_THREADS=0|wayland|LP_NUM_THREADS=0"
  "viewer's default through XWayland|x11|"
  "the same, the three rotations on|x11-rotations|"
)

mesurer() { # NAME KIND ENV
  local nom=$1 genre=$2 env=$3 journal serveurs c0 c1 s0 s1 p t0 t1
  journal=$(mktemp /tmp/cout-XXXXXX)
  if [ "$genre" != wayland ]; then
    demarrer_weston "$journal.weston" --xwayland || return 1
    # shellcheck disable=SC2086
    lancer_vue "$journal" $env
  else
    demarrer_weston "$journal.weston" || return 1
    # shellcheck disable=SC2086
    lancer_vue "$journal" SDL_VIDEODRIVER=wayland $env
  fi
  sleep 3
  if [ "$genre" = x11-rotations ] && fenetre_x >/dev/null; then
    for p in KP_9 KP_6 KP_3; do
      xdotool key "$p"
      sleep 0.3
    done
  fi
  if fini "$VUE"; then
    printf "  %-46s ended at start: %s\n" "$nom" "$(head -c 200 "$journal")"
    arreter_weston
    return 1
  fi
  serveurs="$WESTON $(xwayland_de_weston)"
  c0=$(cpu "$VUE")
  s0=0
  for p in $serveurs; do s0=$((s0 + $(cpu "$p"))); done
  t0=$(date +%s.%N)
  sleep "$duree"
  c1=$(cpu "$VUE")
  s1=0
  for p in $serveurs; do s1=$((s1 + $(cpu "$p"))); done
  t1=$(date +%s.%N)
  awk -v nom="$nom" -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    -v fils="$(fils "$VUE")" -v gl="$(rendu_de "$VUE")" 'BEGIN {
      printf "  %-46s %5.1f %%  %4d  %5.1f %%  %s\n", nom, 100 * c / hz / (t1 - t0), fils,
        100 * s / hz / (t1 - t0), gl
    }'
  arreter "$VUE"
  arreter_weston
  rm -f "$journal" "$journal.weston"
}

printf "  %-46s %7s  %4s  %7s  %s\n" path core thr weston "OpenGL mapped"
for c in "${chemins[@]}"; do
  IFS='|' read -r nom genre env <<<"$c"
  mesurer "$nom" "$genre" "$env"
done
