#!/usr/bin/env bash
# test_ctest.sh SCRIPT: scripts/ctest.sh on a small CTest project of its own: the reason of
# every skipped test shown after the run, whichever way it was skipped, and CTest's status kept.
set -uo pipefail
script=$(realpath "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/test-ctest.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/resultats.sh"

# A skip by regular expression (as the web test when Chromium is missing), by return code, and
# GoogleTest's GTEST_SKIP with its framing; a passing test; a failing one when ECHEC=1.
mkdir -p "$tmp/projet"
cat >"$tmp/projet/CMakeLists.txt" <<'FIN'
cmake_minimum_required(VERSION 3.16)
project(essai NONE)
enable_testing()
add_test(NAME par_motif COMMAND sh -c "echo 'web: skipped, missing: chromium'")
set_tests_properties(par_motif PROPERTIES SKIP_REGULAR_EXPRESSION "skipped")
add_test(NAME par_code COMMAND sh -c "echo 'no X server here'; exit 77")
set_tests_properties(par_code PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Suite.gtest COMMAND sh -c "printf '%s\\n' 'Running main() from gtest_main.cc' \
  'Note: Google Test filter = Suite.gtest' '[ RUN      ] Suite.gtest' 'essai.cpp:12: Skipped' \
  'the classic SDL 1.2 does not scale' 'a full-screen surface' '[  SKIPPED ] Suite.gtest (0 ms)'")
set_tests_properties(Suite.gtest PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME passe COMMAND sh -c "echo 'output of a test that passed'")
if(ECHEC)
  add_test(NAME echoue COMMAND sh -c "echo 'output of a test that failed'; exit 1")
endif()
FIN

essai() { # NAME ECHEC
  cmake -S "$tmp/projet" -B "$tmp/$1" -DECHEC="$2" >/dev/null 2>&1 || return 1
  bash "$script" "$tmp/$1" --output-on-failure >"$tmp/$1.txt" 2>&1
}

essai sautes 0
statut=$?
sortie=$(cat "$tmp/sautes.txt")
attendu="Skipped, with the reason each test gives:
  par_motif: web: skipped, missing: chromium
  par_code: no X server here
  Suite.gtest: the classic SDL 1.2 does not scale
    a full-screen surface"
resultat "every skipped test's reason, after the run, GoogleTest's lines left out" \
  "$([[ $sortie == *"$attendu" ]]; echo $?)" "$sortie"
resultat "a passing test's output is not shown" \
  "$([[ $sortie != *"test that passed"* ]]; echo $?)" "$sortie"
resultat "skips alone: status 0" "$statut" "status $statut"

essai echec 1
statut=$?
sortie=$(cat "$tmp/echec.txt")
resultat "a failed test: CTest's status, its output shown, and the skips' reasons still" \
  "$([ "$statut" -ne 0 ] && [[ $sortie == *"test that failed"* ]] &&
    [[ $sortie == *"par_code: no X server here"* ]]; echo $?)" "status $statut: $sortie"

# A run that skipped nothing has no list.
cat >"$tmp/projet/CMakeLists.txt" <<'FIN'
cmake_minimum_required(VERSION 3.16)
project(essai NONE)
enable_testing()
add_test(NAME passe COMMAND sh -c "echo ok")
FIN
essai rien 0
statut=$?
resultat "nothing skipped: no list, status 0" \
  "$([ "$statut" -eq 0 ] && ! grep -q '^Skipped' "$tmp/rien.txt"; echo $?)" "$(cat "$tmp/rien.txt")"

bilan ctest
