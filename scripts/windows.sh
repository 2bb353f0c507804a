#!/usr/bin/env bash
# The Windows build: objet3d.exe cross-built with MinGW-w64 against SDL 1.2 for Windows, which
# is built here from Debian's own libsdl1.2 source package, and the zip a Windows user unpacks.
#
#   bash scripts/windows.sh           installs what is missing, builds, writes the zip
#   bash scripts/windows.sh --tests   the same, then the unit tests and the real exe under Wine
#
# Everything goes under build-windows/ (OBJET3D_WINDOWS_BUILD): SDL is built once per target
# and kept; the Wine prefix lives there too. OBJET3D_WINDOWS_ARCH=i686 builds the 32-bit
# variant. CMAKE_FLAGS are passed to the viewer's configuration, JOBS bounds the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD

arch=${OBJET3D_WINDOWS_ARCH:-x86_64}
build=$racine/${OBJET3D_WINDOWS_BUILD:-build-windows}
jobs=${JOBS:-4}
tests=0
for a in "$@"; do
  case $a in
    --tests) tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done
case $arch in
  x86_64 | i686) ;;
  *) echo "OBJET3D_WINDOWS_ARCH is x86_64 or i686, not $arch" >&2; exit 2 ;;
esac
triplet=$arch-w64-mingw32
mkdir -p "$build"

etape() { printf '\n== %s\n' "$*"; }

# --- What this build needs, installed only when missing -------------------------------------
# Building the zip needs the cross compiler alone; Wine, and the host side of its checks (an X
# server, XTest keys, captures, GoogleTest), only come with --tests.
groupes=(windows)
[ "$arch" = i686 ] && groupes+=(windows32)
[ $tests -eq 1 ] && groupes+=(wine visionneuse tests)
bash scripts/install-deps.sh "${groupes[@]}"

