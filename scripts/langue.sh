#!/usr/bin/env bash
# Runs a command in a session of another language, as a user of that language would run it:
#
#   bash scripts/langue.sh fr_FR.UTF-8 make windows
#
# LANG is the locale and nothing overrides it (LC_ALL and LANGUAGE are unset). A locale the
# system lacks is compiled from Debian's locale sources (the `locales` package, installed when
# missing) into build-langues/, which the command then reads through LOCPATH: the system's own
# locale configuration is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ] || [[ ! $1 =~ ^([a-z]+_[A-Z]+)\.UTF-8$ ]]; then
  echo "usage: $0 LANGUAGE_COUNTRY.UTF-8 COMMAND..." >&2
  exit 2
fi
locale=$1
nom=${BASH_REMATCH[1]}
shift

# The system, or LOCPATH, has the locale: its character set is then UTF-8, not ASCII.
connue() {
  [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" = UTF-8 ]
}

if ! connue; then
  dossier=$PWD/build-langues
  if [ ! -f "$dossier/$locale/LC_CTYPE" ]; then
    [ -f "/usr/share/i18n/locales/$nom" ] || bash scripts/install-deps.sh langues
    mkdir -p "$dossier"
    # localedef warns about details of some sources and still writes the locale.
    localedef -i "$nom" -f UTF-8 "$dossier/$locale" ||
      [ -f "$dossier/$locale/LC_CTYPE" ] || {
      echo "langue.sh: $locale could not be compiled" >&2
      exit 1
    }
  fi
  export LOCPATH=$dossier
  if ! connue; then
    echo "langue.sh: $locale is still not known after compiling it into $dossier" >&2
    exit 1
  fi
fi

unset LC_ALL LANGUAGE
export LANG=$locale
exec "$@"
