# Installs component COMPONENT of BUILD_DIR under PREFIX and checks that the
# file EXPECTED (relative to PREFIX; a list for several files) is there. With RUN_ARGS set, also runs the
# installed file with those arguments and checks that it succeeds and that its
# output matches the regular expression RUN_OUTPUT. PREFIX is emptied before
# and removed after.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DCOMPONENT=... -DEXPECTED=...
#         [-DRUN_ARGS=... -DRUN_OUTPUT=...] -P CheckInstall.cmake
foreach(required BUILD_DIR PREFIX COMPONENT EXPECTED)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "CheckInstall.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component "${COMPONENT}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(expected IN LISTS EXPECTED)
  if(NOT EXISTS "${PREFIX}/${expected}")
    file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
    message(FATAL_ERROR "expected ${PREFIX}/${expected}; installed: ${installed}")
  endif()
endforeach()
if(DEFINED RUN_ARGS)
  execute_process(
    COMMAND "${PREFIX}/${EXPECTED}" ${RUN_ARGS}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output MATCHES "${RUN_OUTPUT}")
    message(FATAL_ERROR "the installed ${EXPECTED} does not run (${result}):\n${output}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
