#!/usr/bin/env bash
# `make install` and `make uninstall` (DESTDIR is read from the environment):
#
#   bash scripts/installation.sh install BUILD PREFIX
#   bash scripts/installation.sh uninstall PREFIX
#
# install copies what BUILD holds and builds nothing, so that `sudo make install` leaves every
# file of the clone owned by its owner: cmake --install writes its manifest into BUILD, and
# that one file is given back to the owner of BUILD. What was put in place, the files and the
# folders that did not exist before, is recorded in the installed tree itself
# (share/objet3d/installation.txt), so that uninstall needs neither this build folder nor this
# clone. uninstall removes the recorded files, then those of the recorded folders that are left
# empty: folders that were there before (/usr/local/bin, say) stay.
set -euo pipefail

usage() {
  echo "usage: installation.sh install BUILD PREFIX | uninstall PREFIX" >&2
  exit 2
}

# Recorded paths leave DESTDIR out: a staged tree moved elsewhere is uninstalled with its new
# DESTDIR.
destdir=${DESTDIR:-}
[ -z "$destdir" ] || destdir=$(realpath -m "$destdir")

prefixe_absolu() { # PREFIX
  case $1 in
  /*) ;;
  *)
    echo "make $action: PREFIX must be an absolute path, not '$1'" >&2
    exit 2
    ;;
  esac
  [[ $1 != *$'\n'* ]] || { echo "make $action: PREFIX holds a line break" >&2; exit 2; }
}

action=${1:-}
case $action in
install) [ $# -eq 3 ] || usage ;;
uninstall) [ $# -eq 2 ] || usage ;;
*) usage ;;
esac
prefixe=${!#}
prefixe_absolu "$prefixe"
prefixe=${prefixe%/}
releve_dans="$prefixe/share/objet3d/installation.txt"
releve="$destdir$releve_dans"
essai=""
manifeste=""
construction=""

installe() {
  construction=$1
  if [ ! -f "$construction/cmake_install.cmake" ] || [ ! -x "$construction/objet3d" ]; then
    echo "make install: the viewer is not built in $construction: run make first, as yourself," \
      "then sudo make install" >&2
    exit 1
  fi
  manifeste=$construction/install_manifest.txt
  essai=$(mktemp -d "${TMPDIR:-/tmp}/objet3d-installation.XXXXXX")
  # On every way out, cmake's manifest goes back to the owner of the build folder.
  trap 'rm -rf "$essai"; [ "$(id -u)" -ne 0 ] || [ ! -e "$manifeste" ] ||
        chown --reference="$construction" "$manifeste"' EXIT

  # A first install into an empty folder names what the real one will put in place.
  local arbre=$essai/arbre nouveau=$essai/releve.txt chemin
  DESTDIR=$arbre cmake --install "$construction" --prefix "$prefixe" >/dev/null
  mkdir -p "$arbre${releve_dans%/*}"
  {
    find "$arbre" ! -type d -print | while IFS= read -r chemin; do
      echo "fichier ${chemin#"$arbre"}"
    done
    echo "fichier $releve_dans"
    # The folders that the real install will make: those missing now, up to the root.
    find "$arbre" -mindepth 1 -type d -print | while IFS= read -r chemin; do
      [ -e "$destdir${chemin#"$arbre"}" ] || echo "dossier ${chemin#"$arbre"}"
    done
  } >"$nouveau"
  # Installing again over an earlier install keeps what that one recorded and is still there:
  # its folders exist now, yet they are this program's own.
  if [ -f "$releve" ]; then
    while IFS= read -r ligne; do
      [ -e "$destdir${ligne#* }" ] && echo "$ligne"
    done <"$releve" >>"$nouveau"
  fi

  DESTDIR=$destdir cmake --install "$construction" --prefix "$prefixe"
  awk '!vu[$0]++' "$nouveau" >"$releve"
  echo "-- Recorded for make uninstall: $releve"
}

desinstalle() {
  if [ ! -f "$releve" ]; then
    echo "make uninstall: nothing that make install recorded under $destdir$prefixe" \
      "(no ${releve_dans#"$prefixe"/})" >&2
    exit 1
  fi
  local fichiers=() dossiers=() nature chemin
  while IFS=' ' read -r nature chemin; do
    case $nature in
    fichier) fichiers+=("$destdir$chemin") ;;
    dossier) dossiers+=("$destdir$chemin") ;;
    esac
  done <"$releve"
  for chemin in "${fichiers[@]}"; do
    if [ -f "$chemin" ] || [ -L "$chemin" ]; then
      rm -f "$chemin"
      echo "-- Removed: $chemin"
    fi
  done
  # The deepest first, and only when empty: a file of someone else's keeps its folder.
  printf '%s\n' ${dossiers[@]+"${dossiers[@]}"} | sort -r | while IFS= read -r chemin; do
    [ -n "$chemin" ] && [ -d "$chemin" ] && rmdir "$chemin" 2>/dev/null &&
      echo "-- Removed: $chemin/"
  done
  return 0
}

case $action in
install) installe "$2" ;;
uninstall) desinstalle ;;
esac
