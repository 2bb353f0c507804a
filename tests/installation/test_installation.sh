#!/usr/bin/env bash
# test_installation.sh BUILD DATA: installs BUILD into a temporary DESTDIR whose path holds a
# space and an accent, then checks the files, the launcher and the desktop entry.
set -uo pipefail
construction=$1
donnees=$2
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export XDG_DATA_HOME=/nonexistent # the user's own car files are not the installed ones

tmp=$(mktemp -d "${TMPDIR:-/tmp}/installation été.XXXXXX")
enfants=()
nettoie() {
  local pid
  for pid in ${enfants[@]+"${enfants[@]}"}; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap nettoie EXIT

prefixe=/opt/objet3d
arbre=$tmp/racine$prefixe
if ! DESTDIR=$tmp/racine cmake --install "$construction" --prefix "$prefixe" >"$tmp/install.txt"; then
  cat "$tmp/install.txt"
  echo "installation: cmake --install failed"
  exit 1
fi

reussis=0
echecs=0
resultat() { # NAME STATUS [MESSAGE]
  if [ "$2" -eq 0 ]; then
    reussis=$((reussis + 1))
    echo "ok    $1"
  else
    echecs=$((echecs + 1))
    echo "FAIL  $1: $3"
  fi
}

# --- the files ----------------------------------------------------------------------------
# path in the tree | what it must be
fichiers=(
  "bin/objet3d|executable script"
  "libexec/objet3d/objet3d|executable ELF"
  "share/objet3d/voiture1.txt|copy of voiture1.txt"
  "share/objet3d/voiture2.txt|copy of voiture2.txt"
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
  elif [ "$(readlink -f "/proc/$pid/cwd/voiture1.txt")" != "$2/share/objet3d/voiture1.txt" ]; then
    echo "reads $(readlink -f "/proc/$pid/cwd/voiture1.txt"), not $2/share/objet3d/voiture1.txt"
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
rm "$tmp/sans_voitures$prefixe/share/objet3d/voiture1.txt"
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

echo "installation: $reussis passed, $echecs failed"
[ "$echecs" -eq 0 ]
