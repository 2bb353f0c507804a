#!/usr/bin/env bash
# The README's two commands and the package, tried as a new user would on fresh Debian 12 and 13
# roots, all of them bootstrapped anew at every run. As root:
#
#   bash scripts/racines-neuves.sh
#
# Build roots: mmdebstrap minbase with git and sudo alone (no make, no compiler), and a user
# who may use sudo. As that user, the repository's committed HEAD is cloned into
# "~/Mes projets/été/objet3d" (a path with a space and an accent), and the two lines of the
# README's first sh block ("Start it") are run there as written: the first, with SDL_VIDEODRIVER=dummy, must
# have the viewer still running a few seconds after it starts, without any test tooling
# installed (the packages, the megabytes and the time to the viewer's first frame are printed);
# `sudo make install` follows, then the second line with CMAKE_FLAGS=-DOBJET3D_WERROR=ON, and
# every file of the clone must still be the user's; then `sudo make uninstall` must leave
# nothing.
#   bookworm, trixie    the above, the benchmarks built, make deb (on trixie with the release's
#                       umask 0002 and no locale), everything built with the release's clang, and
#                       a clean git status after the tests and at the end
#   bookworm-classique  the classic libsdl1.2-dev installed first: still installed and used after
#                       the tests, which run with TERM unset
# Package roots, without build tools: `apt-get install ./objet3d_*.deb` (the one built on
# bookworm), which SDL it brought, `objet3d` from another folder, the menu entry, then a purge
# that leaves no file.
#   paquet-bookworm            the compatibility library comes with the package
#   paquet-bookworm-classique  the classic runtime installed first: the package installs, and
#                              the classic one is kept and used
#   paquet-trixie              trixie's SDL (the compatibility library), then trixie's own
#                              package in the same root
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
# The Debian archive this machine's apt uses (OBJET3D_MIROIR overrides it).
source scripts/miroir.sh
source scripts/processus-racines.sh
miroir=$(miroir_debian) || exit 1
coeurs=$(nproc 2>/dev/null || echo 2)
machine="$(uname -m) $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1) x$coeurs"
jobs=${OBJET3D_RACINES_JOBS:-$((coeurs < 4 ? coeurs : 4))}
utilisateur=utilisateur
projet="/home/$utilisateur/Mes projets/été/objet3d"
montages=$dossier/montages.txt
debut_total=$SECONDS

