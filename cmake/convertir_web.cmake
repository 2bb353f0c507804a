# The converter for the web page: tools/convertir's own sources built by Emscripten into
# convertir_web.js and convertir_web.wasm, which the page's worker (conversion.js) loads when the
# user first gives a file, apart from the viewer's objet3d.js/.wasm/.data. Its libraries (liblzf,
# meshoptimizer's decoders, Draco's decoder) are compiled here from Debian's source packages of
# the versions this machine has, fetched once into the build folder by scripts/sources-debian.sh;
# nlohmann-json, header-only, is given by a copy of its own folder, never the host's /usr/include.
# What the browser lacks (a child process, threads) is supplied by packaging/web/convertir_web.cpp
# and fils_web.cpp.
include(${PROJECT_SOURCE_DIR}/tools/convertir/sources.cmake)

set(sources_debian ${CMAKE_BINARY_DIR}/sources-debian)
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/sources-debian.sh ${sources_debian}
    liblzf-dev libmeshoptimizer-dev libdraco-dev
  RESULT_VARIABLE r)
# Offline the first time, the viewer is built alone, and the page converts nothing.
if(NOT r EQUAL 0)
  message(WARNING "the converter's libraries have no source here (Debian's archive unreachable, "
    "or bash scripts/install-deps.sh web not run): the page is built without its converter")
  return()
endif()
file(GLOB lzf_source LIST_DIRECTORIES true ${sources_debian}/liblzf-*)
file(GLOB meshopt_source LIST_DIRECTORIES true ${sources_debian}/meshoptimizer-*)
file(GLOB draco_source LIST_DIRECTORIES true ${sources_debian}/draco-*)
foreach(dossier lzf_source meshopt_source draco_source)
  list(FILTER ${dossier} EXCLUDE REGEX "\\.[a-z]+$")
endforeach()

find_path(nlohmann_inclusion nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  NO_DEFAULT_PATH)
if(NOT nlohmann_inclusion)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
endif()
set(nlohmann_copie ${CMAKE_BINARY_DIR}/nlohmann-json)
file(COPY ${nlohmann_inclusion}/nlohmann DESTINATION ${nlohmann_copie})

# Libraries from elsewhere: compiled as their authors compile them, at -O2, their warnings not
# ours to mend; no fused multiply-add either, as the host's x86-64 builds have none.
function(bibliotheque_web nom)
  add_library(${nom} STATIC ${ARGN})
  target_compile_options(${nom} PRIVATE -O2 -w -ffp-contract=off)
endfunction()

# Compiled as C++: the upstream lzf.h, unlike Debian's, declares no C linkage for C++ callers.
bibliotheque_web(lzf_web ${lzf_source}/lzf_d.c)
set_source_files_properties(${lzf_source}/lzf_d.c PROPERTIES LANGUAGE CXX)
target_include_directories(lzf_web SYSTEM PUBLIC ${lzf_source})

bibliotheque_web(meshopt_web ${meshopt_source}/src/vertexcodec.cpp
  ${meshopt_source}/src/indexcodec.cpp ${meshopt_source}/src/vertexfilter.cpp)
target_include_directories(meshopt_web SYSTEM PUBLIC ${meshopt_source}/src)

# Draco's decoder: the source lists its own CMakeLists.txt gives its Emscripten decoder, read
# from that file so that another version's files are followed, with its features header written
# as its build writes it (less the transcoder, which only its encoding tools use).
file(READ ${draco_source}/CMakeLists.txt draco_cmake)
set(draco_listes attributes_sources compression_attributes_dec_sources
  compression_attributes_pred_schemes_dec_sources compression_bit_coders_sources
  compression_decode_sources compression_entropy_sources compression_mesh_traverser_sources
  compression_mesh_dec_sources compression_options_sources compression_point_cloud_dec_sources
  core_sources dec_config_sources mesh_sources metadata_dec_sources metadata_sources
  point_cloud_sources points_dec_sources)
