#!/usr/bin/env bash
# Sourced by the scripts that run steps in chroot roots of their own (racines-neuves.sh,
# wayland.sh): the processes they start there, found and ended on every way out.

# Every process whose root is FOLDER or below it is ended at once: all were started there by
# the script itself.
tue_sous() { # FOLDER
  local p racine
  for p in /proc/[0-9]*; do
    racine=$(readlink "$p/root" 2>/dev/null) || continue
    case $racine in "$1" | "$1"/*) kill -9 "${p#/proc/}" 2>/dev/null ;; esac
  done
}

# Every process started under PID, the deepest first.
descendants() { # PID
  local enfant
  for enfant in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$enfant"
    echo "$enfant"
  done
}

# A run cut short: its steps are asked to stop (mmdebstrap then undoes its own mounts), given
# up to 30 seconds, then ended.
arreter() { # PID...
  [ $# -ne 0 ] || return 0
  local i
  kill -TERM "$@" 2>/dev/null
  for i in $(seq 60); do
    kill -0 "$@" 2>/dev/null || break
    sleep 0.5
  done
  kill -KILL "$@" 2>/dev/null
}
