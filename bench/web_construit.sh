# Sourced by the web benchmarks: makes the web build in the folder $1 when $1/$2 is missing,
# building target $4 or everything, and says it cannot when Emscripten is not installed.
#   web_construit DOSSIER FICHIER NOM [CIBLE]    returns 1 (after one line) without Emscripten
web_construit() {
  local dossier=$1 fichier=$2 nom=$3 cible=${4:-}
  [ -f "$dossier/$fichier" ] && return 0
  if ! command -v emcmake >/dev/null; then
    echo "$nom: no $dossier and no Emscripten, no figures (make web builds it)" >&2
    return 1
  fi
  # Emscripten's tools run on node, and need Debian's acorn, which another node does not look for.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S . -B "$dossier" >/dev/null
  cmake --build "$dossier" -j "${JOBS:-2}" ${cible:+--target "$cible"} >/dev/null
}
