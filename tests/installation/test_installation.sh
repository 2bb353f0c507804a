#!/usr/bin/env bash
# test_installation.sh BUILD DATA SOURCE: installs BUILD into a temporary DESTDIR whose path
# holds a space and an accent, then checks the files, the launcher and the desktop entry; then
# `make install` and `make uninstall` run as root on a copy of SOURCE that a user built.
set -uo pipefail
construction=$1
donnees=$2
source=$3
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export XDG_DATA_HOME=/nonexistent # the user's own car files are not the installed ones

tmp=$(mktemp -d "${TMPDIR:-/tmp}/installation été.XXXXXX")
enfants=()
nettoie() {
  local pid
  for pid in ${enfants[@]+"${enfants[@]}"}; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  # What root installed there, when root is reached through sudo.
  [ -d "$tmp/installe" ] && [ -n "${root[*]:-}" ] && "${root[@]}" rm -rf "$tmp/installe"
  rm -rf "$tmp"
}
trap nettoie EXIT

prefixe=/opt/objet3d
arbre=$tmp/racine$prefixe
# Under the umask a Debian 13 user has, 0002: the folders made must still be 0755.
if ! (umask 0002 && DESTDIR=$tmp/racine cmake --install "$construction" --prefix "$prefixe" \
  >"$tmp/install.txt"); then
  cat "$tmp/install.txt"
  echo "installation: cmake --install failed"
  exit 1
fi

source "$(dirname "$0")/resultats.sh"

# --- the files ----------------------------------------------------------------------------
# path in the tree | what it must be
fichiers=(
  "bin/objet3d|executable script"
  "libexec/objet3d/objet3d|executable ELF"
  "libexec/objet3d/voiture1.txt|copy of voiture1.txt"
  "libexec/objet3d/voiture2.txt|copy of voiture2.txt"
  "share/applications/objet3d.desktop|file"
  "share/icons/hicolor/scalable/apps/objet3d.svg|svg"
)
for ligne in "${fichiers[@]}"; do
  chemin=${ligne%%|*}
  nature=${ligne#*|}
  f=$arbre/$chemin
  message=""
  if [ ! -f "$f" ]; then
    message="missing"
  else
    case $nature in
    "executable script") [ -x "$f" ] && head -c2 "$f" | grep -q '#!' || message="not an executable script" ;;
    "executable ELF") [ -x "$f" ] && [ "$(head -c4 "$f" | tail -c3)" = ELF ] || message="not an executable" ;;
    copy\ of\ *) cmp -s "$f" "$donnees/${nature#copy of }" || message="differs from $donnees/${nature#copy of }" ;;
    svg) grep -q '<svg' "$f" && grep -q '</svg>' "$f" || message="not an SVG picture" ;;
    file) [ -s "$f" ] || message="empty" ;;
    esac
  fi
  resultat "installs $chemin" "$([ -z "$message" ]; echo $?)" "$message"
done
ecrivables=$(cd "$arbre" && find . -type d -perm /022)
resultat "no folder writable by others than its owner, whatever the umask" \
  "$([ -z "$ecrivables" ]; echo $?)" "$(echo $ecrivables)"
# With PREFIX=~/.local, PREFIX/share/objet3d is the user's data folder, where the converter
# writes the user's cars: nothing of the install may be there, whatever PREFIX is.
resultat "installs nothing into share/objet3d (the user's data folder under ~/.local)" \
  "$([ ! -e "$arbre/share/objet3d" ]; echo $?)" "$(find "$arbre/share/objet3d" 2>/dev/null | head -n 3)"

# --- the launcher starts the viewer in the folder of its car files ------------------------
# Waits for the launcher to have become the viewer, then checks that it is still running a
# moment later, in the right folder. Prints what went wrong, nothing when all is well.
verifie_demarrage() { # PID TREE
  local pid=$1 attendu=$2/libexec/objet3d/objet3d i
  for i in $(seq 50); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$attendu" ] && break
    sleep 0.1
  done
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the viewer ended: $(cat "$tmp/sortie.txt")"
  elif [ "$(readlink "/proc/$pid/exe")" != "$attendu" ]; then
    echo "runs $(readlink "/proc/$pid/exe"), not $attendu"
  elif [ "$(readlink -f "/proc/$pid/cwd/voiture1.txt")" != "$2/libexec/objet3d/voiture1.txt" ]; then
    echo "reads $(readlink -f "/proc/$pid/cwd/voiture1.txt"), not $2/libexec/objet3d/voiture1.txt"
  fi
}

