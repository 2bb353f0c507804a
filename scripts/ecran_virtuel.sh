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
