# Installs the brindle-split component of BUILD_DIR under PREFIX and checks
# that the tool lands at PREFIX/bin/brindle-split and runs from there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component brindle-split
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
if(NOT EXISTS "${PREFIX}/bin/brindle-split")
  file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
  message(FATAL_ERROR "expected ${PREFIX}/bin/brindle-split; installed: ${installed}")
endif()
execute_process(
  COMMAND "${PREFIX}/bin/brindle-split" --list-params
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "--attack-ratio")
  message(FATAL_ERROR "the installed tool does not run (${result}):\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
