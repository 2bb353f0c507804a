# What `make install` and `make deb` put in place:
#   bin/objet3d                            the launcher on the PATH
#   libexec/objet3d/objet3d                the viewer
#   share/objet3d/voiture1.txt, voiture2.txt  its car files, the launcher's working directory
#   share/applications/objet3d.desktop     the menu entry
#   share/icons/hicolor/scalable/apps/objet3d.svg
include(GNUInstallDirs)

set(OBJET3D_DOSSIER_BINAIRE ${CMAKE_INSTALL_LIBEXECDIR}/objet3d)
set(OBJET3D_DOSSIER_DONNEES ${CMAKE_INSTALL_DATADIR}/objet3d)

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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME objet3d)
set(CPACK_PACKAGE_VENDOR "Objet 3D")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen viewer of spinning 3D point clouds")
set(CPACK_PACKAGE_DESCRIPTION
  "Four clouds of 1200 coloured points, a cube, a sphere, a pyramid and a car, drawn pixel by \
pixel on SDL 1.2 and spun, moved, scaled, exploded and morphed from the keyboard.")
set(CPACK_PACKAGE_CONTACT "Objet 3D developers <objet3d@localhost>")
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
include(CPack)
