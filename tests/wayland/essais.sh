#!/usr/bin/env bash
# The viewer on a Wayland desktop, run inside a Debian 13 root by scripts/wayland.sh (weston 14,
# Xwayland 24, SDL2 2.32 under sdl12-compat 1.2.68):
#
#   bash tests/wayland/essais.sh VIEWER RESULTS_FOLDER
#
# Through XWayland (DISPLAY and WAYLAND_DISPLAY both set, so SDL takes X11, as on a GNOME or KDE
# Wayland session): the window shows a steady, non-black picture, keypad 9 pressed through
# XTest turns it, then the display is taken away (Xwayland or weston killed); the viewer must
# end with status 1 within 2 s, never an abort nor a hang. Native Wayland
# (SDL_VIDEODRIVER=wayland): the viewer's picture on weston's output, then weston killed; it
# must end within 2 s with the status SDL lets it give (OBJET3D_WAYLAND_STATUT_NATIF, 0: SDL
# reports a lost compositor as a plain quit request). weston's headless backend has no seat,
# so no keys reach a native client there.
#
# Each run prints one line; the files of a failed run (journals, captures) stay in
# RESULTS_FOLDER/NN-NAME/.
set -uo pipefail
VISIONNEUSE=$1
resultats=$2
statut_natif=${OBJET3D_WAYLAND_STATUT_NATIF:-0}
source "$(dirname "$0")/weston.sh"
mkdir -p "$resultats"
# bash's own notices of the processes that a run kills or that abort ("Killed", "Aborted"):
# each run's line says what ended how.
exec 2>>"$resultats/notices.txt"

# Kind (xwayland: the viewer through XWayland; natif: native Wayland), what is killed, signal.
essais=(
  "xwayland Xwayland KILL" "xwayland Xwayland KILL" "xwayland Xwayland KILL"
  "xwayland Xwayland KILL" "xwayland Xwayland TERM" "xwayland Xwayland TERM"
  "xwayland weston KILL" "xwayland weston KILL" "xwayland weston KILL"
  "xwayland weston TERM" "xwayland weston TERM" "xwayland weston TERM"
  "natif weston KILL" "natif weston TERM"
)

declare -A noms=([xwayland]="through XWayland" [natif]="native Wayland")

# The viewer through XWayland, up to the moment the display is taken away.
jusqu_a_la_coupure_x() { # FOLDER
  demarrer_weston "$1/weston.txt" --xwayland || return 1
  lancer_vue "$1/vue.txt"
  fenetre_x || return 1
  image_stable_x "$1/depart.xwd" || return 1
  xdotool key KP_9
  image_changee_x "$1/depart.xwd" "$1/tourne.xwd" || { echo "keypad 9 (XTest) did not turn it"; return 1; }
}

# The viewer on native Wayland: its picture on the output, then its cost for 2 s.
jusqu_a_la_coupure_wayland() { # FOLDER
  local i c0 c1
  demarrer_weston "$1/weston.txt" || return 1
  capture_wayland "$1/vide.png" || { echo "weston-screenshooter took no picture"; return 1; }
  lancer_vue "$1/vue.txt" SDL_VIDEODRIVER=wayland
  for i in $(seq 30); do
    sleep 0.5
    fini "$VUE" && { echo "the viewer ended at start: $(head -c 300 "$1/vue.txt")"; return 1; }
    capture_wayland "$1/vue.png" && ! cmp -s "$1/vide.png" "$1/vue.png" && break
  done
  if [ ! -s "$1/vue.png" ] || cmp -s "$1/vide.png" "$1/vue.png"; then
    echo "nothing of the viewer on weston's output after 15 s"
    return 1
  fi
  c0=$(cpu "$VUE")
  sleep 2
  c1=$(cpu "$VUE")
  COUT="$(awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.0f", 100 * c / hz / 2 }') % of a core, $(fils "$VUE") threads, $(rendu_de "$VUE")"
}

# One run: start, then the kill, then the viewer's end. Prints the run's line; true if it passed.
essai() { # NUMBER KIND TARGET SIGNAL
  local n=$1 genre=$2 cible=$3 signal=$4 d pid t0 t1 ms statut attendu raison="" ok=1
  d=$resultats/$(printf %02d "$n")-$genre-$cible-$signal
  mkdir -p "$d"
  VUE="" COUT=""
  if [ "$genre" = xwayland ]; then
    attendu=1
    jusqu_a_la_coupure_x "$d" >"$d/depart.txt" || raison=$(tail -n 3 "$d/depart.txt")
  else
    attendu=$statut_natif
    jusqu_a_la_coupure_wayland "$d" >"$d/depart.txt" || raison=$(tail -n 3 "$d/depart.txt")
  fi
  if [ -z "$raison" ]; then
    if [ "$cible" = Xwayland ]; then pid=$(xwayland_de_weston); else pid=$WESTON; fi
    [ -n "$pid" ] || raison="no $cible process to kill"
  fi
  if [ -z "$raison" ]; then
    t0=$(date +%s%N)
    kill -"$signal" "$pid"
    while ! fini "$VUE" && [ $(($(date +%s%N) - t0)) -lt 5000000000 ]; do sleep 0.01; done
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    if fini "$VUE"; then
      wait "$VUE"
      statut=$?
      if [ "$statut" -ne "$attendu" ] || [ "$ms" -gt 2000 ]; then
        raison="status $statut after $ms ms (want $attendu within 2 s): $(tail -n 2 "$d/vue.txt" | tr '\n' ' ')"
      fi
      note "$genre" "status $statut" "$ms"
    else
      kill -KILL "$VUE" 2>/dev/null
      wait "$VUE" 2>/dev/null
      raison="still running 5 s after $cible got SIG$signal (a hang)"
      note "$genre" "hung" 5000
    fi
  fi
  if [ -n "$VUE" ] && ! fini "$VUE"; then arreter "$VUE"; fi
  arreter_weston
  local quoi=${noms[$genre]}
  if [ -z "$raison" ]; then
    echo "run $n/${#essais[@]} ($quoi, $cible SIG$signal): status $statut after $ms ms${COUT:+; while running: $COUT}"
    rm -rf "$d"
  else
    echo "run $n/${#essais[@]} ($quoi, $cible SIG$signal): FAILED: $raison (files in ${d##*/}/)"
    ok=0
  fi
  [ $ok = 1 ]
}

# How each kind of run ended: a count per status, and the longest time from kill to end.
declare -A fins plus_long
note() { # KIND END MS
  fins["$1|$2"]=$((${fins["$1|$2"]:-0} + 1))
  [ "$3" -gt "${plus_long[$1]:-0}" ] && plus_long[$1]=$3
  return 0
}

reussis=0
echoues=0
n=0
for e in "${essais[@]}"; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  if essai "$n" $e; then reussis=$((reussis + 1)); else echoues=$((echoues + 1)); fi
done

for genre in xwayland natif; do
  bilan=$(for k in "${!fins[@]}"; do
    [ "${k%%|*}" = "$genre" ] && echo "${k#*|} in ${fins[$k]}"
  done | sort | paste -s -d , | sed 's/,/, /g')
  [ -n "$bilan" ] && echo "${noms[$genre]}: $bilan of the runs that started; the slowest end ${plus_long[$genre]} ms after the kill"
done
echo "wayland: $reussis passed, $echoues failed"
[ "$echoues" -eq 0 ]
