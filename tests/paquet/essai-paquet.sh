#!/usr/bin/env bash
# essai-paquet.sh PACKAGES [CAPTURES]: the two packages tried as a user would, as root in a
# fresh Debian root without build tools. PACKAGES holds objet3d_*.deb and
# objet3d-convertir_*.deb; the screen captures (xwd) are left in CAPTURES when it is given.
#
#   lintian on both, no error nor warning; both installed with apt, bringing no build tool;
#   objet3d --version and --help; objet3d-convertir on a real mesh (glmark2-data's bunny) with
#   no output file writes into the user's data folder, and the menu entry's command, objet3d,
#   then shows it: the file handed to the viewer is that conversion, and the screen is the one
#   of the same conversion made by hand and shown by `objet3d FOLDER`; removing the user's
#   file brings the bundled car back, on the screen too; a purge of both, and apt's autoremove
#   of what they brought, leaves none of their files.
#
# It installs what it needs (Xvfb, xdotool, xwd, lintian, glmark2-data) before anything else,
# and holds all it uses: it is copied alone into the root.
set -uo pipefail
paquets=$(realpath "$1")
captures=${2:-}
[ -n "$captures" ] && mkdir -p "$captures" && captures=$(realpath "$captures")
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

tmp=$(mktemp -d /tmp/essai-paquet.XXXXXX)
xvfb=""
fin() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap fin EXIT

reussis=0
echecs=0
resultat() { # NAME MESSAGE (empty when it passed)
  if [ -z "$2" ]; then
    reussis=$((reussis + 1))
    echo "ok    $1"
  else
    echecs=$((echecs + 1))
    echo "FAIL  $1: $2"
  fi
}
arret() { # NAME MESSAGE: a failure that the later steps cannot do without
  resultat "$1" "$2"
  echo "essai-paquet: $reussis passed, $echecs failed (stopped)"
  exit 1
}

apt=(apt-get -o DPkg::Lock::Timeout=900 -q -y)
vue=$(ls "$paquets"/objet3d_*.deb 2>/dev/null | head -n1)
convertisseur=$(ls "$paquets"/objet3d-convertir_*.deb 2>/dev/null | head -n1)
[ -n "$vue" ] && [ -n "$convertisseur" ] ||
  arret "both packages in $paquets" "$(ls "$paquets")"

# --- the figures the docs quote --------------------------------------------------------------
# What the two packages bring to this root as it is, before the checks' tools come: apt's own
# counts, asked and declined (--assume-no), with recommends (apt's default) and without. Each
# line names the day, the release and the machine.
"${apt[@]}" update >"$tmp/apt.txt" 2>&1 || arret "apt-get update" "$(tail -n 5 "$tmp/apt.txt")"
ici="$(date -u +%F), $(. /etc/os-release && echo "Debian $VERSION_ID ($VERSION_CODENAME)"), $(uname -m)"
ici+=" $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1) x$(nproc)"
apport() { # APT_OPTIONS...: "N packages, SIZE" that installing both would bring
  # apt ends with status 1 once told no: awk says whether it counted.
  { LC_ALL=C apt-get -o DPkg::Lock::Timeout=900 -q --assume-no install "$@" "$vue" \
    "$convertisseur" 2>&1 || true; } | awk '
      / newly installed/ { n = $3 }
      /^After this operation/ { taille = $4 " " $5 }
      END { if (n == "") exit 1; print n " packages, " taille }'
}
avec=$(apport) || arret "apt's count of what the packages bring" "$(apport 2>&1 | tail -n 3)"
sans=$(apport --no-install-recommends)
octets() { awk -v o="$(stat -c %s "$1")" 'BEGIN { printf "%.0f kB", o / 1000 }'; }
echo "      figure: $ici: both packages bring $avec with apt's default (recommends), $sans" \
  "with --no-install-recommends"
echo "      figure: $ici: ${vue##*/} $(octets "$vue"), ${convertisseur##*/} $(octets "$convertisseur")"

"${apt[@]}" install --no-install-recommends xvfb xdotool x11-apps lintian glmark2-data \
  >>"$tmp/apt.txt" 2>&1 || arret "the checks' tools installed" "$(tail -n 5 "$tmp/apt.txt")"

# --- lintian -------------------------------------------------------------------------------
# Root is told that lintian would rather not run as root; that line is no finding.
sortie=$(lintian --fail-on error,warning "$vue" "$convertisseur" 2>&1)
statut=$?
echo "$sortie" | grep -v 'running with root privileges' | sed 's/^/      lintian: /'
resultat "lintian: no error nor warning" "$([ "$statut" -eq 0 ] || echo "status $statut")"

# --- installed with apt ----------------------------------------------------------------------
dpkg-query -W -f='${Package}\n' | sort >"$tmp/avant.txt"
"${apt[@]}" install "$vue" "$convertisseur" >"$tmp/apt.txt" 2>&1 ||
  arret "both packages installed" "$(tail -n 5 "$tmp/apt.txt")"
