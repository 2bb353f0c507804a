#!/usr/bin/env bash
# test_fichiers_paquet.sh BUILD VERSION LICENCE CONVERTER: what the install tree holds for the desktop and
# for Debian beside the viewer: the icon at each size, the manual pages and the changelog with
# the project's version, the licence, and the converter under its installed name when it is
# built (CONVERTER is 1).
set -uo pipefail
source "$(dirname "$0")/commun.sh"
construction=$1
version=$2
licence=$3
convertisseur=$4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/fichiers paquet.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
arbre=$tmp/racine/usr
installe_arbre "$construction" "$tmp/racine" /usr fichiers_paquet


# A gzip file as Debian wants it: whole, and without a time stamp (bytes 4 to 7 of the header),
# so that two builds give the same bytes.
gzip_sans_date() { # FILE
  [ -f "$1" ] || { echo "missing"; return; }
  gzip -t "$1" 2>/dev/null || { echo "not a whole gzip file"; return; }
  [ "$(od -An -tx1 -j4 -N4 "$1" | tr -d ' ')" = 00000000 ] || echo "gzipped with a time stamp"
}

for taille in 16 22 24 32 48 64 128 256; do
  f=$arbre/share/icons/hicolor/${taille}x$taille/apps/objet3d.png
  message=""
  if [ ! -f "$f" ]; then
    message="missing"
  elif [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' ')" != 89504e470d0a1a0a ]; then
    message="not a PNG file"
  else
    # The PNG header's width and height, big-endian, at bytes 16 and 20.
    dimensions=$(od -An -tu1 -j16 -N8 "$f" |
      awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
    [ "$dimensions" = "${taille}x$taille" ] || message="$dimensions pixels"
  fi
  resultat "icon of ${taille}x$taille" "$message"
done

# file | section | the first line it must begin with (the version is the project's)
documents=(
  "share/man/man6/objet3d.6.gz|.TH OBJET3D 6 [0-9-]* \"objet3d $version\""
  "share/doc/objet3d/changelog.gz|objet3d ($version) "
)
paquets=(objet3d)
if [ "$convertisseur" = 1 ]; then
  paquets+=(objet3d-convertir)
  documents+=(
    "share/man/man1/objet3d-convertir.1.gz|.TH OBJET3D\\\\-CONVERTIR 1 [0-9-]* \"objet3d $version\""
    "share/doc/objet3d-convertir/changelog.gz|objet3d ($version) "
  )
fi
for ligne in "${documents[@]}"; do
  chemin=${ligne%%|*}
  debut=${ligne#*|}
  message=$(gzip_sans_date "$arbre/$chemin")
  if [ -z "$message" ] && ! zcat "$arbre/$chemin" | head -n1 | grep -q "^$debut"; then
    message="its first line is '$(zcat "$arbre/$chemin" | head -n1)'"
  fi
  resultat "$chemin, with the version $version" "$message"
done

# The licence's own text in each package's copyright file.
for paquet in "${paquets[@]}"; do
  f=$arbre/share/doc/$paquet/copyright
  message=""
  if [ ! -f "$f" ]; then
    message="missing"
  elif [ "$(sed -n '/^ Permission/,$p' "$f" | sed 's/^ //; s/^\.$//')" != \
    "$(sed -n '/^Permission/,$p' "$licence")" ]; then
    message="its licence text is not LICENSE's"
  fi
  resultat "share/doc/$paquet/copyright holds the licence" "$message"
done

# The converter, where it is built: on the PATH under its installed name, with its command line.
if [ "$convertisseur" = 1 ]; then
  sortie=$("$arbre/bin/objet3d-convertir" 2>&1)
  statut=$?
  resultat "bin/objet3d-convertir runs the converter" \
    "$([ "$statut" -eq 2 ] && grep -q -- '--modele' <<<"$sortie" ||
      echo "status $statut, output '$sortie': expected its usage and status 2")"
fi

bilan fichiers_paquet
