#!/usr/bin/env bash
# Debian's own sources of the libraries that the converter's web build compiles with Emscripten:
#
#   bash scripts/sources-debian.sh FOLDER PACKAGE...
#
# Each PACKAGE is a binary package installed on this machine (libdraco-dev, say): the source
# package of its very version is unpacked into FOLDER/SOURCE-VERSION, once; later runs find it
# there and fetch nothing. apt's lists for this live in FOLDER/apt, from a private deb-src list
# of this release's archive (scripts/miroir.sh), so that the system's apt configuration is left
# as it is. A mirror that holds a package's upstream tarball but not its Debian changes (it
# happens) gives the upstream source, said on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -ge 2 ] || { echo "usage: $0 FOLDER PACKAGE..." >&2; exit 2; }
dossier=$1
shift
mkdir -p "$dossier"
dossier=$(cd "$dossier" && pwd)

apt=$dossier/apt
options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
  -o Dir::State::Status="$apt/status" -o APT::Sandbox::User=root)
listes_pretes=0

listes() {
  [ $listes_pretes -eq 0 ] || return 0
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  . /etc/os-release
  # shellcheck source=scripts/miroir.sh
  source scripts/miroir.sh
  local miroir
  miroir=$(miroir_debian)
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $miroir" \
    "${VERSION_CODENAME:-bookworm} main" >"$apt/sources.list"
  touch "$apt/status"
  LC_ALL=C apt-get "${options[@]}" -qq update >&2
  listes_pretes=1
}

for paquet in "$@"; do
  if ! ligne=$(LC_ALL=C dpkg-query -W -f '${source:Package} ${source:Version}' "$paquet" \
    2>/dev/null) || [ -z "$ligne" ]; then
    echo "sources-debian.sh: $paquet is not installed (bash scripts/install-deps.sh web)" >&2
    exit 1
  fi
  read -r source version <<<"$ligne"
  cible=$dossier/$source-$version
  [ -f "$cible/.deballe" ] && continue
  listes
  telechargement=$(mktemp -d "$dossier/.telechargement-XXXXXX")
  (
    cd "$telechargement"
    if LC_ALL=C apt-get "${options[@]}" -qq source "$source=$version" >/dev/null; then
      exit 0
    fi
    # Without the Debian changes, the upstream tarball alone, when it came.
    amont=$(find . -maxdepth 1 -name "${source}_*.orig.tar.*" | head -n 1)
    [ -n "$amont" ] || exit 1
    echo "sources-debian.sh: $source $version: the archive lacks its Debian changes;" \
      "its upstream source is used as it is" >&2
    mkdir amont
    tar -xf "$amont" -C amont
  ) || { rm -rf "$telechargement"; echo "sources-debian.sh: no source for $source" >&2; exit 1; }
  # The one folder that apt-get source or the tarball made.
  haut=$telechargement
  [ -d "$haut/amont" ] && haut=$haut/amont
  deballe=$(find "$haut" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  rm -rf "$cible"
  mv "$deballe" "$cible"
  rm -rf "$telechargement"
  touch "$cible/.deballe"
done
