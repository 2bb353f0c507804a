#!/usr/bin/env bash
# Real files that a Debian package ships, taken out of the package without installing it (and
# without what it depends on), for tests that want real data:
#
#   bash scripts/donnees-debian.sh FOLDER PACKAGE FILE...
#
# Each FILE is a path inside the package (usr/share/...); it lands in FOLDER under its own name.
# The package is fetched once, through the system's apt lists, at the version they offer; a later
# run that finds every FILE in FOLDER fetches nothing. Without the package (offline, or not in
# this release) it says so in one line and exits 0, having written nothing: the tests that look
# for the files then skip, saying why.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 FOLDER PACKAGE FILE..." >&2; exit 2; }
dossier=$1 paquet=$2
shift 2
mkdir -p "$dossier"
dossier=$(cd "$dossier" && pwd)

manque=0
for f in "$@"; do
  [ -f "$dossier/$(basename "$f")" ] || manque=1
done
[ $manque -eq 1 ] || exit 0

atelier=$(mktemp -d "$dossier/.paquet-XXXXXX")
trap 'rm -rf "$atelier"' EXIT
if ! (cd "$atelier" && LC_ALL=C apt-get download -qq "$paquet" >/dev/null 2>&1); then
  echo "donnees-debian.sh: $paquet could not be fetched; no files from it" >&2
  exit 0
fi
LC_ALL=C dpkg-deb --fsys-tarfile "$atelier"/*.deb |
  tar -x -C "$atelier" --no-same-owner --no-same-permissions "${@/#/./}"
for f in "$@"; do
  # Written under a temporary name, then renamed, so that a file there is always whole.
  cp "$atelier/$f" "$dossier/.$(basename "$f")"
  mv "$dossier/.$(basename "$f")" "$dossier/$(basename "$f")"
done
