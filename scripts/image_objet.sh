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
tmp=$(mktemp -d /tmp/objet3d-image-objet-XXXXXX)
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

compiler_sonde
demarrer_xvfb
# The viewer runs frame by frame (scripts/ecran_virtuel.sh), so that the picture is of known
# frames and the same build writes the same bytes.
lancer_pas_a_pas "$tmp/travail" "$binaire"
avancer 1

# Left held for 65 frames moves the selected cube 260 units aside (4 units a frame); c selects
# the sphere, which Right moves as far the other way; three more c come back to the cube, and
# three v make the hidden bunny the target. The shown bunny keeps the middle.
tenir Left 65
appuyer c
tenir Right 65
for k in c c c v v v; do appuyer "$k"; done
scene="820x450+100+120"
capture_stable "$tmp/vue.xwd"
convert "$tmp/vue.xwd" -crop "$scene" +repage "$tmp/vue.png"

# Space starts the cube's flow into the bunny placed on the cube: a picture of it 20, 40 and 60
# frames into the flow, and of the whole scene once the flow is over (two captures 20 frames
# apart the same).
xdotool key --delay 0 space
sleep 0.2
jusqu_a_la_touche space
cube="340x300+80+120"
etapes=()
for n in 1 2 3; do
  avancer 20
  capture_stable "$tmp/forme.xwd"
  convert "$tmp/forme.xwd" -crop "$cube" +repage "$tmp/forme-$n.png"
  etapes+=("$tmp/forme-$n.png")
done
cp "$tmp/forme.xwd" "$tmp/avant.xwd"
for _ in $(seq 100); do
  avancer 20
  capture_stable "$tmp/fin.xwd"
  [ "$(compare -metric AE "$tmp/avant.xwd" "$tmp/fin.xwd" null: 2>&1)" = 0 ] && break
  mv "$tmp/fin.xwd" "$tmp/avant.xwd"
done
convert "$tmp/fin.xwd" -crop "$scene" +repage "$tmp/fin.png"
quitter_pas_a_pas

# The scene before and after on the left, the flow beside them.
convert "${etapes[@]}" -bordercolor '#303030' -border 2 -append "$tmp/morphing.png"
mkdir -p docs
convert "$tmp/vue.png" "$tmp/fin.png" -bordercolor '#303030' -border 2 -append "$tmp/scene.png"
png_stable "$tmp/scene.png" "$tmp/morphing.png" -background black -gravity north +append \
  docs/objet.png
ls -l docs/objet.png
