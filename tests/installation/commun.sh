# Sourced by the install-tree checks: the tree installed, and the results counted.

# installe_arbre BUILD DESTDIR PREFIX NAME: BUILD installed under DESTDIR; on failure, cmake's
# output and the end of the check.
installe_arbre() {
  if ! DESTDIR=$2 cmake --install "$1" --prefix "$3" >"$2.install.txt"; then
    cat "$2.install.txt"
    echo "$4: cmake --install failed"
    exit 1
  fi
}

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

bilan() { # NAME: the counts, and the check's status
  echo "$1: $reussis passed, $echecs failed"
  [ "$echecs" -eq 0 ]
}
