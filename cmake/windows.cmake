# Windows glue, included by the top CMakeLists.txt when the target is Windows.
#
# The viewer's start-up code (cmake/demarrage_windows.cpp, in place of SDL's SDLmain) calls the
# viewer's main (renamed SDL_main by SDL.h) and sends standard output and standard error into
# stdout.txt and stderr.txt beside the program, or under %LOCALAPPDATA%\objet3d (else
# %TEMP%\objet3d, else a message box as it ends) where they cannot be written there; it removes
# those left empty, also when the process ends through _exit, which the link hands to it first.
# Only the viewer has it, as a GUI program: the tests keep GoogleTest's console main and SDL
# alone.
# ld orders the import tables by the paths of the import libraries, so an absolute path to SDL's
# would make the exe's bytes depend on where the clone is. The viewer, linked in the build
# folder, finds it through a path relative to that folder and sorts the same everywhere; the
# other programs, linked from folders below, name the import library by its whole path, which
# CMake quotes (a -L flag with a space in it would not be).
if(NOT TARGET PkgConfig::SDL)
  message(FATAL_ERROR "SDL for Windows is found through its sdl.pc (PKG_CONFIG_LIBDIR)")
endif()
file(RELATIVE_PATH OBJET3D_SDL_RELATIF ${CMAKE_BINARY_DIR} ${OBJET3D_SDL_WINDOWS}/lib)
set(visionneuse "$<STREQUAL:$<TARGET_PROPERTY:NAME>,objet3d>")
set_target_properties(PkgConfig::SDL PROPERTIES INTERFACE_LINK_LIBRARIES
  "$<${visionneuse}:-L${OBJET3D_SDL_RELATIF}>;$<${visionneuse}:-l:libSDL.dll.a>;$<$<NOT:${visionneuse}>:${OBJET3D_SDL_WINDOWS}/lib/libSDL.dll.a>")
target_sources(objet3d PRIVATE ${CMAKE_CURRENT_LIST_DIR}/demarrage_windows.cpp)
target_link_libraries(objet3d PRIVATE objet3d_sdl -mwindows)
target_link_options(objet3d PRIVATE -Wl,--wrap=_exit)

# SDL.dll goes beside every program of the build that needs it, so that they run in place.
find_file(OBJET3D_SDL_DLL SDL.dll PATHS ${OBJET3D_SDL_WINDOWS}/bin NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT OBJET3D_SDL_DLL)
  message(FATAL_ERROR "SDL.dll not found in ${OBJET3D_SDL_WINDOWS}/bin (scripts/windows.sh builds it)")
endif()
configure_file(${OBJET3D_SDL_DLL} ${CMAKE_BINARY_DIR}/SDL.dll COPYONLY)
configure_file(${OBJET3D_SDL_DLL} ${CMAKE_BINARY_DIR}/tests/SDL.dll COPYONLY)

# On a Linux host the built programs run under Wine, in a prefix of the build folder, without
# its first-start dialogs and its debug chatter (cmake/sous_wine.sh, which also tells a run that
# Wine ended before the program started).
if(CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(OBJET3D_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix of the tests")
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/sous_wine.sh
    ${OBJET3D_WINEPREFIX})
endif()
