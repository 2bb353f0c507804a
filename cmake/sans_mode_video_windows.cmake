# The tests' Windows stand-in for SDL.dll (tests/sans_mode_video_windows.cpp): a DLL named
# SDL.dll whose export table forwards every function of the real SDL.dll, found beside it as
# SDLvrai.dll, but SDL_SetVideoMode, which it defines. The forwarders are read from the real
# DLL's export table.
# In the C locale: objdump translates its headings.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_OBJDUMP} -p ${OBJET3D_SDL_DLL}
  OUTPUT_VARIABLE table RESULT_VARIABLE r)
string(FIND "${table}" "[Ordinal/Name Pointer] Table" debut)
if(NOT r EQUAL 0 OR debut LESS 0)
  message(FATAL_ERROR "no export table read from ${OBJET3D_SDL_DLL}")
endif()
string(SUBSTRING "${table}" ${debut} -1 table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z_0-9]*" entrees "${table}")
set(def "LIBRARY SDL.dll\nEXPORTS\n  SDL_SetVideoMode\n")
foreach(entree ${entrees})
  string(REGEX REPLACE ".*\\] " "" nom "${entree}")
  if(NOT nom STREQUAL "SDL_SetVideoMode")
    string(APPEND def "  ${nom}=SDLvrai.${nom}\n")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sans_mode_video.def "${def}")

set(dossier ${CMAKE_CURRENT_BINARY_DIR}/sans_mode_video)
add_library(sans_mode_video SHARED ${PROJECT_SOURCE_DIR}/tests/sans_mode_video_windows.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/sans_mode_video.def)
target_include_directories(sans_mode_video PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# Its headers only: the functions it hands on are the forwarders'.
target_include_directories(sans_mode_video PRIVATE ${OBJET3D_SDL_WINDOWS}/include/SDL)
set_target_properties(sans_mode_video PROPERTIES OUTPUT_NAME SDL PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${dossier})
configure_file(${OBJET3D_SDL_DLL} ${dossier}/SDLvrai.dll COPYONLY)
