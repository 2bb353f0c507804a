# A cross build finds no GoogleTest for its target among the host's packages: it builds the
# sources that Debian's googletest package ships, with their own flags, not ours (-Werror).
set(OBJET3D_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${OBJET3D_GOOGLETEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${OBJET3D_GOOGLETEST_SOURCES} "
                      "(Debian's googletest package)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${OBJET3D_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-w")
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
