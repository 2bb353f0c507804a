#!/usr/bin/env bash
# Renders the picture of the README's "Your own object": Debian's Stanford bunny (glmark2-data)
# converted into both car files, shown by the built viewer under Xvfb in place of the saloon,
# then the cube flowing into it, driven with real key presses.
#
#   scripts/image_objet.sh [BUILD_FOLDER]    (default: build; `make outils` builds the converter)
#
# Writes docs/objet.png.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
modele=/usr/share/glmark2/models/bunny.obj
for f in "$build/objet3d" "$build/tools/convertir_objet"; do
  if [ ! -x "$f" ]; then
    echo "no $f: run 'make build outils' first" >&2
    exit 1
  fi
done
if [ ! -f "$modele" ]; then
  echo "no $modele: it comes with Debian's glmark2-data" >&2
  exit 1
fi
binaire=$(realpath "$build/objet3d")
convertir=$(realpath "$build/tools/convertir_objet")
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

# The bunny is modelled with y up, the converter's default: the shown car and the morph target.
mkdir "$tmp/travail"
"$convertir" "$modele" "$tmp/travail/voiture1.txt"
"$convertir" --modele 2 "$modele" "$tmp/travail/voiture2.txt"

demarrer_xvfb

(cd "$tmp/travail" && exec "$binaire") &
vue=$!
attendre_image_stable 400

# Left held for about 2.6 s moves the selected cube some 260 units aside (4 units a frame); c
# selects the sphere, which Right moves as far the other way; three more c come back to the
# cube, and three v make the hidden bunny the target. The shown bunny keeps the middle.
tenir() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}
tenir Left 2.6
xdotool key --delay 150 c
tenir Right 2.6
xdotool key --delay 150 c c c v v v
attendre_image_stable 400
scene="820x450+100+120"
convert "$tmp/b.xwd" -crop "$scene" +repage "$tmp/vue.png"

# Space starts the cube's flow into the bunny placed on the cube: a picture of it 1, 2 and 3 s
# into the flow, and of the whole scene once the screen has come to rest.
xdotool key --delay 0 space
cube="340x300+80+120"
debut=$(date +%s%N)
etapes=()
for n in 1 2 3; do
  while [ $(($(date +%s%N) - debut)) -lt $((n * 1000000000)) ]; do sleep 0.01; done
  capture "$tmp/forme.xwd"
  convert "$tmp/forme.xwd" -crop "$cube" +repage "$tmp/forme-$n.png"
  etapes+=("$tmp/forme-$n.png")
done
attendre_image_stable 400
convert "$tmp/b.xwd" -crop "$scene" +repage "$tmp/fin.png"
xdotool key Escape
wait "$vue" || true
vue=""

# The scene before and after on the left, the flow beside them.
convert "${etapes[@]}" -bordercolor '#303030' -border 2 -append "$tmp/morphing.png"
mkdir -p docs
convert "$tmp/vue.png" "$tmp/fin.png" -bordercolor '#303030' -border 2 -append "$tmp/scene.png"
convert "$tmp/scene.png" "$tmp/morphing.png" -background black -gravity north +append docs/objet.png
ls -l docs/objet.png
