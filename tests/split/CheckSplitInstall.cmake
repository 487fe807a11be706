# Installs the brindle-split component of BUILD_DIR under PREFIX and checks
# that it installs exactly the tool, its manual page and its bash completion,
# and that the installed tool runs. PREFIX is emptied before and removed after.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckSplitInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component brindle-split
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected bin/brindle-split share/bash-completion/completions/brindle-split
    share/man/man1/brindle-split.1)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "expected exactly ${expected}; installed: ${installed}")
endif()
execute_process(COMMAND "${PREFIX}/bin/brindle-split" --version
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^brindle-split [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "the installed tool does not run (${result}):\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
