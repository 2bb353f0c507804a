# Sourced by the tests of this folder: one line per case, then the tally, which is the status.
reussis=0
echecs=0
resultat() { # NAME STATUS [MESSAGE]
  if [ "$2" -eq 0 ]; then
    reussis=$((reussis + 1))
    echo "ok    $1"
  else
    echecs=$((echecs + 1))
    echo "FAIL  $1: ${3:-}"
  fi
}

bilan() { # NAME
  echo "$1: $reussis passed, $echecs failed"
  [ "$echecs" -eq 0 ]
}
