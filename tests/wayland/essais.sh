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
# Then native Wayland with the compositor lost while the viewer starts: weston killed some
# milliseconds into its SDL_SetVideoMode (through the preloaded coupure.cpp, which hands the
# mode back only once weston is gone), where the viewer must end with status 1 within 2 s of
# weston's end, never a crash nor a spin; or some
# milliseconds after its launch, which may also land after its start-up, where SDL's quit
# gives the native status: either, within 2 s, and never a crash nor a spin. Last, weston stopped as the mode is being set and the viewer sent SIGTERM a
# second later: status 1 within a second.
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

# When weston goes: into SDL_SetVideoMode (mode) or after the launch (lancement), in ms.
departs=("mode 0" "mode 20" "mode 50" "mode 100" "lancement 20" "lancement 60" "lancement 100"
  "lancement 150" "lancement 200")

declare -A noms=([xwayland]="through XWayland" [natif]="native Wayland" [depart]="native, lost at start-up")

# The stand-in that signals weston from inside SDL_SetVideoMode, built against the root's SDL.
COUPURE=/tmp/libcoupure.so
# shellcheck disable=SC2046 # pkg-config's flags are several words
g++ -shared -fPIC -O1 -o "$COUPURE" "$(dirname "$0")/coupure.cpp" $(pkg-config --cflags sdl) \
  -ldl -pthread || { echo "coupure.cpp did not build"; exit 1; }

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
    echo "run $n/$((${#essais[@]} + ${#departs[@]} + 1)) ($quoi, $cible SIG$signal): status $statut after $ms ms${COUT:+; while running: $COUT}"
    rm -rf "$d"
  else
    echo "run $n/$((${#essais[@]} + ${#departs[@]} + 1)) ($quoi, $cible SIG$signal): FAILED: $raison (files in ${d##*/}/)"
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

# Until the process has ended, at most MS ms; true if it has.
attendre_fin() { # PID MS
  local t0
  t0=$(date +%s%N)
  while ! fini "$1"; do
    [ $(($(date +%s%N) - t0)) -ge $(($2 * 1000000)) ] && return 1
    sleep 0.01
  done
}