# --- mounts and the processes inside the roots --------------------------------------------
demonte_tout() {
  [ -f "$montages" ] || return 0
  tue_sous "$dossier"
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
  local restants=() p
  for p in $(jobs -p); do
    restants+=($(descendants "$p") "$p")
  done
  arreter ${restants[@]+"${restants[@]}"}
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

# The same, as the root's own user, as a login would set it up.
chez_lui() { # COMMAND
  chroot "$chemin" /usr/sbin/runuser -u "$utilisateur" -- /usr/bin/env -i \
    HOME="/home/$utilisateur" USER="$utilisateur" LOGNAME="$utilisateur" LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/bin:/usr/bin:/bin bash -c "$1"
}

amorce() { # SUITE PACKAGES
  mmdebstrap --quiet --variant=minbase --include="$2" "$1" "$chemin" "$miroir" && monte "$chemin"
}

# Runs COMMAND in the background (through RUNNER: dans or chez_lui) and waits for the program
# EXE (a path inside the root) to be running; it must still be running a few seconds later.
# Then it is stopped. Prints how long after COMMAND started the program was running, and when
# it first showed a frame: the viewer's main loop shows a frame, then sleeps 40 ms, and it
# sleeps nowhere before, so its main thread first seen blocked in a sleep (nanosleep or
# clock_nanosleep, read from /proc/PID/syscall) has shown its first frame.
tourne_encore() { # EXE RUNNER COMMAND
  local exe=$chemin$1 p pid="" lance i debut=$EPOCHREALTIME appel parti
  "$2" "$3" &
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
  parti=$EPOCHREALTIME
  echo "$1 started as process $pid, $(ecoule "$debut") s after the command"
  for i in $(seq 1500); do
    read -r appel _ <"/proc/$pid/syscall" 2>/dev/null || break
    if [ "$appel" = 35 ] || [ "$appel" = 230 ]; then
      echo "first frame shown $(ecoule "$debut") s after the command" \
        "($(ecoule "$parti" 2) s after the viewer started)"
      break
    fi
    sleep 0.02
  done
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

ecoule() { # START (an EPOCHREALTIME) [DECIMALS]
  awk -v a="$1" -v b="$EPOCHREALTIME" -v d="${2:-1}" 'BEGIN { printf "%.*f", d, b - a }'
}

# One line per installed package: its name and its installed size in KiB.
paquets_installes() {
  dans "dpkg-query -W -f='\${Package} \${Installed-Size}\n' | sort"
}

# What the README's first line installed, and none of the tests' or checks' packages.
rien_des_tests() { # LIST_BEFORE
  local apres nouveaux outillage
  apres=$(paquets_installes)
  nouveaux=$(comm -13 "$1" <(echo "$apres"))
  echo "figure: $(date -u +%F), $suite, $machine: $premiere installed" \
    "$(echo "$nouveaux" | grep -c .) packages," \
    "$(echo "$nouveaux" | awk '{ k += $2 } END { printf "%.0f", k / 1024 }') MB:" \
    $(echo "$nouveaux" | cut -d' ' -f1)
  nouveaux=$(echo "$nouveaux" | cut -d' ' -f1)
  outillage=$(echo "$nouveaux" | grep -E '^(libgtest-dev|libgmock-dev|googletest|libbenchmark-dev|xvfb|xdotool|x11-apps|imagemagick.*|openbox|desktop-file-utils|valgrind|clang.*|libclang-rt.*|mmdebstrap)$')
  if [ -n "$outillage" ]; then
    echo "test tooling installed by $premiere:" $outillage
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

# The README's two commands: the lines of its first sh block, comments left out.
lignes_du_readme() { # README
  awk '/^```sh/ { bloc = 1; next }
       bloc && /^```/ { exit }
       bloc { sub(/[[:space:]]*#.*/, ""); if (NF) print }' "$1"
}

nu() {
  local outil
  for outil in make cmake cc c++ gcc g++; do
    if dans "command -v $outil" >/dev/null; then
      echo "$outil is already there"
      return 1
    fi
  done
  echo "no make, cmake or compiler"
}

utilisateur_avec_sudo() {
  echo "127.0.1.1 $(hostname)" >>"$chemin/etc/hosts"
  dans "useradd -m -s /bin/bash $utilisateur &&
        echo '$utilisateur ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/$utilisateur &&
        chmod 0440 /etc/sudoers.d/$utilisateur" &&
    chez_lui "sudo -n true && id"
}

clone() {
  git clone -q --bare "$depot" "$chemin/tmp/depot.git" &&
    dans "chown -R $utilisateur: /tmp/depot.git" &&
    chez_lui "mkdir -p \"${projet%/*}\" && git clone -q /tmp/depot.git \"$projet\"" &&
    local l=() &&
    mapfile -t l < <(lignes_du_readme "$chemin$projet/README.md") &&
    if [ ${#l[@]} -ne 2 ]; then
      echo "the README's first sh block holds ${#l[@]} lines, not 2:" ${l[@]+"${l[@]}"}
      return 1
    fi || return 1
  printf 'README line: %s\n' "${l[@]}"
}

# Nothing that the commands made or left shows in the clone's git status.
statut_propre() {
  local reste
  reste=$(chez_lui "cd '$projet' && git status --porcelain") || return 1
  if [ -n "$reste" ]; then
    echo "git status after the commands:"
    echo "$reste"
    return 1
  fi
  echo "git status is clean"
}

# Every file of the clone is still its owner's (none made by a command run through sudo).
tout_a_lui() {
  local autres
  autres=$(dans "find '$projet' ! -user $utilisateur" | head -n 20)
  if [ -n "$autres" ]; then
    echo "not $utilisateur's:"
    echo "$autres"
    return 1
  fi
  echo "every file of the clone is $utilisateur's"
}

# sudo make uninstall leaves none of the files that sudo make install recorded, none of the
# folders it made but those that others have put files in since (the desktop database's
# cache, say), and the folders that were there before.
desinstalle_propre() {
  dans "cp /usr/local/libexec/objet3d/installation.txt /tmp/installation.txt" &&
    chez_lui "cd '$projet' && sudo make uninstall" &&
    dans "reste=\$(while read -r nature chemin; do
            [ \$nature = fichier ] && chemin=\${chemin#* }
            if [ \$nature = fichier ] && [ -e \"\$chemin\" ]; then
              echo \"\$chemin\"
            elif [ \$nature = dossier ] && [ -d \"\$chemin\" ]; then
              if [ -z \"\$(find \"\$chemin\" ! -type d)\" ]; then
                echo \"\$chemin/\"
              else
                echo \"kept \$chemin/, which holds\" \$(find \"\$chemin\" ! -type d) >&2
              fi
            fi
          done </tmp/installation.txt)
          if [ -n \"\$reste\" ]; then echo 'left behind:' \$reste; exit 1; fi
          test -d /usr/local/bin && test -d /usr/local/share"
}

# make install PREFIX=~/.local, where PREFIX/share/objet3d is the user's data folder: the user
# converts two cars (bunny.obj, from glmark2-data, which `make test` installed), removes one,
# which brings the installed car back (on screen, the viewer still running), then make
# uninstall: the user's other car survives, and nothing of the install is left.
prefixe_utilisateur() {
  chez_lui "cd '$projet' && set -e
    avant=\$(find ~/.local 2>/dev/null | sort)
    make install PREFIX=\$HOME/.local >/tmp/prefixe.txt
    test ! -e ~/.local/share/objet3d || { echo 'make install wrote into ~/.local/share/objet3d:'; ls -A ~/.local/share/objet3d; exit 1; }
    lapin=/usr/share/glmark2/models/bunny.obj
    ~/.local/bin/objet3d-convertir \$lapin && ~/.local/bin/objet3d-convertir --modele 2 \$lapin
    cp ~/.local/share/objet3d/voiture2.txt /tmp/voiture2.txt
    rm ~/.local/share/objet3d/voiture1.txt
    installee=\$HOME/.local/libexec/objet3d/voiture1.txt
    PATH=\$HOME/.local/bin:\$PATH objet3d --help | grep -qxF \"  \$installee\" ||
      { echo \"objet3d --help does not name \$installee\"; exit 1; }
    statut=0; cd /tmp && SDL_VIDEODRIVER=dummy timeout 3 ~/.local/bin/objet3d || statut=\$?
    [ \$statut = 124 ] || { echo \"the viewer ended with status \$statut before 3 s\"; exit 1; }
    cd '$projet' && make uninstall PREFIX=\$HOME/.local >>/tmp/prefixe.txt
    cmp ~/.local/share/objet3d/voiture2.txt /tmp/voiture2.txt
    apres=\$(find ~/.local | sort | grep -vxF -e ~/.local -e ~/.local/share \\
      -e ~/.local/share/objet3d -e ~/.local/share/objet3d/voiture2.txt || true)
    reste=\$(comm -13 <(echo \"\$avant\") <(echo \"\$apres\"))
    [ -z \"\$reste\" ] || { echo 'left by make install:' \$reste; exit 1; }
    echo \"the user's voiture2.txt survived make uninstall, nothing else of the install is left\""
}

racine_construction() { # NAME SUITE [classique]
  racine=$1
  chemin=$dossier/$1
  journal=$dossier/$1.txt
  local suite=$2 classique=${3:-} avant=$dossier/$1.avant lignes=()
  : >"$journal"
  etape "bootstrap $suite (minbase, git, sudo)" amorce "$suite" git,sudo || return 1
  etape "nothing to build with" nu || return 1
  etape "user $utilisateur, with sudo" utilisateur_avec_sudo || return 1
  etape "repository cloned into $projet by $utilisateur" clone || return 1
  mapfile -t lignes < <(lignes_du_readme "$chemin$projet/README.md")
  premiere=${lignes[0]}
  local seconde=${lignes[1]}
  if [ -n "$classique" ]; then
    etape "classic libsdl1.2-dev installed" dans \
      "apt-get update -q && apt-get install -y -q --no-install-recommends libsdl1.2-dev" ||
      return 1
  fi
  paquets_installes >"$avant"
  etape "$premiere (the viewer running 4 s later)" tourne_encore "$projet/build/objet3d" \
    chez_lui "cd '$projet' && SDL_VIDEODRIVER=dummy JOBS=$jobs $premiere" || return 1
  grep -E 'started as process|first frame shown' "$journal" | tail -n 2 | sed "s/^/[$racine]   /"
  etape "$premiere installed no test tooling" rien_des_tests "$avant" || return 1
  grep -F "$premiere installed" "$journal" | tail -n 1 | cut -c1-250 | sed "s/^/[$racine]   /"
  etape "sudo make install" chez_lui "cd '$projet' && sudo make install" || return 1
  etape "every file of the clone still $utilisateur's" tout_a_lui || return 1
  etape "installed objet3d run from /tmp (still running 4 s later)" tourne_encore \
    /usr/local/libexec/objet3d/objet3d chez_lui "cd /tmp && SDL_VIDEODRIVER=dummy objet3d" ||
    return 1
  # The classic root runs the tests with TERM unset, as cron, services and CI runners do.
  local sans_term=""
  [ -n "$classique" ] && sans_term="unset TERM && "
  etape "$seconde${classique:+ (TERM unset)}" chez_lui \
    "cd '$projet' && ${sans_term}JOBS=$jobs CMAKE_FLAGS=-DOBJET3D_WERROR=ON $seconde" || return 1
  grep -E 'tests passed|tests failed' "$journal" | tail -n 1 | sed "s/^/[$racine]   /"
  etape "git status clean after $seconde" statut_propre || return 1
  etape "every file of the clone still $utilisateur's" tout_a_lui || return 1
  etape "sudo make uninstall left nothing" desinstalle_propre || return 1
  if [ -n "$classique" ]; then
    etape "classic SDL 1.2.15 still installed and used" sdl_classique_garde || return 1
    return 0
  fi
  etape "make install PREFIX=~/.local, two cars converted, one removed, make uninstall" \
    prefixe_utilisateur || return 1
  etape "benchmarks built" chez_lui "cd '$projet' && bash scripts/install-deps.sh bench &&
    cmake -S . -B build -DOBJET3D_BENCH=ON -DOBJET3D_WERROR=ON &&
    cmake --build build -j $jobs --target objet3d_bench" || return 1
  # On Debian 13, as a user whose umask is the release's 0002 and whose session has no locale:
  # the packages (which paquet-trixie puts through lintian) must come out the same.
  local comme_debian_13=""
  [ "$suite" = trixie ] && comme_debian_13="umask 0002 && unset LANG && "
  etape "make deb${comme_debian_13:+ (umask 0002, no locale)}" chez_lui \
    "${comme_debian_13}cd '$projet' && make deb JOBS=$jobs" || return 1
  mkdir -p "$dossier/paquets/$suite"
  cp "$chemin$projet"/build-deb/objet3d-convertir_*.deb "$dossier/paquets/$suite/"
  cp "$chemin$projet"/build-deb/objet3d_*.deb "$dossier/paquets/$suite/"
  dpkg-deb -f "$dossier/paquets/$suite"/objet3d_*.deb Depends | sed "s/^/[$racine]   Depends: /"
  etape "everything built with clang, warnings as errors" chez_lui "cd '$projet' &&
    bash scripts/install-deps.sh fiabilite && clang++ --version | head -n1 &&
    CXX=clang++ cmake -S . -B build-clang -DOBJET3D_WERROR=ON &&
    cmake --build build-clang -j $jobs" || return 1
  etape "git status still clean" statut_propre || return 1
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
        done"
}

# The SDL 1.2 that the installed viewer loads comes from the source package SOURCE:
# sdl12-compat (the compatibility library) or libsdl1.2 (the classic one).
sdl_du_paquet() { # SOURCE
  dans "lib=\$(ldd /usr/libexec/objet3d/objet3d | awk '/libSDL-1.2/ {print \$3}') &&
        fichier=\$(readlink -f \"\$lib\") && paquet=\$(dpkg -S \"\$fichier\" | cut -d: -f1) &&
        source=\$(dpkg-query -W -f='\${source:Package}' \"\$paquet\") &&
        echo \"the viewer loads \$fichier, from \$paquet (source \$source); SDL packages:\" \
          \$(dpkg-query -W -f='\${db:Status-Abbrev} \${Package}\n' 'libsdl*' | awk '/^ii/ {print \$2}') &&
        test \"\$source\" = '$1'"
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
        if [ -n \"\$reste\" ]; then echo \"left behind:\" \$reste; exit 1; fi" &&
    # What it brought goes too, so that a second package tried in this root meets it as fresh,
    # and what that one brings is counted in full.
    dans "apt-get autoremove --purge -y -q"
}

# Both packages tried as a user would: the converter on a real mesh, the viewer showing it.
essai_utilisateur() { # SUITE_OF_THE_PACKAGES
  rm -rf "$chemin/tmp/essai" && mkdir -p "$chemin/tmp/essai" &&
    cp "$dossier/paquets/$1"/objet3d*_*.deb tests/paquet/essai-paquet.sh "$chemin/tmp/essai/" &&
    dans "bash /tmp/essai/essai-paquet.sh /tmp/essai"
}

essai_paquet() { # SUITE_OF_THE_PACKAGE SDL_SOURCE
  etape "apt-get install ./objet3d_*.deb built on $1" installe_paquet "$1" || return 1
  dpkg-deb -f "$dossier/paquets/$1"/objet3d_*.deb Depends | sed "s/^/[$racine]   Depends: /"
  etape "the viewer loads SDL from $2" sdl_du_paquet "$2" || return 1
  grep 'the viewer loads' "$journal" | tail -n 1 | sed "s/^/[$racine]   /"
  etape "objet3d run from /tmp (still running 4 s later)" tourne_encore \
    /usr/libexec/objet3d/objet3d dans "cd /tmp && SDL_VIDEODRIVER=dummy objet3d" || return 1
  etape "desktop entry and icon in place" menu_et_fichiers || return 1
  etape "purged, none of its files left; what it brought autoremoved" purge_propre || return 1
  # The converter installs on the release it was built on (Draco's and meshoptimizer's
  # libraries are named by their versions).
  [ "$1" = "$suite" ] || return 0
  etape "both packages tried as a user would (tests/paquet/essai-paquet.sh)" essai_utilisateur \
    "$1" || return 1
  # What the docs quote: what the packages bring, and their sizes.
  grep -F 'figure:' "$journal" | sed "s/^ *//; s/^/[$racine]   /"
}

# A package root: SUITE bootstrapped with PACKAGES_FIRST, the package built on bookworm
# installed, and then, with SUITE_OF_A_SECOND_PACKAGE, the one built there. The viewer must load
# SDL from SDL_SOURCE.
racine_paquet() { # NAME SUITE PACKAGES_FIRST SDL_SOURCE [SUITE_OF_A_SECOND_PACKAGE]
  racine=$1
  chemin=$dossier/$1
  journal=$dossier/$1.txt
  local suite=$2 avec=$3 sdl=$4 second=${5:-}
  : >"$journal"
  etape "bootstrap $suite (minbase${avec:+, $avec})" amorce "$suite" "${avec:-apt}" || return 1
  etape "package built on bookworm ready" attend_paquet bookworm || return 1
  essai_paquet bookworm "$sdl" || return 1
  if [ -n "$avec" ]; then
    etape "$avec kept" dans "dpkg-query -W -f='\${Status}' $avec | grep -q 'install ok installed'" ||
      return 1
  fi
  if [ -n "$second" ]; then
    etape "package built on $second ready" attend_paquet "$second" || return 1
    essai_paquet "$second" "$sdl" || return 1
  fi
}

# --- the run ------------------------------------------------------------------------------
if monte_dessous; then
  demonte_tout
  demonte_reste
  monte_dessous && { echo "racines-neuves.sh: mounts left under $dossier" >&2; exit 1; }
fi
mkdir -p "$dossier"
for r in bookworm bookworm-classique trixie paquet-bookworm paquet-bookworm-classique \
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
lance paquet-bookworm racine_paquet paquet-bookworm bookworm "" sdl12-compat
lance paquet-bookworm-classique racine_paquet paquet-bookworm-classique bookworm libsdl1.2debian \
  libsdl1.2
lance paquet-trixie racine_paquet paquet-trixie trixie "" sdl12-compat trixie

echecs=()
for nom in bookworm trixie bookworm-classique paquet-bookworm paquet-bookworm-classique \
  paquet-trixie; do
  wait "${pids[$nom]}" || echecs+=("$nom")
done
echo "fresh roots: $((SECONDS - debut_total)) s in all"
if [ ${#echecs[@]} -ne 0 ]; then
  echo "fresh roots: failed: ${echecs[*]}" >&2
  exit 1
fi
echo "fresh roots: all passed"
