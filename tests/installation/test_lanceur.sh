#!/usr/bin/env bash
# test_lanceur.sh BUILD VERSION: the installed launcher's command line and its choice of car
# files. BUILD is installed into a temporary DESTDIR, whose viewer is then replaced by a
# stand-in that writes down its working folder, the files that voiture1.txt and voiture2.txt
# lead to and its arguments, and ends with the status it is told.
set -uo pipefail
source "$(dirname "$0")/commun.sh"
construction=$1
version=$2

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lanceur été.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefixe=/opt/objet3d
arbre=$tmp/racine$prefixe
installe_arbre "$construction" "$tmp/racine" "$prefixe" lanceur
lanceur=$arbre/bin/objet3d
installees=$arbre/libexec/objet3d
cat >"$arbre/libexec/objet3d/objet3d" <<'FIN'
#!/bin/sh
{
  echo "dossier=$(pwd)"
  echo "v1=$(readlink -f voiture1.txt)"
  echo "v2=$(readlink -f voiture2.txt)"
  echo "arguments=$#"
} >"$JOURNAL"
# Told to wait, it stays until a signal ends it, as the viewer does.
[ -z "${ATTENDRE:-}" ] || exec sleep 60
exit "${STATUT:-0}"
FIN
chmod +x "$arbre/libexec/objet3d/objet3d"
empreinte_arbre() { (cd "$arbre" && find . -printf '%p %s %T@\n' | sort | md5sum); }
arbre_avant=$(empreinte_arbre)


# The cases. Files: which car files exist before the run, among
#   u1 u2  in the user's data folder ($XDG_DATA_HOME/objet3d, or ~/.local/share/objet3d)
#   d1 d2  in the folder given on the command line (DOSSIER in the arguments)
#   u1/    a folder named voiture1.txt in the user's data folder
# Environment: xdg (XDG_DATA_HOME set), xdg-relative, xdg-empty, no-home, runtime
# (XDG_RUNTIME_DIR set), status=N (the viewer's status), hup (the launcher started in a
# process group of its own, as a terminal's shell starts it, and the viewer running until the
# group gets SIGHUP, as when the terminal is closed).
# Expected files for voiture1 and voiture2: u (user's), d (the folder's), i (installed), - (the
# viewer must not run). Output: what standard output must hold (a grep pattern), or "-" for
# nothing; errors: the one line that standard error must be, or "-" for none.
# name | files | environment | arguments | status | v1 | v2 | output | error
cas=(
  "no car files of the user's: the installed pair||||0|i|i|-|-"
  "the user's voiture1 alone: it, and the installed voiture2|u1|||0|u|i|-|-"
  "the user's voiture2 alone: the installed voiture1, and it|u2|||0|i|u|-|-"
  "both of the user's|u1 u2|||0|u|u|-|-"
  "XDG_DATA_HOME names the user's data folder|u1 u2|xdg||0|u|u|-|-"
  "a relative XDG_DATA_HOME is ignored|u1|xdg-relative||0|u|i|-|-"
  "an empty XDG_DATA_HOME is ignored|u1|xdg-empty||0|u|i|-|-"
  "no HOME: the account's home folder, as the converter's||no-home|--help|0|-|-|each from $(getent passwd "$(id -u)" | cut -d: -f6)/.local/share/objet3d when|-"
  "a folder named voiture1.txt is not a car file|u1/ u2|||0|i|u|-|-"
  "FOLDER with both files|u1 d1 d2||DOSSIER|0|d|d|-|-"
  "FOLDER without voiture1: the installed one, not the user's, and a note|u1 u2 d2||DOSSIER|0|i|d|-|objet3d: no voiture1.txt in DOSSIER, the installed one is used"
  "FOLDER given by a relative path|d1 d2||RELATIF|0|d|d|-|-"
  "a folder whose name starts with a dash, after --|d1 d2||-- TIRET|0|d|d|-|-"
  "the private folder in XDG_RUNTIME_DIR|u1|runtime||0|u|i|-|-"
  "the viewer's status is the launcher's|u1|status=1||1|u|i|-|-"
  "the terminal closed (SIGHUP to the group): the private folder goes too|u1|runtime hup||129|u|i|-|-"
  "--help: the keys and where the cars are read from|u1||--help|0|-|-|keypad 9 6 3.*rotation|-"
  "-h is --help|||-h|0|-|-|Escape.*quit|-"
  "--version|||--version|0|-|-|^objet3d $version\$|-"
  "an unknown option: status 2|||-x|2|-|-|-|objet3d: unknown option '-x' (objet3d --help)"
  "an unknown long option: status 2|||--plein-ecran|2|-|-|-|objet3d: unknown option '--plein-ecran' (objet3d --help)"
  "two folders: status 2|d1||DOSSIER DOSSIER|2|-|-|-|objet3d: one folder at most (objet3d --help)"
  "--help with more: status 2|||--help DOSSIER|2|-|-|-|objet3d: nothing goes with --help (objet3d --help)"
  "a folder that is not there: status 2|||ABSENT|2|-|-|-|objet3d: 'ABSENT' is not a folder (objet3d --help)"
)

