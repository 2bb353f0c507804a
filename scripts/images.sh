#!/usr/bin/env bash
# Renders the README's pictures from the built viewer, run under Xvfb and driven with real key
# presses: the start-up frame, the scene turning about X and Y as an animated GIF, and a strip
# of the cube morphing into the sphere.
#
#   scripts/images.sh [BUILD_FOLDER]    (default: build; `make build` makes it)
#
# Writes docs/demarrage.png, docs/rotation.gif and docs/morphing.png.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [ ! -x "$build/objet3d" ]; then
  echo "no $build/objet3d: run 'make build' first" >&2
  exit 1
fi
binaire=$(realpath "$build/objet3d")
source scripts/ecran_virtuel.sh
tmp=$(mktemp -d)
xvfb=""
vue=""
finir() {
  if [ -n "$vue" ]; then kill "$vue" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap finir EXIT

demarrer_xvfb

lancer() {
  rm -rf "$tmp/travail"
  mkdir "$tmp/travail"
  cp data/voiture1.txt data/voiture2.txt "$tmp/travail/"
  (cd "$tmp/travail" && exec "$binaire") &
  vue=$!
  attendre_image_stable
}

quitter() {
  xdotool key Escape
  for _ in $(seq 100); do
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

# The four objects lie within this part of the screen, also while they turn.
scene="500x600+300+125"
mkdir -p docs

lancer
convert "$tmp/b.xwd" -crop "$scene" +repage docs/demarrage.png

# Keypad 6 and 9 switch on the turns about Y and X; then one capture about every 80 ms.
xdotool key --delay 0 KP_6
xdotool key --delay 0 KP_9
for i in $(seq -w 1 45); do
  capture "$tmp/tour-$i.xwd"
  sleep 0.06
done
quitter
images=()
for f in "$tmp"/tour-*.xwd; do
  convert "$f" -crop "$scene" +repage "${f%.xwd}.png"
  images+=("${f%.xwd}.png")
done
convert -delay 8 -loop 0 "${images[@]}" -layers Optimize docs/rotation.gif

# Space starts the morph of the selected cube toward the hidden sphere.
lancer
cube="240x240+392+146"
convert "$tmp/b.xwd" -crop "$cube" +repage "$tmp/forme-0.png"
xdotool key --delay 0 space
debut=$(date +%s%N)
etapes=()
for n in 1 2 3 4 5; do
  # 1.2, 2.4, ... 6 s into the morph, some 25 frames apart: it takes about 120 frames
  while [ $(($(date +%s%N) - debut)) -lt $((n * 1200000000)) ]; do sleep 0.01; done
  capture "$tmp/forme.xwd"
  convert "$tmp/forme.xwd" -crop "$cube" +repage "$tmp/forme-$n.png"
done
quitter
for n in 0 1 2 3 4 5; do etapes+=("$tmp/forme-$n.png"); done
convert "${etapes[@]}" -bordercolor '#303030' -border 2 +append docs/morphing.png

ls -l docs/demarrage.png docs/rotation.gif docs/morphing.png