# One start-up run: weston lost at MOMENT + MS, the viewer to end with status 1 within 2 s.
essai_depart() { # NUMBER MOMENT MS
  local n=$1 moment=$2 ms=$3 d t0 ecoule statut raison="" total=$((${#essais[@]} + ${#departs[@]} + 1))
  d=$resultats/$(printf %02d "$n")-depart-$moment-$ms
  mkdir -p "$d"
  VUE=""
  demarrer_weston "$d/weston.txt" >"$d/depart.txt" || raison=$(tail -n 3 "$d/depart.txt")
  if [ -z "$raison" ]; then
    if [ "$moment" = mode ]; then
      lancer_vue "$d/vue.txt" SDL_VIDEODRIVER=wayland LD_PRELOAD="$COUPURE" \
        OBJET3D_COUPURE_PID="$WESTON" OBJET3D_COUPURE_MS="$ms"
    else
      lancer_vue "$d/vue.txt" SDL_VIDEODRIVER=wayland
      sleep "$(awk -v ms="$ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
      kill -KILL "$WESTON"
    fi
    attendre_fin "$WESTON" 10000 || raison="weston still running 10 s after the launch"
  fi
  if [ -z "$raison" ]; then
    t0=$(date +%s%N)
    if attendre_fin "$VUE" 5000; then
      ecoule=$((($(date +%s%N) - t0) / 1000000))
      wait "$VUE"
      statut=$?
      note depart "status $statut" "$ecoule"
      if { [ "$statut" -ne 1 ] && { [ "$moment" = mode ] || [ "$statut" -ne "$statut_natif" ]; }; } ||
        [ "$ecoule" -gt 2000 ]; then
        raison="status $statut $ecoule ms after weston's end (want 1 within 2 s): $(tail -n 2 "$d/vue.txt" | tr '\n' ' ')"
      fi
    else
      raison="still running 5 s after weston's end, at $(cpu_sur "$VUE" 1) % of a core (a hang or a spin)"
      note depart "running" 5000
    fi
  fi
  if [ -n "$VUE" ] && ! fini "$VUE"; then
    kill -KILL "$VUE" 2>/dev/null
    wait "$VUE" 2>/dev/null
  fi
  arreter_weston
  if [ -z "$raison" ]; then
    echo "run $n/$total (native, weston killed $ms ms after the $([ "$moment" = mode ] && echo "video mode's start" || echo launch)): status $statut $ecoule ms after: $(head -c 150 "$d/vue.txt" | tr '\n' ' ')"
    rm -rf "$d"
  else
    echo "run $n/$total (native, weston killed $ms ms after the $([ "$moment" = mode ] && echo "video mode's start" || echo launch)): FAILED: $raison (files in ${d##*/}/)"
    return 1
  fi
}

# weston stopped as the video mode is being set, then SIGTERM to the viewer a second later.
essai_fige() { # NUMBER
  local n=$1 d ecoule statut raison="" total=$((${#essais[@]} + ${#departs[@]} + 1))
  d=$resultats/$(printf %02d "$n")-fige
  mkdir -p "$d"
  VUE=""
  demarrer_weston "$d/weston.txt" >"$d/depart.txt" || raison=$(tail -n 3 "$d/depart.txt")
  if [ -z "$raison" ]; then
    lancer_vue "$d/vue.txt" SDL_VIDEODRIVER=wayland LD_PRELOAD="$COUPURE" \
      OBJET3D_COUPURE_PID="$WESTON" OBJET3D_COUPURE_MS=0 OBJET3D_COUPURE_SIGNAL=STOP
    sleep 1
    if fini "$VUE"; then
      raison="the viewer ended before the signal: $(tail -n 2 "$d/vue.txt" | tr '\n' ' ')"
    else
      local t0
      t0=$(date +%s%N)
      kill -TERM "$VUE"
      if attendre_fin "$VUE" 3000; then
        ecoule=$((($(date +%s%N) - t0) / 1000000))
        wait "$VUE"
        statut=$?
        note depart "status $statut" "$ecoule"
        if [ "$statut" -ne 1 ] || [ "$ecoule" -gt 1000 ]; then
          raison="status $statut $ecoule ms after SIGTERM (want 1 within a second)"
        fi
      else
        raison="still running 3 s after SIGTERM"
      fi
    fi
  fi
  [ -n "${WESTON:-}" ] && kill -CONT "$WESTON" 2>/dev/null
  if [ -n "$VUE" ] && ! fini "$VUE"; then
    kill -KILL "$VUE" 2>/dev/null
    wait "$VUE" 2>/dev/null
  fi
  arreter_weston
  if [ -z "$raison" ]; then
    echo "run $n/$total (native, weston stopped as the mode is set, SIGTERM to the viewer): status $statut $ecoule ms after"
    rm -rf "$d"
  else
    echo "run $n/$total (native, weston stopped as the mode is set, SIGTERM to the viewer): FAILED: $raison (files in ${d##*/}/)"
    return 1
  fi
}

# A process's share of a core over SECONDS.
cpu_sur() { # PID SECONDS
  local c0 c1
  c0=$(cpu "$1")
  sleep "$2"
  c1=$(cpu "$1")
  awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.0f", 100 * c / hz / s }'
}

# How long SDL_SetVideoMode takes on a compositor that stays, for the start-up runs' moments.
duree_du_mode() {
  local f
  f=$(mktemp /tmp/duree-XXXXXX)
  demarrer_weston "$f.weston" >/dev/null || return 0
  lancer_vue "$f.vue" SDL_VIDEODRIVER=wayland LD_PRELOAD="$COUPURE" OBJET3D_COUPURE_DUREE="$f"
  for _ in $(seq 100); do [ -s "$f" ] && break; sleep 0.05; done
  echo "native Wayland: SDL_SetVideoMode takes $(cat "$f" 2>/dev/null || echo '?') ms on a compositor that stays"
  arreter "$VUE"
  arreter_weston
  rm -f "$f" "$f.weston" "$f.vue"
}

reussis=0
echoues=0
n=0
for e in "${essais[@]}"; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  if essai "$n" $e; then reussis=$((reussis + 1)); else echoues=$((echoues + 1)); fi
done
duree_du_mode
for e in "${departs[@]}"; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  if essai_depart "$n" $e; then reussis=$((reussis + 1)); else echoues=$((echoues + 1)); fi
done
n=$((n + 1))
if essai_fige "$n"; then reussis=$((reussis + 1)); else echoues=$((echoues + 1)); fi

for genre in xwayland natif depart; do
  bilan=$(for k in "${!fins[@]}"; do
    [ "${k%%|*}" = "$genre" ] && echo "${k#*|} in ${fins[$k]}"
  done | sort | paste -s -d , | sed 's/,/, /g')
  [ -n "$bilan" ] && echo "${noms[$genre]}: $bilan of the runs that started; the slowest end ${plus_long[$genre]} ms after the kill"
done
echo "wayland: $reussis passed, $echoues failed"
[ "$echoues" -eq 0 ]
