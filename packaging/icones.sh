#!/usr/bin/env bash
# Renders the menu icon packaging/objet3d.svg into the PNG sizes of the hicolor theme, into
# packaging/icones/SIZE.png; they are committed, so that installing needs no renderer.
# Run again after changing the SVG: bash packaging/icones.sh (rsvg-convert: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for taille in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$taille" --height "$taille" objet3d.svg -o "icones/$taille.png"
done
