# What `make install` and `make deb` put in place:
#   bin/objet3d                            the launcher on the PATH
#   libexec/objet3d/objet3d                the viewer
#   libexec/objet3d/voiture1.txt, voiture2.txt  its car files, where the user has none of theirs
#   share/applications/objet3d.desktop     the menu entry
#   share/icons/hicolor/{scalable,SIZExSIZE}/apps/objet3d.{svg,png}
#   share/man/man6/objet3d.6.gz, share/doc/objet3d/{copyright,changelog.gz}
# and, where its libraries were found, the converter in a package of its own (objet3d-convertir):
#   bin/objet3d-convertir, share/man/man1/objet3d-convertir.1.gz, share/doc/objet3d-convertir/
include(GNUInstallDirs)
# One component per package: the viewer's users need not install the converter's libraries. A rule that names no
# component belongs to the viewer.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME visionneuse)
# Folders made by the installation and by cpack are 0755 whatever the builder's umask (a Debian
# 13 user's is 0002): the packages never hold group-writable folders.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(OBJET3D_DOSSIER_BINAIRE ${CMAKE_INSTALL_LIBEXECDIR}/objet3d)
# The installed cars sit beside the viewer, in the program's own folder, and never in
# share/objet3d: with PREFIX=~/.local that is the user's data folder, where objet3d-convertir
# writes the user's own cars, which install and uninstall must never touch.
set(OBJET3D_DOSSIER_DONNEES ${OBJET3D_DOSSIER_BINAIRE})

# The launcher finds both from its own place, so that DESTDIR and a moved tree work alike.
file(RELATIVE_PATH OBJET3D_VERS_BINAIRE /${CMAKE_INSTALL_BINDIR} /${OBJET3D_DOSSIER_BINAIRE}/objet3d)
file(RELATIVE_PATH OBJET3D_VERS_DONNEES /${CMAKE_INSTALL_BINDIR} /${OBJET3D_DOSSIER_DONNEES})
configure_file(${PROJECT_SOURCE_DIR}/packaging/objet3d.in ${PROJECT_BINARY_DIR}/lanceur/objet3d
  @ONLY)

install(TARGETS objet3d RUNTIME DESTINATION ${OBJET3D_DOSSIER_BINAIRE})
install(FILES data/voiture1.txt data/voiture2.txt DESTINATION ${OBJET3D_DOSSIER_DONNEES})
install(PROGRAMS ${PROJECT_BINARY_DIR}/lanceur/objet3d DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/objet3d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/objet3d.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Rendered from the SVG by packaging/icones.sh.
foreach(taille 16 22 24 32 48 64 128 256)
  install(FILES packaging/icones/${taille}.png RENAME objet3d.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${taille}x${taille}/apps)
endforeach()

# The manual pages and the changelog, gzipped without a time stamp as Debian has them (gzip is
# in every Debian system), and the licence: each package has its own copies. The packages are
# native (we are their upstream, the version has no Debian revision), so the one changelog is
# changelog.gz.
set(OBJET3D_DOCUMENTS ${PROJECT_BINARY_DIR}/documents)
set(OBJET3D_VERSION_PAQUET ${PROJECT_VERSION})
foreach(source objet3d.6 objet3d-convertir.1 changelog)
  configure_file(packaging/${source}.in ${OBJET3D_DOCUMENTS}/${source} @ONLY)
  execute_process(COMMAND gzip -9nf ${OBJET3D_DOCUMENTS}/${source} RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OBJET3D_DOCUMENTS}/${source}")
  endif()
endforeach()
function(objet3d_documents paquet composant)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${paquet}
    COMPONENT ${composant})
  install(FILES ${OBJET3D_DOCUMENTS}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${paquet} COMPONENT ${composant})
endfunction()
install(FILES ${OBJET3D_DOCUMENTS}/objet3d.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
objet3d_documents(objet3d visionneuse)

# The converter, under a name that says whose it is, when it has been built (make outils; make
# deb builds it): the viewer alone installs without it. It is installed as a program rather
# than a target so that it can be renamed, and stripped by hand where CPack asks for it.
if(TARGET convertir_objet)
  set(convertisseur ${CMAKE_INSTALL_BINDIR}/objet3d-convertir)
  install(PROGRAMS $<TARGET_FILE:convertir_objet> RENAME objet3d-convertir OPTIONAL
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT convertir)
  install(CODE "set(convertisseur \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${convertisseur}\")
    if(CMAKE_INSTALL_DO_STRIP AND EXISTS \"\${convertisseur}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${convertisseur}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT convertir)
  install(FILES ${OBJET3D_DOCUMENTS}/objet3d-convertir.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT convertir)
  objet3d_documents(objet3d-convertir convertir)
endif()

# The Windows zip's README.txt, with the version (scripts/windows.sh puts it in the zip).
if(WIN32)
  configure_file(packaging/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME objet3d)
set(CPACK_PACKAGE_VENDOR "Objet 3D")
# No person's address: .invalid is a top-level domain that never resolves (RFC 2606), so no
# mail to the package's maintainer can reach a stranger.
set(CPACK_PACKAGE_CONTACT "objet3d developers <objet3d@users.noreply.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The dependencies are computed from the built viewer by dpkg-shlibdeps, then given the
# compatibility library as SDL's first alternative: packaging/dependances.cmake.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/paquet/binaires.cmake
  CONTENT "set(OBJET3D_VISIONNEUSE \"$<TARGET_FILE:objet3d>\")\n")
set(CPACK_OBJET3D_BINAIRES ${PROJECT_BINARY_DIR}/paquet/binaires.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/dependances.cmake)

# The two packages. The converter's dependencies are its binary's alone (liblzf, Draco,
# meshoptimizer and the C++ runtime), whatever the viewer's are.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL visionneuse)
set(CPACK_DEBIAN_VISIONNEUSE_PACKAGE_NAME objet3d)
# Each description's first line is its package's summary (so no CPACK_PACKAGE_DESCRIPTION_SUMMARY,
# which CPack would put above both).
set(CPACK_COMPONENT_VISIONNEUSE_DESCRIPTION "full-screen viewer of spinning 3D point clouds
Four clouds of 1200 coloured points, a cube, a sphere, a pyramid and a car,
drawn pixel by pixel on SDL 1.2 and spun, moved, scaled, exploded and morphed
from the keyboard. The car can be one's own object, converted by
objet3d-convertir.")
set(CPACK_DEBIAN_VISIONNEUSE_PACKAGE_SUGGESTS objet3d-convertir)
if(TARGET convertir_objet)
  list(APPEND CPACK_COMPONENTS_ALL convertir)
  set(CPACK_DEBIAN_CONVERTIR_PACKAGE_NAME objet3d-convertir)
  set(CPACK_DEBIAN_CONVERTIR_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_CONVERTIR_PACKAGE_DEPENDS "")
  set(CPACK_DEBIAN_CONVERTIR_PACKAGE_RECOMMENDS objet3d)
  set(CPACK_COMPONENT_CONVERTIR_DESCRIPTION "converter of meshes and point clouds into objet3d's cars
Turns a mesh (OBJ, STL, OFF, glTF, PLY) or a point cloud (PLY, PCD, XYZ, PTS,
LAS) into a car file of objet3d, written into the user's data folder, where the
viewer shows it at its next start. It reads every format with its own
readers.")
endif()
include(CPack)
