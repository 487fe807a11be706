# Installs the vst2 component of BUILD_DIR under PREFIX and checks where the
# module lands: PREFIX/EXPECTED.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component vst2
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
if(NOT EXISTS "${PREFIX}/${EXPECTED}")
  file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
  message(FATAL_ERROR "expected ${PREFIX}/${EXPECTED}; installed: ${installed}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