mkdir -p "$tmp/ailleurs" "$tmp/liens"
ln -s "$arbre/bin/objet3d" "$tmp/liens/objet3d"
cp -a "$tmp/racine" "$tmp/deplace"
# how it is called | the tree it belongs to | command (run from $tmp/ailleurs)
lancements=(
  "by its full path|$arbre|\"\$arbre/bin/objet3d\""
  "by name through the PATH|$arbre|env PATH=\"\$arbre/bin:\$PATH\" objet3d"
  "through a symbolic link elsewhere|$arbre|\"\$tmp/liens/objet3d\""
  "from a tree moved elsewhere|$tmp/deplace$prefixe|\"\$tmp/deplace$prefixe/bin/objet3d\""
)
for ligne in "${lancements[@]}"; do
  IFS='|' read -r nom arbre_attendu commande <<<"$ligne"
  (cd "$tmp/ailleurs" && eval "exec $commande") >"$tmp/sortie.txt" 2>&1 &
  pid=$!
  enfants+=("$pid")
  message=$(verifie_demarrage "$pid" "$arbre_attendu")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  resultat "launcher called $nom starts the viewer" "$([ -z "$message" ]; echo $?)" "$message"
done

# The viewer's own failure comes through: no car files, status 1 and its message.
cp -a "$tmp/racine" "$tmp/sans_voitures"
rm "$tmp/sans_voitures$prefixe/libexec/objet3d/voiture1.txt"
sortie=$(cd "$tmp/ailleurs" && timeout 20 "$tmp/sans_voitures$prefixe/bin/objet3d" 2>&1)
statut=$?
attendu="Impossible d'ouvrir le fichier voiture1.txt"
resultat "launcher passes on the viewer's failure" \
  "$([ "$statut" -eq 1 ] && [ "$sortie" = "$attendu" ]; echo $?)" \
  "status $statut, output '$sortie', expected status 1 and '$attendu'"

# --- the desktop entry --------------------------------------------------------------------
entree=$arbre/share/applications/objet3d.desktop
if command -v desktop-file-validate >/dev/null; then
  sortie=$(desktop-file-validate "$entree" 2>&1)
  resultat "desktop entry is valid" "$([ -z "$sortie" ]; echo $?)" "$sortie"
else
  resultat "desktop entry is valid" 1 "desktop-file-validate not found (desktop-file-utils)"
fi
cle() { sed -n "s/^$1=//p" "$entree" | head -n1; }
resultat "desktop entry is named Objet 3D" "$([ "$(cle Name)" = "Objet 3D" ]; echo $?)" \
  "Name=$(cle Name)"
commande=$(cle Exec)
commande=${commande%% *}
resultat "desktop entry runs the installed launcher" \
  "$([ "$commande" = objet3d ] && [ -x "$arbre/bin/$commande" ]; echo $?)" \
  "Exec=$(cle Exec), and bin/$commande must be the launcher"
icone=$(cle Icon)
resultat "desktop entry's icon is installed" \
  "$([ -n "$icone" ] && ls "$arbre"/share/icons/hicolor/*/apps/"$icone".* >/dev/null 2>&1; echo $?)" \
  "Icon=$icone has no file under share/icons/hicolor/*/apps"

# --- make install and make uninstall, as root on a clone of a user's ---------------------
# As `sudo make install` does: a user builds a copy of the project, root installs it. Run as
# root, this test plays the user with setpriv as an unused uid; run as a user, it plays root
# with sudo -n where sudo needs no password, and skips that part otherwise.
root=()
lui=()
raison=""
if [ "$(id -u)" -eq 0 ]; then
  uid_lui=65534
  lui=(setpriv --reuid="$uid_lui" --regid="$uid_lui" --clear-groups --)
  "${lui[@]}" true 2>/dev/null || raison="setpriv cannot take another uid here"
elif sudo -n true 2>/dev/null; then
  uid_lui=$(id -u)
  root=(sudo -n)
