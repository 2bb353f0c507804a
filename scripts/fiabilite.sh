#!/usr/bin/env bash
# The reliability runs, each in a build folder of its own:
#   1. build-asan: the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
#      halting on the first report;
#   2. build-valgrind: the built viewer under valgrind memcheck, driven by real key presses;
#   3. build-fuzz: the point-file reader under libFuzzer for OBJET3D_FUZZ_SECONDES (60) seconds,
#      then the converter's reading step as long.
# All three run even when one fails; the script fails when any of them does.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh visionneuse tests fiabilite outils || exit 1
coeurs=$(nproc 2>/dev/null || echo 2)
fuzz_secondes=${OBJET3D_FUZZ_SECONDES:-60}
debut_total=$SECONDS
echecs=()
bilan=()

etape() {
  local nom=$1
  shift
  local debut=$SECONDS
  echo "=== $nom"
  if "$@"; then
    bilan+=("$nom: passed in $((SECONDS - debut)) s")
  else
    bilan+=("$nom: FAILED after $((SECONDS - debut)) s")
    echecs+=("$nom")
  fi
}

sanitizers() {
  # float-cast-overflow and float-divide-by-zero are not in GCC's -fsanitize=undefined: a point
  # pushed past the floats must never reach an int conversion.
  local drapeaux="-fsanitize=float-cast-overflow,float-divide-by-zero"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBJET3D_SANITIZE=ON \
    -DOBJET3D_WERROR=ON -DOBJET3D_BENCH=OFF -DCMAKE_CXX_FLAGS="$drapeaux" >/dev/null || return 1
  cmake --build build-asan -j "$coeurs" || return 1
  local options=halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ASAN_OPTIONS=$options ctest --test-dir build-asan --output-on-failure -j "$coeurs" \
    -LE '^e2e$' || return 1
  grep -h '^soak:' build-asan/Testing/Temporary/LastTest.log | sed 's/^/sanitizers: /'
  # The end-to-end scenarios run the viewer on a real X server. SDL unloads the X and OpenGL
  # libraries it opened before LeakSanitizer looks, so the blocks Mesa and D-Bus leave behind
  # cannot be told from ours there: the viewer's leaks under X are memcheck's to judge (step 2),
  # and every memory error still halts these runs.
  ASAN_OPTIONS=$options:detect_leaks=0 ctest --test-dir build-asan --output-on-failure \
    -j "$coeurs" -L '^e2e$' || return 1
}

# The clang that links a libFuzzer target: the unversioned one where it is installed, else the
# newest versioned one (clang 14 to 19 build it).
clang_fuzz() {
  local essai=build-fuzz/essai-clang candidat
  mkdir -p build-fuzz
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' \
    >"$essai.cpp"
  for candidat in clang++ $(compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -rn); do
    if command -v "$candidat" >/dev/null &&
      "$candidat" -fsanitize=fuzzer,address,undefined "$essai.cpp" -o "$essai" 2>/dev/null; then
      echo "$candidat"
      return 0
    fi
  done
  echo "fuzz: no clang++ here links -fsanitize=fuzzer (scripts/install-deps.sh fiabilite)" >&2
  return 1
}

memcheck() {
  bash scripts/valgrind.sh build-valgrind
}

# One libFuzzer target for $fuzz_secondes seconds: fuzz_run NAME DICTIONARY CORPUS... What the run
# adds goes to a corpus of its own; the committed ones are only read.
fuzz_run() {
  local cible=$1 dictionnaire=$2
  shift 2
  mkdir -p "build-fuzz/corpus-$cible" "build-fuzz/trouvailles-$cible"
  if ! "build-fuzz/tests/fuzz/$cible" -max_total_time="$fuzz_secondes" \
    -max_len=16384 -timeout=10 ${dictionnaire:+-dict="$dictionnaire"} -print_final_stats=1 \
    -artifact_prefix="build-fuzz/trouvailles-$cible/" "build-fuzz/corpus-$cible" "$@" \
    2>"build-fuzz/$cible.txt"; then
    tail -n 60 "build-fuzz/$cible.txt"
    echo "fuzz: the input that failed is in build-fuzz/trouvailles-$cible/; once the fault is" \
      "fixed, commit it into tests/fuzz/corpus/ (the car reader) or tests/fuzz/plantages_objet/" \
      "(the converter, whose tests replay it) so that it stays a regression case" >&2
    return 1
  fi
  grep -E '^(fuzz_lire_objet: formats|Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' \
    "build-fuzz/$cible.txt" | sed "s/^/fuzz: $cible: /"
  grep -E '^#[0-9]+\s+DONE' "build-fuzz/$cible.txt" | sed "s/^/fuzz: $cible: /"
}

# Real files of every mesh format the converter reads, from Debian's assimp-testmodels when it is
# installed (the seed corpus has sound files of every format without it), each as the converter's
# fuzz target takes it: its extension on the first line, then its bytes.
corpus_reel_objet() {
  local dossier=build-fuzz/reel-fuzz_lire_objet fichier extension
  rm -rf "$dossier"
  mkdir -p "$dossier"
  [ -d /usr/share/assimp/models ] || return 0
  find /usr/share/assimp/models -type f -size -16k \( -iname '*.ply' -o -iname '*.obj' \
    -o -iname '*.off' -o -iname '*.stl' -o -iname '*.gltf' -o -iname '*.glb' \) -print0 |
    while IFS= read -r -d '' fichier; do
      extension=${fichier##*.}
      { printf '%s\n' "${extension,,}"; cat "$fichier"; } \
        >"$dossier/$(printf '%s' "$fichier" | md5sum | cut -c1-16)"
    done
}

fuzz() {
  local clang
  clang=$(clang_fuzz) || return 1
  echo "fuzz: $clang, $("$clang" --version | head -n1)"
  CXX=$clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOBJET3D_FUZZ=ON \
    -DOBJET3D_TESTS=OFF -DOBJET3D_BENCH=OFF -DOBJET3D_WERROR=ON >/dev/null || return 1
  cmake --build build-fuzz -j "$coeurs" --target fuzz_lire_points fuzz_lire_objet || return 1
  local echec=0
  fuzz_run fuzz_lire_points tests/fuzz/nombres.dict tests/fuzz/corpus || echec=1
  corpus_reel_objet
  fuzz_run fuzz_lire_objet "" tests/fuzz/corpus_objet tests/fuzz/plantages_objet \
    build-fuzz/reel-fuzz_lire_objet || echec=1
  return $echec
}

etape "sanitizers (build-asan, whole suite)" sanitizers
etape "memcheck (build-valgrind, the viewer under Xvfb)" memcheck
etape "fuzzing (build-fuzz, 2 x ${fuzz_secondes} s)" fuzz

echo "=== reliability: $((SECONDS - debut_total)) s in all"
printf '  %s\n' "${bilan[@]}"
if [ ${#echecs[@]} -ne 0 ]; then
  echo "reliability: failed: ${echecs[*]}" >&2
  exit 1
fi