for ligne in "${cas[@]}"; do
  IFS='|' read -r nom fichiers environnement arguments statut_attendu v1 v2 sortie_attendue \
    erreur_attendue <<<"$ligne"
  c=$tmp/cas
  rm -rf "$c"
  mkdir -p "$c/home" "$c/xdg" "$c/dossier" "$c/ici/-tiret" "$c/temp" "$c/runtime" "$c/ici"
  utilisateur=$c/home/.local/share/objet3d
  vars=(HOME="$c/home" TMPDIR="$c/temp" JOURNAL="$c/journal.txt")
  for e in $environnement; do
    case $e in
    xdg) utilisateur=$c/xdg/objet3d vars+=(XDG_DATA_HOME="$c/xdg") ;;
    xdg-relative) vars+=(XDG_DATA_HOME=xdg) ;;
    xdg-empty) vars+=(XDG_DATA_HOME=) ;;
    no-home) vars=("${vars[@]:1}") ;;
    runtime) vars+=(XDG_RUNTIME_DIR="$c/runtime") ;;
    hup) vars+=(ATTENDRE=1) ;;
    status=*) vars+=(STATUT="${e#status=}") ;;
    esac
  done
  dossier=$c/dossier
  [ "$arguments" = "-- TIRET" ] && dossier=$c/ici/-tiret
  # A relative XDG_DATA_HOME would name this folder from the launcher's working directory.
  mkdir -p "$utilisateur" "$c/ici/xdg/objet3d" "$dossier"
  for f in $fichiers; do
    case $f in
    u1/) mkdir "$utilisateur/voiture1.txt" ;;
    u*) echo "${f}" >"$utilisateur/voiture${f#u}.txt"; echo "${f}" >"$c/ici/xdg/objet3d/voiture${f#u}.txt" ;;
    d*) echo "${f}" >"$dossier/voiture${f#d}.txt" ;;
    esac
  done
  args=()
  for a in $arguments; do
    case $a in
    DOSSIER) args+=("$c/dossier") ;;
    RELATIF) args+=(../dossier) ;;
    TIRET) args+=(-tiret) ;;
    ABSENT) args+=("$c/absent") ;;
    *) args+=("$a") ;;
    esac
  done
  # [setsid]: this shell becomes the launcher, run from $c/ici with the case's environment and
  # arguments.
  lance() {
    cd "$c/ici" && exec "$@" env -i PATH=/usr/bin:/bin "${vars[@]}" "$lanceur" \
      ${args[@]+"${args[@]}"} >"$c/sortie.txt" 2>"$c/erreur.txt"
  }
  if [[ " $environnement " = *" hup "* ]]; then
    # A background child of this script leads no group, so setsid makes it a session and
    # group of its own without forking: its process id is the group's.
    lance setsid &
    pid=$!
    # Once the viewer runs: the launcher has then started its watcher.
    for i in $(seq 600); do
      grep -q '^arguments=' "$c/journal.txt" 2>/dev/null && break
      sleep 0.05
    done
    kill -HUP -- "-$pid"
    wait "$pid"
    statut=$?
  else
    (lance)
    statut=$?
  fi
  erreur_attendue=${erreur_attendue//DOSSIER/$c/dossier}
  erreur_attendue=${erreur_attendue//ABSENT/$c/absent}

  attendu_de() { # u|d|i NUMBER
    case $1 in
    u) echo "$(readlink -f "$utilisateur")/voiture$2.txt" ;;
    d) echo "$(readlink -f "$dossier")/voiture$2.txt" ;;
    i) echo "$installees/voiture$2.txt" ;;
    esac
  }
  message=""
  if [ "$statut" -ne "$statut_attendu" ]; then
    message="status $statut, expected $statut_attendu ($(cat "$c/erreur.txt"))"
  elif [ "$v1" = - ]; then
    [ -e "$c/journal.txt" ] && message="the viewer was started"
  elif [ ! -e "$c/journal.txt" ]; then
    message="the viewer was not started"
  else
    for n in 1 2; do
      eval "attendu=\$v$n"
      lu=$(sed -n "s/^v$n=//p" "$c/journal.txt")
      [ "$lu" = "$(attendu_de "$attendu" "$n")" ] ||
        message+="voiture$n.txt leads to $lu, not $(attendu_de "$attendu" "$n"); "
    done
    dossier_vu=$(sed -n 's/^dossier=//p' "$c/journal.txt")
    racine_attendue=$c/temp
    [[ " $environnement " = *" runtime "* ]] && racine_attendue=$c/runtime
    [ "${dossier_vu%/*}" = "$racine_attendue" ] ||
      message+="started in $dossier_vu, not a folder of $racine_attendue; "
    grep -qx 'arguments=0' "$c/journal.txt" || message+="the viewer was given arguments; "
  fi
  if [ "$sortie_attendue" = - ]; then
    [ -s "$c/sortie.txt" ] && message+="printed: $(cat "$c/sortie.txt"); "
  elif ! grep -q -- "$sortie_attendue" "$c/sortie.txt"; then
    message+="output lacks '$sortie_attendue': $(cat "$c/sortie.txt"); "
  fi
  if [ "$erreur_attendue" = - ]; then
    [ -s "$c/erreur.txt" ] && message+="wrote on stderr: $(cat "$c/erreur.txt"); "
  elif [ "$(cat "$c/erreur.txt")" != "$erreur_attendue" ]; then
    message+="stderr is '$(cat "$c/erreur.txt")', expected '$erreur_attendue'; "
  fi
  # Where the car files come from, as --help tells it: the files that a run would take.
  if [ "${args[0]:-}" = --help ] && [ "$statut" -eq 0 ] && [ "$environnement" != no-home ]; then
    for n in 1 2; do
      grep -qxF "  $(attendu_de "$( [ "$n" = 1 ] && echo u || echo i)" "$n")" "$c/sortie.txt" ||
        message+="--help does not name the voiture$n.txt in use; "
    done
  fi
  # The private folder goes once the viewer has ended (its watcher looks every second).
  reste() { find "$c/temp" "$c/runtime" -mindepth 1 -maxdepth 1; }
  for i in $(seq 50); do
    [ -z "$(reste)" ] && break
    sleep 0.1
  done
  [ -z "$(reste)" ] || message+="left behind: $(reste); "
  resultat "$nom" "$message"
done

resultat "the installed tree is only read" "$([ "$(empreinte_arbre)" = "$arbre_avant" ] ||
  echo "files of $arbre changed")"

bilan lanceur
