#!/usr/bin/env bash
# Sourced by the scripts that bootstrap Debian roots or fetch Debian sources:
#
#   source scripts/miroir.sh; base=$(miroir_debian)
#
# prints the base address of the Debian archive that this machine's apt already uses (a local
# mirror or a caching proxy included), so that no host name is written into the repository.
# OBJET3D_MIROIR overrides it. Fails, saying so, when apt names no Debian archive.

miroir_debian() {
  if [ -n "${OBJET3D_MIROIR:-}" ]; then
    printf '%s\n' "${OBJET3D_MIROIR%/}"
    return 0
  fi
  local base
  # apt's own reading of its sources (one-line and deb822 alike), once its lists are there.
  base=$(apt-get indextargets --format '$(TARGET_OF) $(LABEL) $(REPO_URI)' 2>/dev/null |
    awk '$1 == "deb" && $2 == "Debian" { print $3; exit }')
  # Before any `apt-get update`: the sources files themselves.
  [ -n "$base" ] || base=$(_miroir_des_sources)
  if [ -z "$base" ]; then
    echo "miroir.sh: apt names no Debian archive here; set OBJET3D_MIROIR to one" >&2
    return 1
  fi
  printf '%s\n' "${base%/}"
}

# The first deb archive of the sources files whose suites are not security ones.
_miroir_des_sources() {
  local fichiers=()
  [ -f /etc/apt/sources.list ] && fichiers+=(/etc/apt/sources.list)
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && fichiers+=("$f")
  done
  [ ${#fichiers[@]} -gt 0 ] || return 0
  awk '
    # One-line form: deb [options] URI suite components
    /^[[:space:]]*deb[[:space:]]/ {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) !~ /security/) { print $i; exit }
    }
    # deb822 form: a stanza of Types, URIs and Suites, ended by a blank line.
    /^Types:/  { types = $0 }
    /^URIs:/   { uri = $2 }
    /^Suites:/ { suites = $0 }
    /^[[:space:]]*$/ { if (fin()) exit }
    END { fin() }
    function fin() {
      if (types ~ /[[:space:]]deb([[:space:]]|$)/ && uri != "" && suites !~ /security/) {
        print uri; types = ""; return 1
      }
      types = uri = suites = ""
      return 0
    }
  ' "${fichiers[@]}" | head -n 1
}
