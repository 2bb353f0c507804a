# What the two MinGW-w64 toolchain files share; OBJET3D_MINGW is the target triplet.
set(CMAKE_C_COMPILER ${OBJET3D_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OBJET3D_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${OBJET3D_MINGW}-windres)

set(CMAKE_C_FLAGS_INIT "${OBJET3D_MINGW_ARITHMETIQUE}")
set(CMAKE_CXX_FLAGS_INIT "${OBJET3D_MINGW_ARITHMETIQUE}")
# No link time stamp in the PE headers: two builds of the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

set(CMAKE_FIND_ROOT_PATH /usr/${OBJET3D_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SDL 1.2 for Windows, built by scripts/windows.sh into a prefix of the build folder: found
# through its pkg-config file, its libraries searched there too.
if(OBJET3D_SDL_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${OBJET3D_SDL_WINDOWS})
endif()
