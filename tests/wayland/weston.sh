# shellcheck shell=bash
# Sourced by the Wayland checks that scripts/wayland.sh runs inside a Debian 13 root: a weston
# of their own, the viewer started and ended by its process id, and screen captures.
#
# Every wait is bounded; a helper that fails says why on standard output and returns 1.

# A weston of its own on a fresh, private runtime folder: the headless backend, the pixman
# renderer, the kiosk shell (every window full screen, no panel), 1024x768, and with
# --xwayland an X server started on the first X client. --debug allows weston-screenshooter.
# Sets WESTON (its process), XDG_RUNTIME_DIR, WAYLAND_DISPLAY and, with XWayland, DISPLAY.
demarrer_weston() { # JOURNAL [--xwayland]
  local journal=$1 xwayland=${2:-} i x
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/runtime-XXXXXX) || return 1
  if [ "$(stat -c %a "$XDG_RUNTIME_DIR")" != 700 ]; then
    echo "the runtime folder $XDG_RUNTIME_DIR is not private (mode 0700)"
    return 1
  fi
  export XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-objet3d
  unset DISPLAY
  # weston 14 segfaults at start with --xwayland when this folder is missing. A killed
  # Xwayland leaves its socket and lock behind.
  mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  rm -f /tmp/.X11-unix/X* /tmp/.X*-lock
  weston --backend=headless --renderer=pixman --shell=kiosk --debug --idle-time=0 \
    --width=1024 --height=768 --socket="$WAYLAND_DISPLAY" $xwayland >"$journal" 2>&1 &
  WESTON=$!
  for i in $(seq 200); do
    if [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
      [ -z "$xwayland" ] && return 0
      x=$(ls /tmp/.X11-unix | sed -n 's/^X\([0-9]\+\)$/\1/p' | head -n 1)
      if [ -n "$x" ]; then
        export DISPLAY=:$x
        return 0
      fi
    fi
    if ! kill -0 "$WESTON" 2>/dev/null; then
      echo "weston ended at start; the end of its journal:"
      tail -n 5 "$journal"
      return 1
    fi
    sleep 0.05
  done
  echo "weston: no socket after 10 s"
  return 1
}

# The Xwayland that weston started, once an X client has connected.
xwayland_de_weston() {
  ps -o pid=,comm= --ppid "$WESTON" 2>/dev/null | awk '$2 == "Xwayland" { print $1; exit }'
}

arreter() { # PID: TERM, then KILL if it lingers
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || return 0
  local i
  for i in $(seq 30); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

# weston, what it started (Xwayland), and its runtime folder.
arreter_weston() {
  [ -n "${WESTON:-}" ] || return 0
  local enfants p
  enfants=$(ps -o pid= --ppid "$WESTON" 2>/dev/null)
  arreter "$WESTON"
  for p in $enfants; do arreter "$p"; done
  rm -rf "$XDG_RUNTIME_DIR"
  WESTON=""
}

# The viewer started from its build folder with these assignments added to the environment;
# VUE is its process (the subshell becomes the viewer).
lancer_vue() { # JOURNAL [VARIABLE=VALUE...]
  local journal=$1
  shift
  (cd "${VISIONNEUSE%/*}" && exec env "$@" "$VISIONNEUSE") >/dev/null 2>"$journal" &
  VUE=$!
}

# True once the process has ended (a zombie until it is waited for, or gone).
fini() { # PID
  local etat
  etat=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1)
  [ -z "$etat" ] || [ "$etat" = Z ]
}

cpu() { # utime + stime of a process, in clock ticks
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0
}

fils() { # PID: its thread count
  awk '/^Threads:/ { print $2 }' "/proc/$1/status" 2>/dev/null
}

# What presents the viewer's frames: an OpenGL library mapped into it, or none.
rendu_de() { # PID
  local libs
  libs=$(grep -o -E 'lib(EGL|GLX|GL|GLESv2)\.so' "/proc/$1/maps" 2>/dev/null | sort -u | tr '\n' ' ')
  echo "${libs:-no OpenGL}"
}

# The viewer's X window (XWayland), once it is mapped: 15 s at most.
fenetre_x() { # sets FENETRE
  local i
  FENETRE=""
  for i in $(seq 150); do
    FENETRE=$(xdotool search --onlyvisible --name '^Kelvarne - Objet 3D$' 2>/dev/null | head -n 1)
    [ -n "$FENETRE" ] && return 0
    if fini "$VUE"; then
      echo "the viewer ended before its window showed"
      return 1
    fi
    sleep 0.1
  done
  echo "no window of the viewer after 15 s"
  return 1
}

# How many bytes of an XWD capture's pixels are not zero (a black picture has none).
pixels_allumes() { # FILE
  local entete
  # Big-endian 32-bit header fields: its size first, the number of colormap entries (12 bytes
  # each, before the pixels) 20th.
  entete=$(od -An -v -tu1 -N80 "$1" | tr -s ' \n' ' ' |
    awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) + 12 * ($77 * 16777216 + $78 * 65536 + $79 * 256 + $80) }')
  tail -c +"$((entete + 1))" "$1" | tr -d '\000' | wc -c
}

capture_x() { # FILE: the viewer's window ("xwd -root" shows nothing of it under XWayland)
  xwd -id "$FENETRE" -silent >"$1" 2>/dev/null && [ -s "$1" ]
}

# The start-up picture: two captures in a row that are the same and not black, 5 s at most.
image_stable_x() { # FILE
  local i avant=$1.avant
  capture_x "$avant" || true
  for i in $(seq 50); do
    sleep 0.1
    capture_x "$1" || continue
    if cmp -s "$1" "$avant" && [ "$(pixels_allumes "$1")" -gt 0 ]; then
      rm -f "$avant"
      return 0
    fi
    mv "$1" "$avant"
  done
  echo "no steady, non-black picture in the viewer's window after 5 s"
  return 1
}

# A capture that differs from REFERENCE, 3 s at most.
image_changee_x() { # REFERENCE FILE
  local i
  for i in $(seq 30); do
    sleep 0.1
    capture_x "$2" && ! cmp -s "$1" "$2" && return 0
  done
  echo "the picture did not change in 3 s"
  return 1
}

# The whole output, as weston draws it (native Wayland clients have no X window).
capture_wayland() { # FILE.png
  local d
  d=$(mktemp -d /tmp/capture-XXXXXX)
  (cd "$d" && timeout 10 weston-screenshooter >/dev/null 2>&1)
  mv "$d"/*.png "$1" 2>/dev/null
  rm -rf "$d"
  [ -s "$1" ]
}