resultat "both packages installed" ""
grep -E 'newly installed|^Need to get|additional disk space' "$tmp/apt.txt" | sed 's/^/      /'
dpkg-query -W -f='${Package}\n' | sort >"$tmp/avec.txt"
outils=$(comm -13 "$tmp/avant.txt" "$tmp/avec.txt" |
  grep -xE 'g\+\+|gcc|cmake|make|pkg-config|libsdl1\.2-dev|libsdl1\.2-compat-dev|liblzf-dev|nlohmann-json3-dev|libdraco-dev|libmeshoptimizer-dev' |
  tr '\n' ' ')
resultat "no build tool came with them" "${outils:+brought $outils}"
for p in objet3d objet3d-convertir; do
  echo "      $p: $(dpkg-query -W -f='${Version}, Depends: ${Depends}' "$p")"
done

version=$(dpkg-query -W -f='${Version}' objet3d)
sortie=$(objet3d --version 2>&1)
resultat "objet3d --version" "$([ "$sortie" = "objet3d $version" ] ||
  echo "'$sortie', expected 'objet3d $version'")"

# The user: a home of their own, no data folder yet.
export HOME=$tmp/maison
unset XDG_DATA_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"
donnees=$HOME/.local/share/objet3d
sortie=$(objet3d --help 2>&1)
message=""
for motif in 'keypad 9 6 3' 'Escape' "$donnees" '/usr/libexec/objet3d/voiture1.txt'; do
  grep -qF -- "$motif" <<<"$sortie" || message+="lacks '$motif'; "
done
resultat "objet3d --help: the keys and where the cars are read from" "$message"

# --- the viewer under Xvfb ---------------------------------------------------------------------
exec 3>"$tmp/affichage.txt"
# -noreset: the server would otherwise reset, refusing connections a moment, whenever its last
# client leaves.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -nocursor >"$tmp/xvfb.txt" 2>&1 &
xvfb=$!
exec 3>&-
for i in $(seq 100); do
  [ -s "$tmp/affichage.txt" ] && break
  sleep 0.1
done
[ -s "$tmp/affichage.txt" ] || arret "Xvfb started" "$(cat "$tmp/xvfb.txt")"
export DISPLAY=:$(head -n1 "$tmp/affichage.txt")
unset SDL_VIDEODRIVER
xwd -root -silent >"$tmp/noir.xwd"

# Runs COMMAND under the server; once the viewer shows a still frame that is not the empty
# screen, saves it as NAME.xwd, keeps the files it was handed (NAME.voiture1.txt, ...), quits
# with Escape and checks that it ended with status 0 and left no private folder. Prints what
# went wrong, nothing when all went well.
montre() { # NAME COMMAND...
  local nom=$1 pid i exe="" dossier
  shift
  "$@" >"$tmp/$nom.sortie.txt" 2>&1 &
  pid=$!
  for i in $(seq 100); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null)
    [ "$exe" = /usr/libexec/objet3d/objet3d ] && break
    sleep 0.1
  done
  if [ "$exe" != /usr/libexec/objet3d/objet3d ]; then
    kill "$pid" 2>/dev/null
    wait "$pid"
    echo "the viewer did not start: $(cat "$tmp/$nom.sortie.txt")"
    return
  fi
  dossier=$(readlink "/proc/$pid/cwd")
  cp -L "$dossier/voiture1.txt" "$tmp/$nom.voiture1.txt"
  cp -L "$dossier/voiture2.txt" "$tmp/$nom.voiture2.txt"
  rm -f "$tmp/precedente.xwd"
  for i in $(seq 100); do
    sleep 0.2
    xwd -root -silent >"$tmp/$nom.xwd"
    if ! cmp -s "$tmp/$nom.xwd" "$tmp/noir.xwd" && cmp -s "$tmp/$nom.xwd" "$tmp/precedente.xwd"; then
      break
    fi
    cp "$tmp/$nom.xwd" "$tmp/precedente.xwd"
  done
  [ -n "$captures" ] && cp "$tmp/$nom.xwd" "$captures/"
  xdotool key Escape
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid"
    echo "Escape did not end the viewer"
    return
  fi
  wait "$pid"
  i=$?
  [ "$i" -eq 0 ] || { echo "status $i: $(cat "$tmp/$nom.sortie.txt")"; return; }
  for i in $(seq 50); do
    [ -e "$dossier" ] || break
    sleep 0.1
  done
  [ -e "$dossier" ] && echo "its private folder $dossier was left behind"
  ! cmp -s "$tmp/$nom.xwd" "$tmp/precedente.xwd" && echo "the screen never held still"
}

message=$(montre fourni objet3d)
resultat "objet3d shows the bundled cars" "$message"
message=""
for n in 1 2; do
  cmp -s "$tmp/fourni.voiture$n.txt" "/usr/libexec/objet3d/voiture$n.txt" ||
    message+="voiture$n.txt handed is not /usr/libexec/objet3d/voiture$n.txt; "
