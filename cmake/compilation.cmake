# How every C++ target of this project is compiled, included by the viewer's build and by the
# separate project of the Windows checks, whose model of the frames must round as the viewer does.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

option(OBJET3D_WERROR "Treat compiler warnings as errors" OFF)

# The arithmetic is specified operation by operation: no fused multiply-add behind our back.
add_compile_options(-Wall -Wextra -ffp-contract=off)
# GCC 12's SLP vectoriser merges the rows of a matrix-times-point product and drops the float
# rounding between their double additions (the matrix tests catch it), so it stays off.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-tree-slp-vectorize)
endif()
if(OBJET3D_WERROR)
  add_compile_options(-Werror)
endif()
