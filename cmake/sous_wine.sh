#!/usr/bin/env bash
# How CTest runs the cross-built programs on a Linux host (cmake/windows.cmake): under Wine, in
# the prefix given first, without its first-start dialogs and its debug chatter.
#
#   bash cmake/sous_wine.sh PREFIX PROGRAM.exe ARGS...
#
# No program of the build gets through Wine's start in less than a tenth of a second (a test
# that only skips takes more): a run that fails sooner never reached the program, and says so
# with Wine's status, so that it is not taken for a failing test.
export WINEPREFIX=$1 WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
shift
debut=$(date +%s%N)
wine "$@"
statut=$?
ms=$((($(date +%s%N) - debut) / 1000000))
if [ "$statut" -ne 0 ] && [ "$ms" -lt 100 ]; then
  echo "sous_wine.sh: wine ended with status $statut after $ms ms, before ${1##*/} could start" >&2
fi
exit "$statut"
