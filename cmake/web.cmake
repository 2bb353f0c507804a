# The viewer for a web browser, built by Emscripten (`make web`): src/ as it is, with Emscripten's
# own SDL 1.2, which is written in JavaScript, so nothing of the host's SDL is looked for. What
# that SDL lacks, or does at a cost the viewer need not pay, is supplied beside the page in
# packaging/web/. The build folder then holds our page, objet3d.js, objet3d.wasm and
# objet3d.data: the two car files, preloaded at the root of the browser's file system, which is
# the viewer's working directory there.
set(OBJET3D_WEB ${PROJECT_SOURCE_DIR}/packaging/web)

add_library(objet3d_sdl INTERFACE)
target_compile_options(objet3d_sdl INTERFACE -sUSE_SDL=1)
target_link_options(objet3d_sdl INTERFACE -sUSE_SDL=1)

function(objet3d_pour_le_web)
  target_sources(objet3d PRIVATE ${OBJET3D_WEB}/sdl_web.cpp)
  target_compile_options(objet3d PRIVATE "SHELL:-include \"${OBJET3D_WEB}/sdl_web.h\"")
  # -o objet3d.html would bring Emscripten's page and its minifier, which crashes in Debian 12's
  # 3.1.6: the page is ours.
  set_target_properties(objet3d PROPERTIES SUFFIX .js)

  # The frame loop pauses with SDL_Delay: ASYNCIFY turns each pause into a return to the
  # browser. The scene, about 150 KB, lives on main's stack; later Emscriptens give it 64 KB.
  if(EMSCRIPTEN_VERSION VERSION_LESS 3.1.25)
    set(pile TOTAL_STACK)
  else()
    set(pile STACK_SIZE)
  endif()
  # Quoted inside SHELL:, a path may hold spaces.
  set(options -sASYNCIFY -sEXIT_RUNTIME=1 -s${pile}=1048576 -sEXPORTED_RUNTIME_METHODS=FS
    "SHELL:--js-library \"${OBJET3D_WEB}/sdl_web.js\""
    "SHELL:--pre-js \"${OBJET3D_WEB}/clavier.js\"")
  set(dependances ${OBJET3D_WEB}/sdl_web.js ${OBJET3D_WEB}/clavier.js)
  foreach(fichier voiture1.txt voiture2.txt)
    list(APPEND options
      "SHELL:--preload-file \"${PROJECT_SOURCE_DIR}/data/${fichier}@/${fichier}\"")
    list(APPEND dependances ${PROJECT_SOURCE_DIR}/data/${fichier})
  endforeach()
  target_link_options(objet3d PRIVATE ${options})
  set_property(TARGET objet3d APPEND PROPERTY LINK_DEPENDS ${dependances})

  foreach(fichier index.html page.js objet.js page.css)
    configure_file(${OBJET3D_WEB}/${fichier} ${CMAKE_BINARY_DIR}/${fichier} COPYONLY)
  endforeach()
endfunction()

# The converter for the page, loaded apart from the viewer when the user first gives a file.
option(OBJET3D_WEB_CONVERTIR "Build the converter for the web page (convertir_web.js)" ON)
if(OBJET3D_WEB_CONVERTIR)
  include(${CMAKE_CURRENT_LIST_DIR}/convertir_web.cmake)
endif()
