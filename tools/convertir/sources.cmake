# The converter's sources, shared by its build for this machine (tools/CMakeLists.txt) and its
# build for the browser (cmake/web.cmake), with the feature checks both need.
set(convertir_dossier ${CMAKE_CURRENT_LIST_DIR})

# The sampling and the file writing need no library: the tests and the benchmark use them alone.
set(convertir_sources_calcul conversion.cpp echantillonnage.cpp placement.cpp
  ecriture_voiture.cpp progression.cpp fils.cpp message.cpp)
# The readers, their decoders' callers, and the child process that runs them on untrusted files
# (lecture_isolee.cpp, which the browser has no use for).
set(convertir_sources_lecture lecture.cpp flux.cpp lecteurs.cpp triangulation.cpp monotone.cpp
  lecture_obj.cpp lecture_off.cpp lecture_stl.cpp lecture_gltf.cpp lecture_gltf_json.cpp
  lecture_gltf_2.cpp lecture_gltf_1.cpp lecture_gltf_tampons.cpp lecture_gltf_meshopt.cpp
  lecture_gltf_draco.cpp lecture_ply.cpp lecture_pcd.cpp lecture_xyz.cpp lecture_las.cpp lecture_travail.cpp)
list(TRANSFORM convertir_sources_calcul PREPEND ${convertir_dossier}/)
list(TRANSFORM convertir_sources_lecture PREPEND ${convertir_dossier}/)

# Some standard libraries (Emscripten 3.1.6's libc++) have std::from_chars for integers only:
# decimal.h then reads doubles through strtod, with the same results.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <charconv>
int main() {
    double v = 0;
    const char texte[] = "1.5";
    return int(std::from_chars(texte, texte + 3, v).ec);
}]] OBJET3D_FROM_CHARS_REEL)
set(convertir_definitions "")
if(NOT OBJET3D_FROM_CHARS_REEL)
  set(convertir_definitions OBJET3D_SANS_FROM_CHARS_REEL)
endif()
