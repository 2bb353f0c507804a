#!/usr/bin/env bash
# CTest on a build folder, then the reason of every test it skipped, from the test's own output:
# CTest names a skipped test and shows its output only when it fails.
#
#   bash scripts/ctest.sh BUILD [CTEST_OPTION...]
#
# The status is CTest's.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD [CTEST_OPTION...]" >&2
  exit 2
fi
build=$1
shift
sortie=$(mktemp "${TMPDIR:-/tmp}/objet3d-ctest-XXXXXX")
trap 'rm -f "$sortie"' EXIT

ctest --test-dir "$build" "$@" | tee "$sortie"
statut=${PIPESTATUS[0]}

# CTest's closing list: "  12 - name (Skipped)".
mapfile -t sautes < <(awk '/^The following tests did not run:/ { liste = 1; next }
  liste && /^[[:space:]]*[0-9]+ - .* \(Skipped\)$/ {
    sub(/^[[:space:]]*[0-9]+ - /, ""); sub(/ \(Skipped\)$/, ""); print; next }
  liste && !/^[[:space:]]/ { liste = 0 }' "$sortie")
[ ${#sautes[@]} -eq 0 ] && exit "$statut"

# Each test's output in the run's log, less GoogleTest's own lines around a GTEST_SKIP message.
journal=$build/Testing/Temporary/LastTest.log
echo
echo "Skipped, with the reason each test gives:"
for nom in "${sautes[@]}"; do
  awk -v nom="$nom" '
    /^[0-9]+\/[0-9]+ Testing: / { courant = substr($0, index($0, "Testing: ") + 9); next }
    courant == nom && $0 == "Output:" { getline; dedans = 1; next }
    dedans && $0 == "<end of output>" { exit }
    dedans && !/^\[/ && !/^Running main\(\)/ && !/^Note: Google Test filter/ && !/: Skipped$/ && NF {
      print (n++ ? "    " : "  " nom ": ") $0 }
    END { if (!n) print "  " nom ": (its output gives no reason)" }' "$journal" 2>/dev/null
done
exit "$statut"
