#!/usr/bin/env bash
# Renders the README's pictures from the built viewer, run under Xvfb and driven with real key
# presses: the start-up frame, the scene turning about X and Y as an animated GIF, and a strip
# of the cube morphing into the sphere. The viewer runs frame by frame, held between frames by a
# preloaded probe, so that each picture is of a known frame and the same build writes the same
# bytes.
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
tmp=$(mktemp -d /tmp/objet3d-images-XXXXXX)
xvfb=""
vue=""
finir() {
  if [ -n "$vue" ]; then kill "$vue" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap finir EXIT

compiler_sonde
demarrer_xvfb

# The viewer held before its first frame, in a folder with the car files.
lancer() {
  rm -rf "$tmp/travail"
  mkdir "$tmp/travail"
  cp data/voiture1.txt data/voiture2.txt "$tmp/travail/"
  lancer_pas_a_pas "$tmp/travail" "$binaire"
}

# The four objects lie within this part of the screen, also while they turn.
scene="500x600+300+125"
mkdir -p docs

lancer
avancer 1
capture_stable "$tmp/debut.xwd"
png_stable "$tmp/debut.xwd" -crop "$scene" +repage docs/demarrage.png

# Keypad 6 and 9 switch on the turns about Y and X (by their names with NumLock off, so that
# xdotool presses no NumLock around them); then a capture every second frame.
appuyer KP_Right
appuyer KP_Prior
images=()
for i in $(seq -w 1 45); do
  avancer 2
  capture_stable "$tmp/tour-$i.xwd"
  convert "$tmp/tour-$i.xwd" -crop "$scene" +repage "$tmp/tour-$i.png"
  images+=("$tmp/tour-$i.png")
done
quitter_pas_a_pas
convert -delay 8 -loop 0 "${images[@]}" -layers Optimize docs/rotation.gif

# Space starts the morph of the selected cube toward the hidden sphere, which takes about 120
# frames: the cube, then the flow 24, 48, 72, 96 and 120 frames after the frame that took space.
lancer
avancer 1
cube="240x240+392+146"
capture_stable "$tmp/forme.xwd"
convert "$tmp/forme.xwd" -crop "$cube" +repage "$tmp/forme-0.png"
xdotool key --delay 0 space
sleep 0.2
jusqu_a_la_touche space
for n in 1 2 3 4 5; do
  avancer 24
  capture_stable "$tmp/forme.xwd"
  convert "$tmp/forme.xwd" -crop "$cube" +repage "$tmp/forme-$n.png"
done
quitter_pas_a_pas
etapes=()
for n in 0 1 2 3 4 5; do etapes+=("$tmp/forme-$n.png"); done
png_stable "${etapes[@]}" -bordercolor '#303030' -border 2 +append docs/morphing.png

ls -l docs/demarrage.png docs/rotation.gif docs/morphing.png
