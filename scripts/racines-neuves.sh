#!/usr/bin/env bash
# The two commands and the package, tried as a new user would on fresh Debian 12 and 13 roots
# (mmdebstrap minbase plus git and make), all of them bootstrapped anew at every run. As root:
#
#   bash scripts/racines-neuves.sh
#
# Build roots: the repository's committed HEAD is cloned into "/root/Mes projets/été/objet3d"
# (a path with a space and an accent), `SDL_VIDEODRIVER=dummy make run` must have the viewer
# still running a few seconds after it starts, without any test tooling installed, and then
# `make test CMAKE_FLAGS=-DOBJET3D_WERROR=ON` must pass.
#   bookworm, trixie    make run, make test, the benchmarks built, make deb, and everything
#                       built with the release's clang
#   bookworm-classique  the classic libsdl1.2-dev installed first: still installed and used after
#                       make test
# Package roots, without build tools: `apt-get install ./objet3d_*.deb` (the one built on
# bookworm), `objet3d` from another folder, the menu entry, then a purge that leaves no file.
#   paquet-bookworm         SDL comes with the package (the classic runtime)
#   paquet-bookworm-compat  the compatibility library's runtime installed first, and kept
#   paquet-trixie           trixie's SDL, then trixie's own package in the same root
#
# Everything lives under build-racines/ (OBJET3D_RACINES); every mount made there is undone on
# every way out. The releases run side by side; each step prints what it took.
set -uo pipefail
cd "$(dirname "$0")/.."
depot=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "racines-neuves.sh: needs root (mmdebstrap, mount, chroot)" >&2
  exit 1
fi
bash scripts/install-deps.sh racines || exit 1

