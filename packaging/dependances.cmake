# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes the Debian package. The package's
# dependencies are those that dpkg-shlibdeps computes from the built viewer, with one change:
# wherever the classic SDL 1.2 could satisfy SDL's term, the compatibility library over SDL2
# comes first, under each release's name for it. dpkg-shlibdeps names the runtime
# libsdl1.2debian (>= 1.2.15): on Debian 12 that is the classic SDL 1.2.15, and the
# compatibility library is libsdl1.2-compat-shim, which provides the name but is never chosen
# for it (libsdl1.2-compat alone puts the library out of the loader's path); from Debian 13 on,
# libsdl1.2debian (>= 1.2.60) is the compatibility library itself, and the shim's name a
# transitional package. So the term becomes
#   libsdl1.2debian (>= 1.2.60) | libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15)
# and apt takes the first it can: Debian 13's library, else Debian 12's shim; a classic runtime
# already installed satisfies the last one and is kept.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

include(${CPACK_OBJET3D_BINAIRES})
set(dossier ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/dependances)
# dpkg-shlibdeps wants to be run at the top of a Debian source tree; an empty control will do.
file(MAKE_DIRECTORY ${dossier}/debian)
file(WRITE ${dossier}/debian/control "")
execute_process(COMMAND dpkg-shlibdeps -O -e${OBJET3D_VISIONNEUSE}
  WORKING_DIRECTORY ${dossier}
  RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE erreurs)
if(NOT statut EQUAL 0 OR NOT sortie MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${OBJET3D_VISIONNEUSE}: ${erreurs}")
endif()

# The first version of the compatibility library: a lower bound admits the classic one.
set(compatibilite 1.2.60)
string(REPLACE ", " ";" termes "${CMAKE_MATCH_1}")
set(dependances "")
foreach(terme IN LISTS termes)
  set(classique_possible OFF)
  if(terme STREQUAL "libsdl1.2debian")
    set(classique_possible ON)
  elseif(terme MATCHES "^libsdl1\\.2debian \\(>= ([^)]+)\\)$")
    execute_process(COMMAND dpkg --compare-versions ${CMAKE_MATCH_1} lt ${compatibilite}
      RESULT_VARIABLE plus_ancienne)
    if(plus_ancienne EQUAL 0)
      set(classique_possible ON)
    endif()
  endif()
  if(classique_possible)
    set(terme "libsdl1.2debian (>= ${compatibilite}) | libsdl1.2-compat-shim | ${terme}")
  endif()
  list(APPEND dependances "${terme}")
endforeach()
string(REPLACE ";" ", " dependances "${dependances}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${dependances}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
