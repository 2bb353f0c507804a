#!/usr/bin/env bash
# test_copies_voitures.sh SOURCE: the build folder's car files, beside the binary, are data/'s
# copies until the user writes their own object into one; the configure step then keeps it,
# and a removed one comes back.
set -uo pipefail
source "$(dirname "$0")/commun.sh"
source=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/copies voitures.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
construction=$tmp/build
configure() { cmake -S "$source" -B "$construction" -DOBJET3D_TESTS=OFF -DOBJET3D_BENCH=OFF >"$tmp/cmake.txt" 2>&1; }

configure
message=""
for n in 1 2; do
  cmp -s "$construction/voiture$n.txt" "$source/data/voiture$n.txt" || message+="voiture$n.txt; "
done
resultat "a new build folder has data/'s cars" "$message"

echo "1 2 3" >"$construction/voiture1.txt"
configure
message=""
[ "$(cat "$construction/voiture1.txt")" = "1 2 3" ] || message="the user's voiture1.txt was overwritten"
grep -q "voiture1.txt is not data/voiture1.txt: kept" "$tmp/cmake.txt" || message+=" (no message said so)"
cmp -s "$construction/voiture2.txt" "$source/data/voiture2.txt" || message+=" voiture2.txt changed"
resultat "the configure step keeps a car file the user wrote" "$message"

rm "$construction/voiture1.txt"
configure
resultat "a removed car file comes back from data/" \
  "$(cmp "$construction/voiture1.txt" "$source/data/voiture1.txt" 2>&1)"

bilan copies_voitures
