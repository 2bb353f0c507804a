#!/usr/bin/env bash
# test_dependances.sh FILE: runs the package's dependency step (packaging/dependances.cmake) as
# cpack does, against a stand-in dpkg-shlibdeps, and checks the Depends line it sets: SDL's
# runtime gets the compatibility library first wherever the classic one could satisfy it, and
# every other term is left as dpkg-shlibdeps computed it.
set -uo pipefail
fichier=$(realpath "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dependances été.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/resultats.sh"

mkdir -p "$tmp/outils"
cat >"$tmp/outils/dpkg-shlibdeps" <<'FIN'
#!/bin/bash
# Wants the viewer given as -eFILE, and an empty debian/control beside it, as the real one does.
[ "$*" = "-O -e$FAUX_BINAIRE" ] || { echo "dpkg-shlibdeps: called with $*" >&2; exit 2; }
[ -f debian/control ] || { echo "dpkg-shlibdeps: no debian/control" >&2; exit 2; }
[ "${FAUX_ECHEC:-0}" = 1 ] && { echo "dpkg-shlibdeps: error: cannot find library" >&2; exit 255; }
echo "shlibs:Depends=$FAUX_DEPENDS"
FIN
chmod +x "$tmp/outils/dpkg-shlibdeps"
binaire="$tmp/la visionneuse/objet3d"
printf 'set(OBJET3D_VISIONNEUSE "%s")\n' "$binaire" >"$tmp/binaires.cmake"
cat >"$tmp/cpack.cmake" <<FIN
include("$fichier")
message("depends=\${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message("shlibdeps=\${CPACK_DEBIAN_PACKAGE_SHLIBDEPS}")
FIN

c="libc6 (>= 2.34), libgcc-s1 (>= 3.0)"
s="libstdc++6 (>= 4.1.1)"
alt="libsdl1.2debian (>= 1.2.60) | libsdl1.2-compat-shim | libsdl1.2debian"
# name | generator | computed by dpkg-shlibdeps ("!": it fails) | expected Depends ("!": an error)
cas=(
  "Debian 12: the classic bound gets the compatibility library first, under both names|DEB|$c, libsdl1.2debian (>= 1.2.15), $s|$c, $alt (>= 1.2.15), $s"
  "a Debian revision in the bound|DEB|libsdl1.2debian (>= 1.2.15-5)|$alt (>= 1.2.15-5)"
  "no bound at all|DEB|$c, libsdl1.2debian|$c, $alt"
  "a bound only the compatibility library meets is kept|DEB|$c, libsdl1.2debian (>= 1.2.68), $s|$c, libsdl1.2debian (>= 1.2.68), $s"
  "the compatibility library's first version is kept|DEB|libsdl1.2debian (>= 1.2.60)|libsdl1.2debian (>= 1.2.60)"
  "a name that only looks like SDL's is kept|DEB|$c, libsdl1.2debian-extra (>= 1.0)|$c, libsdl1.2debian-extra (>= 1.0)"
  "dpkg-shlibdeps failing stops the package|DEB|!|!"
  "another generator is left alone|ZIP|$c, libsdl1.2debian (>= 1.2.15)|"
)

for ligne in "${cas[@]}"; do
  IFS='|' read -r nom generateur calcule attendu <<<"$ligne"
  sortie=$(cd "$tmp" && env PATH="$tmp/outils:$PATH" FAUX_BINAIRE="$binaire" \
    FAUX_DEPENDS="$calcule" FAUX_ECHEC="$([ "$calcule" = '!' ] && echo 1 || echo 0)" \
    cmake -DCPACK_GENERATOR="$generateur" -DCPACK_PACKAGE_DIRECTORY="$tmp/paquet" \
    -DCPACK_OBJET3D_BINAIRES="$tmp/binaires.cmake" -DCPACK_DEBIAN_PACKAGE_SHLIBDEPS=ON \
    -P "$tmp/cpack.cmake" 2>&1)
  statut=$?
  depends=$(sed -n 's/^depends=//p' <<<"$sortie")
  shlibdeps=$(sed -n 's/^shlibdeps=//p' <<<"$sortie")
  message=""
  if [ "$attendu" = '!' ]; then
    [ "$statut" -ne 0 ] && grep -q 'dpkg-shlibdeps found no dependencies' <<<"$sortie" ||
      message="status $statut, expected an error naming dpkg-shlibdeps: $sortie"
  elif [ "$statut" -ne 0 ]; then
    message="status $statut: $sortie"
  elif [ "$depends" != "$attendu" ]; then
    message="Depends: '$depends', expected '$attendu'"
  elif [ "$generateur" = DEB ] && [ "$shlibdeps" != OFF ]; then
    message="cpack's own dpkg-shlibdeps run left on: its line would be added to this one"
  elif [ "$generateur" != DEB ] && [ "$shlibdeps" != ON ]; then
    message="CPACK_DEBIAN_PACKAGE_SHLIBDEPS changed for $generateur"
  fi
  resultat "$nom" "$([ -z "$message" ]; echo $?)" "$message"
done
bilan dependances
