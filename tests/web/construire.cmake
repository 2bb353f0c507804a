# The web build for the browser tests: cmake -DSOURCE=.. -DDOSSIER=.. -DEMCMAKE=.. -P this file.
# Emscripten runs its JavaScript tools on node; a node that is not Debian's own does not look in
# Debian's module folder, where Emscripten's acorn is.
set(ENV{NODE_PATH} "/usr/share/nodejs:$ENV{NODE_PATH}")
execute_process(COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${DOSSIER} -DOBJET3D_WERROR=ON
  RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "configuring the web build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DOSSIER} -j 2 RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the web build failed")
endif()