# --- SDL 1.2 for Windows, from Debian's source package, once ---------------------------------
sdl=$build/sdl-$arch
prefixe=$sdl/prefixe
cc_sdl="$triplet-gcc-posix -static-libgcc"
ld_sdl="-Wl,--no-insert-timestamp"
recette="CC=$cc_sdl CFLAGS=-g -O2 -ffile-prefix-map=BUILD=build-windows LDFLAGS=$ld_sdl"
if [ ! -f "$prefixe/lib/pkgconfig/sdl.pc" ] || [ ! -f "$prefixe/bin/SDL.dll" ] ||
  [ "$(cat "$sdl/recette" 2>/dev/null)" != "$recette" ]; then
  etape "SDL 1.2 for $triplet"
  rm -rf "$sdl"
  mkdir -p "$sdl"
  sources=$build/sources
  if [ ! -d "$sources"/libsdl1.2-*/src ]; then
    # A private deb-src list for this release, and apt's lists kept in the build folder: the
    # system's apt configuration is left as it is. Debian 13 no longer has the classic SDL 1.2
    # among its sources; Debian 12's package is the one then.
    apt=$build/apt
    rm -rf "$apt" "$sources"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$sources"
    . /etc/os-release
    # shellcheck source=scripts/miroir.sh
    source scripts/miroir.sh
    miroir=$(miroir_debian)
    cle=/usr/share/keyrings/debian-archive-keyring.gpg
    for version in ${VERSION_CODENAME:-bookworm} bookworm; do
      echo "deb-src [signed-by=$cle] $miroir $version main"
    done | sort -u >"$apt/sources.list"
    touch "$apt/status"
    options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
      -o Dir::State::Status="$apt/status" -o APT::Sandbox::User=root)
    apt-get "${options[@]}" update
    (cd "$sources" && apt-get "${options[@]}" source libsdl1.2)
  fi
  # SDL's configure and libtool refuse a folder whose path holds a space, as a user's clone
  # may: SDL is built through a link to the build folder from a fresh folder under /tmp, and
  # its sdl.pc then names the real place, spaces escaped as pkg-config and CMake read them.
  atelier=$(mktemp -d /tmp/objet3d-sdl-XXXXXX)
  ln -s "$build" "$atelier/b"
  lien=$atelier/b/${sdl#"$build"/}
  source_sdl=$(echo "$atelier/b/${sources#"$build"/}"/libsdl1.2-*/)
  # The C library of the compiler goes in statically: SDL.dll then needs only Windows' own
  # DLLs. No link time stamps and no build folder in the file names it keeps (its asserts name
  # their source files), so that SDL.dll comes out the same at every build, wherever it is made.
  # SDL is built again when this recipe changes.
  cflags_sdl="-g -O2 -ffile-prefix-map=$atelier/b=build-windows"
  # Debian's sdl.pc names -lSDL alone, which is what the viewer's libraries and the tests link;
  # the viewer adds SDL's Windows start-up (-lmingw32 -lSDLmain -mwindows) itself.
  mkdir -p "$sdl/build"
  (cd "$lien/build" &&
    "$source_sdl/configure" --host="$triplet" --prefix="$lien/prefixe" \
      CC="$cc_sdl" CFLAGS="$cflags_sdl" LDFLAGS="$ld_sdl" >configure.log 2>&1 &&
    make -j"$jobs" >make.log 2>&1 && make install >install.log 2>&1) ||
    { rm -rf "$atelier"; echo "SDL's build failed: see $sdl/build/*.log" >&2; exit 1; }
  rm -rf "$atelier"
  pc=$prefixe/lib/pkgconfig/sdl.pc
  PREFIXE=$(printf '%s' "$prefixe" | sed 's/[\\ ]/\\&/g') \
    awk '/^prefix=/ { print "prefix=" ENVIRON["PREFIXE"]; next } { print }' "$pc" >"$pc.neuf"
  mv "$pc.neuf" "$pc"
  echo "$recette" >"$sdl/recette"
fi

# --- The viewer --------------------------------------------------------------------------------
etape "objet3d for $triplet"
vue=$build/$arch
export PKG_CONFIG_LIBDIR=$prefixe/lib/pkgconfig PKG_CONFIG_PATH=
# shellcheck disable=SC2086 # CMAKE_FLAGS holds several options
cmake -S . -B "$vue" -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-$arch.cmake" \
  -DOBJET3D_SDL_WINDOWS="$prefixe" -DOBJET3D_WINEPREFIX="$build/wine-$arch" \
  -DOBJET3D_BENCH=OFF ${CMAKE_FLAGS:-} >/dev/null
# The zip needs the viewer alone; the tests need everything.
if [ $tests -eq 1 ]; then
  cmake --build "$vue" -j "$jobs"
else
  cmake --build "$vue" -j "$jobs" --target objet3d
fi

# What the program needs beside it: SDL.dll and Windows' own DLLs, nothing of the compiler's.
# objdump's headings are read in the C locale, and a binary whose imports it did not read, as
# when they are not where they are looked for, fails the check rather than pass it unchecked.
for binaire in "$vue/objet3d.exe" "$prefixe/bin/SDL.dll"; do
  importees=$(LC_ALL=C "$triplet-objdump" -p "$binaire" | sed -n 's/^\s*DLL Name: //p')
  if ! grep -qixF KERNEL32.dll <<<"$importees"; then
    echo "no import of KERNEL32.dll read from $binaire: its DLLs are not checked" >&2
    exit 1
  fi
  autres=$(grep -viE '^(SDL|KERNEL32|USER32|GDI32|ADVAPI32|WINMM|msvcrt|SHELL32|ole32)\.dll$' \
    <<<"$importees" || true)
  if [ -n "$autres" ]; then
    echo "$(basename "$binaire") needs DLLs that the zip does not hold: $autres" >&2
    exit 1
  fi
done

# --- The zip: fixed times, fixed modes, sorted names, no extra fields ---------------------------
# strip writes a time stamp into the PE header: SOURCE_DATE_EPOCH fixes it, as the files' dates.
etape "zip"
export SOURCE_DATE_EPOCH=946684800 # 2000-01-01 00:00:00 UTC
paquet=$build/paquet-$arch
rm -rf "$paquet"
mkdir -p "$paquet"
"$triplet-strip" -o "$paquet/objet3d.exe" "$vue/objet3d.exe"
"$triplet-strip" -o "$paquet/SDL.dll" "$prefixe/bin/SDL.dll"
cp data/voiture1.txt data/voiture2.txt "$paquet/"
sed 's/$/\r/' "$vue/README.txt" >"$paquet/README.txt" # README.txt with the version
chmod 0644 "$paquet"/*
touch -d "@$SOURCE_DATE_EPOCH" "$paquet"/*
zip_=$build/objet3d-windows-$arch.zip
rm -f "$zip_"
(cd "$paquet" && LC_ALL=C ls | TZ=UTC zip -X -D -q -9 "$zip_" -@)
ls -l "$zip_"
unzip -l "$zip_"

[ $tests -eq 1 ] || exit 0

# 32-bit programs run only under 32-bit Wine, which takes Debian's i386 architecture: a change
# of the machine's package configuration that this script leaves to its owner.
if [ "$arch" = i686 ] && ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  echo "the i686 build is made; running it needs 32-bit Wine:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386" >&2
  exit 1
fi

# --- Under Wine --------------------------------------------------------------------------------
export WINEPREFIX=$build/wine-$arch WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
# However the checks end, passed, failed or interrupted, the prefix's Wine server goes, and every
# program of it with it.
fin_de_wine() { wineserver -k 2>/dev/null || true; }
trap fin_de_wine EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  etape "Wine prefix"
  wineboot -i >/dev/null 2>&1 || true
fi
# No debugger in the test prefix: a program that crashes ends at once with Wine's one-line
# message on its standard error, where the debugger would wait for somebody to come.
wine reg add 'HKCU\Software\Wine\DllOverrides' /v winedbg.exe /t REG_SZ /d '' /f >/dev/null
wineserver -w

etape "unit tests under Wine"
# One Wine server for all of them, kept up until they are over: a server that ends between two
# tests, as an idle one does after a few seconds, would race the next test's start. Wine's own
# services start with the server's first program and keep its standard streams: started here on
# the null device, they hold no test's output open.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$vue" --output-on-failure --no-tests=error -j "$jobs"
wineserver -k 2>/dev/null || true

etape "the zip's program under Wine: fatal messages, then on a 1024x768 Xvfb"
hote=$build/hote-$arch
# shellcheck disable=SC2086
cmake -S tests/windows -B "$hote" -DOBJET3D_WINDOWS_ZIP="$zip_" \
  -DOBJET3D_WINEPREFIX="$WINEPREFIX" ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$hote" -j "$jobs"
ctest --test-dir "$hote" --output-on-failure --no-tests=error