done
resultat "objet3d hands it the installed pair" "$message"

# --- the user's own object -------------------------------------------------------------------
lapin=/usr/share/glmark2/models/bunny.obj
sortie=$(objet3d-convertir "$lapin" 2>&1)
statut=$?
echo "$sortie" | sed 's/^/      objet3d-convertir: /'
message=""
if [ "$statut" -ne 0 ]; then
  message="status $statut"
elif [ ! -f "$donnees/voiture1.txt" ]; then
  message="no $donnees/voiture1.txt"
elif ! grep -qF "$donnees/voiture1.txt" <<<"$sortie"; then
  message="does not say where it wrote"
elif [ "$(wc -w <"$donnees/voiture1.txt")" -ne $((3 * 1065)) ]; then
  message="$(wc -w <"$donnees/voiture1.txt") numbers, not 1065 points"
fi
[ -z "$message" ] || arret "objet3d-convertir bunny.obj writes the user's voiture1.txt" "$message"
resultat "objet3d-convertir bunny.obj writes the user's voiture1.txt" ""

mkdir -p "$tmp/a la main"
objet3d-convertir "$lapin" "$tmp/a la main/voiture1.txt" >/dev/null 2>&1
resultat "the same conversion by hand gives the same bytes" \
  "$(cmp "$donnees/voiture1.txt" "$tmp/a la main/voiture1.txt" 2>&1)"

message=$(montre utilisateur objet3d)
cmp -s "$tmp/utilisateur.voiture1.txt" "$donnees/voiture1.txt" ||
  message+="voiture1.txt handed is not the user's; "
cmp -s "$tmp/utilisateur.voiture2.txt" /usr/libexec/objet3d/voiture2.txt ||
  message+="voiture2.txt handed is not the installed one; "
cmp -s "$tmp/utilisateur.xwd" "$tmp/fourni.xwd" && message+="the screen is the bundled car's; "
resultat "objet3d (the menu entry's command) shows the user's object" "$message"

message=$(montre dossier objet3d "$tmp/a la main")
cmp -s "$tmp/dossier.voiture1.txt" "$tmp/a la main/voiture1.txt" ||
  message+="voiture1.txt handed is not the folder's; "
cmp -s "$tmp/dossier.voiture2.txt" /usr/libexec/objet3d/voiture2.txt ||
  message+="voiture2.txt handed is not the installed one; "
grep -q "no voiture2.txt in" "$tmp/dossier.sortie.txt" || message+="no note about voiture2.txt; "
cmp -s "$tmp/dossier.xwd" "$tmp/utilisateur.xwd" ||
  message+="the screen differs from the user's object's; "
resultat "objet3d FOLDER on the conversion by hand: the same screen" "$message"

rm "$donnees/voiture1.txt"
message=$(montre retour objet3d)
cmp -s "$tmp/retour.voiture1.txt" /usr/libexec/objet3d/voiture1.txt ||
  message+="voiture1.txt handed is not the installed one; "
cmp -s "$tmp/retour.xwd" "$tmp/fourni.xwd" || message+="the screen is not the bundled car's; "
resultat "the user's file removed: the bundled car is back" "$message"

# --- purge -----------------------------------------------------------------------------------
dpkg-query -L objet3d objet3d-convertir >"$tmp/fichiers.txt"
"${apt[@]}" purge objet3d objet3d-convertir >"$tmp/apt.txt" 2>&1 &&
  "${apt[@]}" autoremove --purge >>"$tmp/apt.txt" 2>&1
statut=$?
reste=""
while read -r f; do
  if [ -e "$f" ] && { [ ! -d "$f" ] || [ -z "$(dpkg-query -S "$f" 2>/dev/null)" ]; }; then
    reste+=" $f"
  fi
done <"$tmp/fichiers.txt"
dpkg-query -W -f='${Package}\n' | sort >"$tmp/apres.txt"
# What apt's autoremove keeps of what came with them (on Debian 13, systemd and D-Bus, which
# the libraries' own dependencies bring) is apt's choice, told but not held against them.
ajoutes=$(comm -13 "$tmp/avant.txt" "$tmp/apres.txt" | tr '\n' ' ')
[ -z "$ajoutes" ] || echo "      kept by apt's autoremove: $ajoutes"
message=""
[ "$statut" -eq 0 ] || message+="apt-get purge failed: $(tail -n 3 "$tmp/apt.txt"); "
[ -z "$reste" ] || message+="left behind:$reste; "
grep -qxE 'objet3d|objet3d-convertir' "$tmp/apres.txt" && message+="still installed; "
resultat "purged, with what apt autoremoves: none of their files left" "$message"

echo "essai-paquet: $reussis passed, $echecs failed"
[ "$echecs" -eq 0 ]