else
  raison="neither root nor sudo without a password"
fi

copie="$tmp/Mes projets/été/objet3d"
if [ -z "$raison" ]; then
  mkdir -p "$copie" "$tmp/maison" "$tmp/chez lui"
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copie" -xf -
  chmod 755 "$tmp"
  [ "$(id -u)" -eq 0 ] && chown -R "$uid_lui:$uid_lui" "$tmp/Mes projets" "$tmp/maison" "$tmp/chez lui"
  ${lui[@]+"${lui[@]}"} test -w "$copie" ||
    raison="uid $uid_lui cannot write in $tmp (a TMPDIR that only root may enter?)"
fi
if [ -n "$raison" ]; then
  echo "skip  make install and make uninstall as root on a user's clone: $raison"
else
  # make, with none of the calling make's settings (BUILD among them) coming through.
  fait() { # make ARGS... (run by whoever the caller puts first)
    (cd "$copie" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL HOME="$tmp/maison" "$@") \
      >"$tmp/make.txt" 2>&1
  }
  comme_lui() { fait ${lui[@]+"${lui[@]}"} make "$@"; }
  comme_root() { fait ${root[@]+"${root[@]}"} make "$@"; }
  # Prints what in the copy is not the user's.
  pas_a_lui() { find "$copie" ! -user "$uid_lui" | head -n 5 | tr '\n' ' '; }
  installe=$tmp/installe
  ou=(DESTDIR="$installe" PREFIX=/opt/objet3d)

  comme_root install "${ou[@]}"
  statut=$?
  resultat "root's make install with nothing built fails, saying to run make first" \
    "$([ $statut -ne 0 ] && grep -q 'run make first' "$tmp/make.txt" && [ ! -e "$installe" ] &&
      [ -z "$(pas_a_lui)" ]; echo $?)" \
    "status $statut, not the user's: '$(pas_a_lui)', $(tail -n 3 "$tmp/make.txt")"

  comme_lui install JOBS=2 DESTDIR="$tmp/chez lui" PREFIX=/opt/objet3d
  statut=$?
  resultat "the user's make install builds, then installs" \
    "$([ $statut -eq 0 ] && [ -x "$tmp/chez lui/opt/objet3d/libexec/objet3d/objet3d" ]; echo $?)" \
    "status $statut: $(tail -n 5 "$tmp/make.txt")"

  # Folders that were there before, one with a file of someone else's.
  mkdir -p "$installe/opt/objet3d/bin"
  touch "$installe/opt/objet3d/bin/autre"
  avant=$(cd "$installe" && find . | sort)
  releve=$installe/opt/objet3d/libexec/objet3d/installation.txt
  # The second install finds in the record a file of the first that is gone since: it records
  # what is there, and goes on.
  parti=/opt/objet3d/libexec/objet3d/parti.txt
  comme_root install "${ou[@]}" &&
    ${root[@]+"${root[@]}"} sh -c 'echo "$1" >>"$2"' - \
      "fichier $(printf '0%.0s' $(seq 64)) $parti" "$releve" &&
    comme_root install "${ou[@]}"
  statut=$?
  resultat "root's make install, twice, leaves every file of the clone the user's" \
    "$([ $statut -eq 0 ] && [ -x "$installe/opt/objet3d/bin/objet3d" ] && [ -f "$releve" ] &&
      ! grep -qF "$parti" "$releve" && [ -z "$(pas_a_lui)" ]; echo $?)" \
    "status $statut, not the user's: '$(pas_a_lui)', $(grep -F "$parti" "$releve")," \
    "$(tail -n 3 "$tmp/make.txt")"

  resultat "make install PREFIX=/opt/objet3d says that no desktop reads its menu entry there" \
    "$(grep -q 'desktops read no menu entry from /opt/objet3d/share/applications' "$tmp/make.txt"; echo $?)" \
    "$(tail -n 3 "$tmp/make.txt")"

  # A configure step again and a build: both write into the build folder.
  touch "$copie/CMakeLists.txt" "$copie/src/main.cpp"
  comme_lui viewer JOBS=2
  statut=$?
  resultat "the user's make works after root's make install" "$([ $statut -eq 0 ]; echo $?)" \
    "status $statut: $(tail -n 5 "$tmp/make.txt")"

  cp "$releve" "$tmp/releve.txt"
  comme_root uninstall "${ou[@]}"
  statut=$?
  apres=$(cd "$installe" && find . | sort)
  resultat "root's make uninstall removes what it installed and the folders it made" \
    "$([ $statut -eq 0 ] && [ "$apres" = "$avant" ] && [ -z "$(pas_a_lui)" ]; echo $?)" \
    "status $statut, left: $(comm -13 <(echo "$avant") <(echo "$apres") | tr '\n' ' ')," \
    "gone: $(comm -23 <(echo "$avant") <(echo "$apres") | tr '\n' ' ')"
  resultat "every recorded file and folder was under the install" \
    "$(! grep -v -E '^(fichier [0-9a-f]{64}|dossier) /opt/objet3d/' "$tmp/releve.txt" >/dev/null; echo $?)" \
    "$(grep -v -E '^(fichier [0-9a-f]{64}|dossier) /opt/objet3d/' "$tmp/releve.txt" | head -n 3)"

  comme_root uninstall "${ou[@]}"
  statut=$?
  resultat "make uninstall with nothing installed fails, saying so" \
    "$([ $statut -ne 0 ] && grep -q 'nothing that make install recorded' "$tmp/make.txt"; echo $?)" \
    "status $statut: $(tail -n 3 "$tmp/make.txt")"

  comme_lui uninstall DESTDIR="$tmp/chez lui" PREFIX=/opt/objet3d
  statut=$?
  resultat "the user's make uninstall empties the user's install" \
    "$([ $statut -eq 0 ] && [ -z "$(find "$tmp/chez lui" -mindepth 1)" ]; echo $?)" \
    "status $statut, left: $(find "$tmp/chez lui" -mindepth 1 | head -n 5 | tr '\n' ' ')"

  # PREFIX=~/.local, the user's own: their data folder is PREFIX/share/objet3d. The user
  # converts a car there and edits the installed menu entry; uninstall removes what install
  # wrote and keeps both.
  local=$tmp/maison/.local
  (unset XDG_DATA_HOME && comme_lui install PREFIX="$local")
  statut=$?
  resultat "the user's make install PREFIX=~/.local, where menus look" \
    "$([ $statut -eq 0 ] && [ -x "$local/bin/objet3d" ] && [ ! -e "$local/share/objet3d" ] &&
      ! grep -q 'no menu entry' "$tmp/make.txt"; echo $?)" \
    "status $statut, share/objet3d: $(ls -A "$local/share/objet3d" 2>&1 | tr '\n' ' ')," \
    "$(tail -n 3 "$tmp/make.txt")"
  ${lui[@]+"${lui[@]}"} sh -c 'mkdir -p "$1/share/objet3d" && echo "1 2 3" >"$1/share/objet3d/voiture1.txt" &&
    echo "# mine" >>"$1/share/applications/objet3d.desktop"' - "$local"
  cp "$local/share/applications/objet3d.desktop" "$tmp/entree.txt"
  comme_lui uninstall PREFIX="$local"
  statut=$?
  reste=$(cd "$local" && find . ! -type d ! -path ./share/objet3d/voiture1.txt \
    ! -path ./share/applications/objet3d.desktop | head -n 5 | tr '\n' ' ')
  message=""
  [ $statut -eq 0 ] || message+="status $statut: $(tail -n 3 "$tmp/make.txt"); "
  [ "$(cat "$local/share/objet3d/voiture1.txt" 2>&1)" = "1 2 3" ] ||
    message+="the user's converted car is gone or changed; "
  cmp -s "$local/share/applications/objet3d.desktop" "$tmp/entree.txt" ||
    message+="the menu entry the user changed is gone or changed; "
  grep -q 'Kept, changed since make install: .*objet3d.desktop' "$tmp/make.txt" ||
    message+="no line said that the changed menu entry was kept; "
  [ -z "$reste" ] || message+="left: $reste; "
  resultat "the user's make uninstall PREFIX=~/.local keeps the user's car and changed file" \
    "$([ -z "$message" ]; echo $?)" "$message"
fi

bilan installation