set(draco_fichiers "")
foreach(liste ${draco_listes})
  string(REGEX MATCHALL "list\\([ \t\n]*APPEND[ \t\n]+draco_${liste}[ \t\n][^)]*\\)" blocs
    "${draco_cmake}")
  foreach(bloc ${blocs})
    string(REGEX MATCHALL "\\$\\{draco_src_root\\}/[^\"]+\\.cc" fichiers "${bloc}")
    list(TRANSFORM fichiers REPLACE "\\$\\{draco_src_root\\}" "${draco_source}/src/draco")
    list(APPEND draco_fichiers ${fichiers})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES draco_fichiers)
list(LENGTH draco_fichiers n)
if(n LESS 30)
  message(FATAL_ERROR "Draco's decoder sources not found in ${draco_source}/CMakeLists.txt")
endif()
set(draco_genere ${CMAKE_BINARY_DIR}/draco-genere)
file(WRITE ${draco_genere}/draco/draco_features.h.neuf [[
#ifndef DRACO_FEATURES_H_
#define DRACO_FEATURES_H_
#define DRACO_POINT_CLOUD_COMPRESSION_SUPPORTED
#define DRACO_MESH_COMPRESSION_SUPPORTED
#define DRACO_NORMAL_ENCODING_SUPPORTED
#define DRACO_STANDARD_EDGEBREAKER_SUPPORTED
#define DRACO_PREDICTIVE_EDGEBREAKER_SUPPORTED
#define DRACO_BACKWARDS_COMPATIBILITY_SUPPORTED
#define DRACO_ATTRIBUTE_INDICES_DEDUPLICATION_SUPPORTED
#define DRACO_ATTRIBUTE_VALUES_DEDUPLICATION_SUPPORTED
#endif
]])
configure_file(${draco_genere}/draco/draco_features.h.neuf ${draco_genere}/draco/draco_features.h
  COPYONLY)
bibliotheque_web(draco_web ${draco_fichiers})
target_include_directories(draco_web SYSTEM PUBLIC ${draco_source}/src ${draco_genere})

# The converter itself, with the flags of the viewer's build.
set(OBJET3D_WEB_CONVERTIR ${CMAKE_CURRENT_LIST_DIR}/../packaging/web)
list(REMOVE_ITEM convertir_sources_calcul ${convertir_dossier}/fils.cpp)
add_executable(convertir_web ${convertir_sources_calcul} ${convertir_sources_lecture}
  ${OBJET3D_WEB_CONVERTIR}/convertir_web.cpp ${OBJET3D_WEB_CONVERTIR}/fils_web.cpp)
set_target_properties(convertir_web PROPERTIES SUFFIX .js)
target_include_directories(convertir_web PRIVATE ${convertir_dossier} ${nlohmann_copie})
target_compile_definitions(convertir_web PRIVATE ${convertir_definitions})
target_link_libraries(convertir_web PRIVATE lzf_web meshopt_web draco_web)
# Exceptions carry every refusal: WebAssembly's own, which cost nothing until thrown. The memory
# grows as a file needs, up to 2 GB: a million-point binary PLY raises the worker's resident
# memory by about 100 MB (the file, the reading's doubles, the object copied for the first car,
# the sampling's work), so that 2 GB leaves room for clouds ten to twenty times as large; beyond
# 2 GB, a pointer of wasm32 no longer fits a signed int, which neither the sources nor their
# libraries were written to expect.
target_compile_options(convertir_web PRIVATE -fwasm-exceptions)
target_link_options(convertir_web PRIVATE -fwasm-exceptions -O2
  -sMODULARIZE=1 -sEXPORT_NAME=convertirWeb -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648 -sINITIAL_MEMORY=33554432
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sABORTING_MALLOC=0
  "-sEXPORTED_FUNCTIONS=['_convertir_fichier','_convertir_resultat','_convertir_format_lu','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString']")

configure_file(${OBJET3D_WEB_CONVERTIR}/conversion.js ${CMAKE_BINARY_DIR}/conversion.js COPYONLY)
