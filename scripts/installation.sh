#!/usr/bin/env bash
# `make install` and `make uninstall` (DESTDIR is read from the environment):
#
#   bash scripts/installation.sh install BUILD PREFIX
#   bash scripts/installation.sh uninstall PREFIX
#
# install copies what BUILD holds and builds nothing, so that `sudo make install` leaves every
# file of the clone owned by its owner: cmake --install writes its manifest into BUILD, and
# that one file is given back to the owner of BUILD. What was put in place, each file with the
# SHA-256 of what was written and the folders that did not exist before, is recorded in the
# installed tree itself (libexec/objet3d/installation.txt), so that uninstall needs neither this
# build folder nor this clone. uninstall removes the recorded files that are still what install
# wrote (one changed since is the user's now, and kept), then those of the recorded folders
# that are left empty: folders that were there before (/usr/local/bin, say) stay. Nothing is
# ever installed into the user's data folder (share/objet3d, which PREFIX=~/.local would make
# it), so uninstall cannot reach the user's converted cars.
#
# The record's lines: "fichier SHA256 PATH" and "dossier PATH", PATH without DESTDIR.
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
releve_dans="$prefixe/libexec/objet3d/installation.txt"
releve="$destdir$releve_dans"
essai=""
manifeste=""
construction=""

empreinte() { # FILE: its SHA-256
  local somme
  somme=$(sha256sum -- "$1") || return 1
  echo "${somme%% *}"
}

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

  # A first install into an empty folder names what the real one will put in place, and the
  # bytes of each file.
  local arbre=$essai/arbre nouveau=$essai/releve.txt chemin
  DESTDIR=$arbre cmake --install "$construction" --prefix "$prefixe" >/dev/null
  mkdir -p "$arbre${releve_dans%/*}"
  {
    find "$arbre" -type f -print | while IFS= read -r chemin; do
      echo "fichier $(empreinte "$chemin") ${chemin#"$arbre"}"
    done
    # The folders that the real install will make: those missing now, up to the root.
    find "$arbre" -mindepth 1 -type d -print | while IFS= read -r chemin; do
      [ -e "$destdir${chemin#"$arbre"}" ] || echo "dossier ${chemin#"$arbre"}"
    done
  } >"$nouveau"
  # Installing again over an earlier install keeps what that one recorded and is still there
  # (its folders exist now, yet they are this program's own), unless this one records it anew.
  if [ -f "$releve" ]; then
    cat "$releve" >>"$nouveau"
  fi

  DESTDIR=$destdir cmake --install "$construction" --prefix "$prefixe"
  awk '{ chemin = $1 == "fichier" ? substr($0, length($1 " " $2 " ") + 1) : substr($0, length($1 " ") + 1) }
       !vu[chemin]++' "$nouveau" | while IFS= read -r ligne; do
    case $ligne in
    "fichier "*) chemin=${ligne#fichier * } ;;
    *) chemin=${ligne#* } ;;
    esac
    if [ -e "$destdir$chemin" ]; then
      printf '%s\n' "$ligne"
    fi
  done >"$essai/garde.txt"
  cp "$essai/garde.txt" "$releve"
  echo "-- Recorded for make uninstall: $releve"
  menus
}

# A desktop reads menu entries from $XDG_DATA_DIRS/applications (/usr/local/share and /usr/share
# unless the session sets it) and ~/.local/share/applications: one installed elsewhere is
# there, but shows in no menu until its folder is one of those.
menus() {
  local partage=$prefixe/share lus=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
  case ":$lus:${XDG_DATA_HOME:-${HOME:-}/.local/share}:" in
  *":$partage:"* | *":$partage/:"*) return 0 ;;
  esac
  echo "-- Note: desktops read no menu entry from $partage/applications: add $partage to" \
    "XDG_DATA_DIRS (and $prefixe/bin to PATH) for \"Objet 3D\" to show in the menu"
}

desinstalle() {
  if [ ! -f "$releve" ]; then
    echo "make uninstall: nothing that make install recorded under $destdir$prefixe" \
      "(no ${releve_dans#"$prefixe"/})" >&2
    exit 1
  fi
  local fichiers=() empreintes=() dossiers=() nature reste chemin i
  while IFS=' ' read -r nature reste; do
    case $nature in
    fichier)
      empreintes+=("${reste%% *}")
      fichiers+=("$destdir${reste#* }")
      ;;
    dossier) dossiers+=("$destdir$reste") ;;
    esac
  done <"$releve"
  for i in "${!fichiers[@]}"; do
    chemin=${fichiers[$i]}
    if [ -L "$chemin" ] || { [ -f "$chemin" ] && [ "$(empreinte "$chemin")" != "${empreintes[$i]}" ]; }; then
      echo "-- Kept, changed since make install: $chemin"
    elif [ -f "$chemin" ]; then
      rm -f "$chemin"
      echo "-- Removed: $chemin"
    fi
  done
  rm -f "$releve"
  echo "-- Removed: $releve"
  # The deepest first, and only when empty: a file of someone else's keeps its folder.
  printf '%s\n' ${dossiers[@]+"${dossiers[@]}"} | sort -r | while IFS= read -r chemin; do
    if [ -n "$chemin" ] && [ -d "$chemin" ] && rmdir "$chemin" 2>/dev/null; then
      echo "-- Removed: $chemin/"
    fi
  done
  return 0
}

case $action in
install) installe "$2" ;;
uninstall) desinstalle ;;
esac
