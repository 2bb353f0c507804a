# What the picture scripts share, sourced by them: a 1024x768 Xvfb of their own, captures of
# it, and the wait for a still screen. The functions work in the folder `tmp` that the script
# makes.

for outil in Xvfb xdotool xwd convert compare identify; do
  if ! command -v "$outil" >/dev/null; then
    echo "$outil is missing: scripts/install-deps.sh tests installs it" >&2
    exit 1
  fi
done

# The server picks a free display itself and writes its number once it accepts clients; its
# pid is left in `xvfb` for the script's own clean-up.
demarrer_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -nocursor \
    3>"$tmp/affichage" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do
    if [ "$(wc -l <"$tmp/affichage")" -ge 1 ]; then break; fi
    sleep 0.05
  done
  if [ "$(wc -l <"$tmp/affichage")" -lt 1 ]; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$tmp/affichage")"
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}

capture() { xwd -root -silent >"$1"; }

# Polls, at most N times (100 by default), until two captures three frames apart are the same
# and the screen is lit; the still screen is then in $tmp/b.xwd.
attendre_image_stable() {
  capture "$tmp/a.xwd"
  for _ in $(seq "${1:-100}"); do
    sleep 0.12
    capture "$tmp/b.xwd"
    if [ "$(identify -format '%[max]' "$tmp/b.xwd")" != 0 ] &&
      [ "$(compare -metric AE "$tmp/a.xwd" "$tmp/b.xwd" null: 2>&1)" = 0 ]; then
      return 0
    fi
    mv "$tmp/b.xwd" "$tmp/a.xwd"
  done
  echo "the screen did not come to rest" >&2
  exit 1
}

# PNG without the date and time chunks ImageMagick writes, so that the same picture makes the
# same bytes: png_stable INPUT... OUTPUT (convert's options may stand among the inputs).
png_stable() { convert "${@:1:$#-1}" -define png:exclude-chunks=date,time "${!#}"; }

# --- The viewer frame by frame -----------------------------------------------------------------
# The probe tests/fiabilite/temoin_sdl.cpp, preloaded, holds the viewer between frames and runs
# the number of frames the script asks for, so that every capture is of a known frame whatever
# the machine's speed. It is compiled here, into $tmp, which must hold no space nor colon (the
# loader splits LD_PRELOAD there).
compiler_sonde() {
  # shellcheck disable=SC2046 # pkg-config prints several options
  c++ -std=c++17 -O2 -shared -fPIC $(pkg-config --cflags sdl) tests/fiabilite/temoin_sdl.cpp \
    -o "$tmp/libtemoin_sdl.so" -ldl
}

# lancer_pas_a_pas FOLDER BINARY: the viewer started in FOLDER, held before its first frame.
# Its pid is left in `vue`. The pipes are opened read-write here, so that neither side waits for
# the other to open them, and a viewer that dies is seen by the reads' time limit.
lancer_pas_a_pas() {
  rm -rf "$tmp/pas"
  mkdir "$tmp/pas"
  mkfifo "$tmp/pas/ordres" "$tmp/pas/accuses"
  exec 4<>"$tmp/pas/ordres" 5<>"$tmp/pas/accuses"
  : >"$tmp/journal"
  (cd "$1" && SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 OBJET3D_PAS="$tmp/pas" \
    OBJET3D_TEMOIN="$tmp/journal" LD_PRELOAD="$tmp/libtemoin_sdl.so" exec "$2" 4>&- 5>&-) &
  vue=$!
  attendre_accuse
}

attendre_accuse() {
  if ! read -t 60 -r _ <&5; then
    echo "the viewer did not come back from its frames" >&2
    exit 1
  fi
}

# avancer N: the viewer runs N frames, then waits with the last one on the screen.
avancer() {
  echo "$1" >&4
  attendre_accuse
}

# The key code the last frame acted on (-1: none): with the keys coming one at a time, the
# key-down that reached the viewer in that frame, noted before its "image" line.
derniere_touche() {
  awk '$1 == "image" {derniere = t; t = -1; next} $1 == "touche" {t = $2}
    END {print derniere == "" ? -1 : derniere}' "$tmp/journal"
}

# Whether the key's release reached the viewer after its last key-down: the frame that follows
# then acts on no key.
relache_recue() {
  awk '$1 == "touche" {r = 0} $1 == "relache" {r = 1} END {exit !r}' "$tmp/journal"
}

# One frame at a time until a frame acts on the key pressed from outside.
jusqu_a_la_touche() {
  local _
  for _ in $(seq 100); do
    avancer 1
    [ "$(derniere_touche)" = -1 ] || return 0
  done
  echo "the key $1 did not reach the viewer" >&2
  exit 1
}

# The frame after a key's release must act on no key.
relachee() {
  avancer 1
  if [ "$(derniere_touche)" != -1 ] || ! relache_recue; then
    echo "the key $1 acted in more frames than it was held for" >&2
    exit 1
  fi
}

# appuyer KEY: a tap, acted on in exactly one frame. tenir KEY N: held for exactly N frames.
# The pause lets the X server hand the events over before the viewer's next poll.
appuyer() {
  xdotool key --delay 0 "$1"
  sleep 0.2
  jusqu_a_la_touche "$1"
  relachee "$1"
}

tenir() {
  xdotool keydown "$1"
  sleep 0.2
  jusqu_a_la_touche "$1"
  if [ "$2" -gt 1 ]; then avancer $(($2 - 1)); fi
  xdotool keyup "$1"
  sleep 0.2
  relachee "$1"
}

# capture_stable FILE: the held frame, captured once two captures agree.
capture_stable() {
  attendre_image_stable 50
  mv "$tmp/b.xwd" "$1"
}

# The viewer let go (an end of file on its orders), then ended with Escape.
quitter_pas_a_pas() {
  exec 4>&- 5<&-
  xdotool key Escape
  local _
  for _ in $(seq 250); do
    if ! kill -0 "$vue" 2>/dev/null; then
      wait "$vue" || true
      vue=""
      return 0
    fi
    sleep 0.02
  done
  echo "the viewer did not quit on Escape" >&2
  exit 1
}