dossier=$(realpath -m "${OBJET3D_RACINES:-$depot/build-racines}")
miroir=${OBJET3D_MIROIR:-http://deb.debian.org/debian}
coeurs=$(nproc 2>/dev/null || echo 2)
jobs=${OBJET3D_RACINES_JOBS:-$((coeurs < 4 ? coeurs : 4))}
projet="/root/Mes projets/été/objet3d"
montages=$dossier/montages.txt
debut_total=$SECONDS

# --- mounts and the processes inside the roots --------------------------------------------
# The roots' processes are all ours: they were started in them by this script.
tue_dans_racines() {
  local p racine
  for p in /proc/[0-9]*; do
    racine=$(readlink "$p/root" 2>/dev/null) || continue
    case $racine in "$dossier"/*) kill -9 "${p#/proc/}" 2>/dev/null ;; esac
  done
}

demonte_tout() {
  [ -f "$montages" ] || return 0
  tue_dans_racines
  sleep 0.5
  local point
  tac "$montages" | while IFS= read -r point; do
    mountpoint -q "$point" 2>/dev/null || continue
    umount "$point" 2>/dev/null || umount -l "$point"
  done
  rm -f "$montages"
}

# True while anything is mounted below the folder: nothing is deleted there then.
monte_dessous() {
  local m
  while read -r _ m _; do
    m=$(printf '%b' "$m")
    case $m in "$dossier"/*) return 0 ;; esac
  done </proc/self/mounts
  return 1
}

# Every process started under PID, the deepest first.
descendants() { # PID
  local enfant
  for enfant in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$enfant"
    echo "$enfant"
  done
}

# What is still mounted below the folder (mmdebstrap's own mounts of a bootstrap cut short
# too), the deepest first.
demonte_reste() {
  local m
  while read -r _ m _; do
    m=$(printf '%b' "$m")
    case $m in "$dossier"/*) echo "$m" ;; esac
  done </proc/self/mounts | sort -r | while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}

fin() {
  local statut=$?
  trap - EXIT INT TERM
  # A run cut short: the roots' steps are asked to stop (mmdebstrap then undoes its own
  # mounts), given a little time, then ended.
  local restants=() p i
  for p in $(jobs -p); do
    restants+=($(descendants "$p") "$p")
  done
  if [ ${#restants[@]} -ne 0 ]; then
    kill -TERM "${restants[@]}" 2>/dev/null
    for i in $(seq 60); do
      kill -0 "${restants[@]}" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL "${restants[@]}" 2>/dev/null
  fi
  demonte_tout
  demonte_reste
  if monte_dessous; then
    echo "racines-neuves.sh: a mount is still there under $dossier" >&2
    statut=1
  fi
  exit "$statut"
}
trap fin EXIT
trap 'exit 130' INT TERM

monte() { # ROOT
  local r=$1 m
  for m in proc sys dev dev/pts dev/shm; do
    mkdir -p "$r/$m"
    echo "$r/$m" >>"$montages"
    mount --bind "/$m" "$r/$m" || return 1
  done
  cp -L /etc/resolv.conf "$r/etc/resolv.conf"
}

demonte() { # ROOT
  local r=$1 m p racine
  for p in /proc/[0-9]*; do
    racine=$(readlink "$p/root" 2>/dev/null) || continue
    [ "$racine" = "$r" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  sleep 0.2
  for m in dev/shm dev/pts dev sys proc; do
    mountpoint -q "$r/$m" && { umount "$r/$m" 2>/dev/null || umount -l "$r/$m"; }
  done
  return 0
}

# --- steps --------------------------------------------------------------------------------
# Each root logs to its own journal and prints one line per step with its time.
etape() { # NAME COMMAND...
  local nom=$1 debut=$SECONDS
  shift
  echo "== $nom" >>"$journal"
  if "$@" >>"$journal" 2>&1; then
    echo "[$racine] $nom: $((SECONDS - debut)) s"
  else
    echo "[$racine] $nom: FAILED after $((SECONDS - debut)) s; the end of $journal:"
    tail -n 25 "$journal" | sed "s/^/[$racine]   /"
    return 1
  fi
}

dans() { # COMMAND (a bash line run as root in the root, with a clean environment)
  chroot "$chemin" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "$1"
}

amorce() { # SUITE PACKAGES
  mmdebstrap --quiet --variant=minbase --include="$2" "$1" "$chemin" "$miroir" && monte "$chemin"
}

# Runs COMMAND in the background and waits for the program EXE (a path inside the root) to be
# running; it must still be running a few seconds later. Then it is stopped.
tourne_encore() { # EXE COMMAND
  local exe=$chemin$1 p pid="" lance i
  dans "$2" &
  lance=$!
  for i in $(seq 1800); do
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] && pid=${p#/proc/} && break 2
    done
    if ! kill -0 "$lance" 2>/dev/null; then
      echo "ended before $1 started"
      wait "$lance"
      return 1
    fi
    sleep 0.5
  done
  [ -n "$pid" ] || { echo "$1 did not start in 15 minutes"; return 1; }
  echo "$1 started as process $pid"
  sleep 4
  if ! kill -0 "$pid" 2>/dev/null || [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$exe" ]; then
    echo "$1 ended within 4 seconds"
    wait "$lance"
    return 1
  fi
  echo "$1 still running after 4 s"
  kill "$pid"
  wait "$lance" 2>/dev/null
  return 0
}

paquets_installes() {
  dans "dpkg-query -W -f='\${Package}\n' | sort"
}

# What make run installed: apt's own summary, and none of the tests' or checks' packages.
rien_des_tests() { # LIST_BEFORE
  local apres nouveaux outillage
  apres=$(paquets_installes)
  nouveaux=$(comm -13 "$1" <(echo "$apres"))
  echo "make run installed $(echo "$nouveaux" | grep -c .) packages:" $nouveaux
  # The journal is this step's output too: read through a pipe, which grep accepts.
  cat "$journal" | grep -E 'newly installed|^Need to get|additional disk space' | tail -n 3
  outillage=$(echo "$nouveaux" | grep -E '^(libgtest-dev|libgmock-dev|googletest|libbenchmark-dev|xvfb|xdotool|x11-apps|imagemagick.*|openbox|desktop-file-utils|valgrind|clang.*|libclang-rt.*|mmdebstrap)$')
  if [ -n "$outillage" ]; then
    echo "test tooling installed by make run:" $outillage
    return 1
  fi
}

sdl_classique_garde() {
  dans "dpkg-query -W -f='\${Package} \${Version} \${Status}\n' libsdl1.2-dev libsdl1.2debian" &&
    dans "dpkg-query -W -f='\${Version}' libsdl1.2-dev | grep -q '^1\.2\.15'" &&
    dans "dpkg-query -W -f='\${Status}' libsdl1.2-dev | grep -q 'install ok installed'" &&
    dans "test \"\$(pkg-config --modversion sdl)\" = 1.2.15" &&
    dans "cd '$projet' && lib=\$(ldd build/objet3d | awk '/libSDL-1.2/ {print \$3}') &&
          echo \"viewer linked to \$lib\" && dpkg -S \"\$(readlink -f \"\$lib\")\" | grep -q '^libsdl1.2debian:'"
}

racine_construction() { # NAME SUITE [classique]
  racine=$1
  chemin=$dossier/$1
  journal=$dossier/$1.txt
  local suite=$2 classique=${3:-} avant=$dossier/$1.avant
  : >"$journal"
  etape "bootstrap $suite (minbase, git, make)" amorce "$suite" git,make || return 1
  etape "repository cloned into $projet" eval \
    'git clone -q --bare "$depot" "$chemin/tmp/depot.git" &&
     dans "mkdir -p \"${projet%/*}\" && git clone -q /tmp/depot.git \"$projet\""' || return 1
  if [ -n "$classique" ]; then
    etape "classic libsdl1.2-dev installed" dans \
      "apt-get update -q && apt-get install -y -q --no-install-recommends libsdl1.2-dev" ||
      return 1
  fi
  paquets_installes >"$avant"
  etape "make run (the viewer running 4 s later)" tourne_encore "$projet/build/objet3d" \
    "cd '$projet' && SDL_VIDEODRIVER=dummy make run JOBS=$jobs" || return 1
  etape "make run installed no test tooling" rien_des_tests "$avant" || return 1
  etape "make test" dans "cd '$projet' && make test JOBS=$jobs CMAKE_FLAGS=-DOBJET3D_WERROR=ON" ||
    return 1
  grep -E 'tests passed|tests failed' "$journal" | tail -n 1 | sed "s/^/[$racine]   /"
  if [ -n "$classique" ]; then
    etape "classic SDL 1.2.15 still installed and used" sdl_classique_garde || return 1
    return 0
  fi
  etape "benchmarks built" dans "cd '$projet' && bash scripts/install-deps.sh bench &&
    cmake -S . -B build -DOBJET3D_BENCH=ON -DOBJET3D_WERROR=ON &&
    cmake --build build -j $jobs --target objet3d_bench" || return 1
  etape "make deb" dans "cd '$projet' && make deb JOBS=$jobs" || return 1
  mkdir -p "$dossier/paquets/$suite"
  cp "$chemin$projet"/build-deb/objet3d_*.deb "$dossier/paquets/$suite/"
  dpkg-deb -f "$dossier/paquets/$suite"/objet3d_*.deb Depends | sed "s/^/[$racine]   Depends: /"
  etape "everything built with clang, warnings as errors" dans "cd '$projet' &&
    bash scripts/install-deps.sh fiabilite && clang++ --version | head -n1 &&
    CXX=clang++ cmake -S . -B build-clang -DOBJET3D_WERROR=ON &&
    cmake --build build-clang -j $jobs" || return 1
}

attend_paquet() { # SUITE
  local i
  for i in $(seq 3600); do
    ls "$dossier/paquets/$1"/objet3d_*.deb >/dev/null 2>&1 && return 0
    [ -e "$dossier/paquets/$1.echec" ] && { echo "no package was built on $1"; return 1; }
    sleep 1
  done
  return 1
}

installe_paquet() { # SUITE_OF_THE_PACKAGE
  rm -f "$chemin"/tmp/objet3d_*.deb
  cp "$dossier/paquets/$1"/objet3d_*.deb "$chemin/tmp/"
  dans "apt-get update -q && cd /tmp && apt-get install -y -q ./objet3d_*.deb" || return 1
  dans "for p in g++ gcc cmake make pkg-config libsdl1.2-dev libsdl1.2-compat-dev; do
          if dpkg-query -W -f='\${Status}' \$p 2>/dev/null | grep -q 'install ok installed'; then
            echo \"\$p came with the package\"; exit 1
          fi
        done
        dpkg -S \"\$(readlink -f /usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0)\""
}

menu_et_fichiers() {
  dans "test -f /usr/share/applications/objet3d.desktop &&
        grep -qx 'Name=Objet 3D' /usr/share/applications/objet3d.desktop &&
        test -f /usr/share/icons/hicolor/scalable/apps/objet3d.svg && command -v objet3d"
}

purge_propre() {
  dans "dpkg-query -L objet3d >/tmp/fichiers.txt && apt-get purge -y -q objet3d &&
        reste=\$(while read -r f; do
          if [ -e \"\$f\" ] && { [ ! -d \"\$f\" ] || [ -z \"\$(dpkg-query -S \"\$f\" 2>/dev/null)\" ]; }; then
            echo \"\$f\"
          fi
        done </tmp/fichiers.txt) &&
        if [ -n \"\$reste\" ]; then echo \"left behind:\" \$reste; exit 1; fi"
}

essai_paquet() { # SUITE_OF_THE_PACKAGE
  etape "apt-get install ./objet3d_*.deb built on $1" installe_paquet "$1" || return 1
  etape "objet3d run from /tmp (still running 4 s later)" tourne_encore \
    /usr/libexec/objet3d/objet3d "cd /tmp && SDL_VIDEODRIVER=dummy objet3d" || return 1
  etape "desktop entry and icon in place" menu_et_fichiers || return 1
  etape "purged, none of its files left" purge_propre
}

racine_paquet() { # NAME SUITE PACKAGES_FIRST [SUITE_OF_A_SECOND_PACKAGE]
  racine=$1
  chemin=$dossier/$1
  journal=$dossier/$1.txt
  local suite=$2 avec=$3 second=${4:-}
  : >"$journal"
  etape "bootstrap $suite (minbase${avec:+, $avec})" amorce "$suite" "${avec:-apt}" || return 1
  etape "package built on bookworm ready" attend_paquet bookworm || return 1
  essai_paquet bookworm || return 1
  if [ -n "$avec" ]; then
    etape "$avec kept, the classic runtime not installed" dans \
      "dpkg-query -W -f='\${Status}' $avec | grep -q 'install ok installed' &&
       ! dpkg-query -W -f='\${Status}' libsdl1.2debian 2>/dev/null | grep -q 'install ok installed'" ||
      return 1
  fi
  if [ -n "$second" ]; then
    etape "package built on $second ready" attend_paquet "$second" || return 1
    essai_paquet "$second" || return 1
  fi
}

# --- the run ------------------------------------------------------------------------------
if monte_dessous; then
  demonte_tout
  demonte_reste
  monte_dessous && { echo "racines-neuves.sh: mounts left under $dossier" >&2; exit 1; }
fi
mkdir -p "$dossier"
for r in bookworm bookworm-classique trixie paquet-bookworm paquet-bookworm-compat \
  paquet-trixie paquets; do
  rm -rf --one-file-system "${dossier:?}/$r" "$dossier/$r.txt" "$dossier/$r.avant"
done
: >"$montages"
echo "fresh roots in $dossier, $jobs jobs each; the journals are $dossier/*.txt"

declare -A pids
lance() { # NAME FUNCTION ARGS...
  local nom=$1
  shift
  (
    "$@"
    statut=$?
    [ $statut -ne 0 ] && case $nom in bookworm | trixie) touch "$dossier/paquets/$nom.echec" ;; esac
    demonte "$dossier/$nom"
    exit $statut
  ) &
  pids[$nom]=$!
}
mkdir -p "$dossier/paquets"
lance bookworm racine_construction bookworm bookworm
lance trixie racine_construction trixie trixie
lance bookworm-classique racine_construction bookworm-classique bookworm classique
lance paquet-bookworm racine_paquet paquet-bookworm bookworm ""
lance paquet-bookworm-compat racine_paquet paquet-bookworm-compat bookworm libsdl1.2-compat-shim
lance paquet-trixie racine_paquet paquet-trixie trixie "" trixie

echecs=()
for nom in bookworm trixie bookworm-classique paquet-bookworm paquet-bookworm-compat paquet-trixie; do
  wait "${pids[$nom]}" || echecs+=("$nom")
done
echo "fresh roots: $((SECONDS - debut_total)) s in all"
if [ ${#echecs[@]} -ne 0 ]; then
  echo "fresh roots: failed: ${echecs[*]}" >&2
  exit 1
fi
echo "fresh roots: all passed"
