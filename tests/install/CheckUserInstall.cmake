# Runs the per-user install of brindle-split as the README gives it (every line
# with `cmake --install build/demo --prefix ~/.local`), on BUILD_DIR and into
# PREFIX instead, and checks what it leaves: the tool, stripped (a RelWithDebInfo
# tree's binary keeps its debug information unless the install strips it), and
# running; its manual page and completion.
#   cmake -DREADME=... -DBUILD_DIR=... -DPREFIX=... -P CheckUserInstall.cmake
file(STRINGS "${README}" lines REGEX "cmake --install build/demo --prefix ~/\\.local")
if(NOT lines)
  message(FATAL_ERROR "${README} gives no per-user install (cmake --install build/demo --prefix ~/.local)")
endif()
find_program(READELF readelf REQUIRED)
foreach(line IN LISTS lines)
  file(REMOVE_RECURSE "${PREFIX}")
  string(REGEX REPLACE "^.*(cmake --install build/demo --prefix ~/\\.local[^`#]*).*$" "\\1" command "${line}")
  string(STRIP "${command}" command)
  string(REPLACE "build/demo" "${BUILD_DIR}" command "${command}")
  string(REPLACE "~/.local" "${PREFIX}" command "${command}")
  separate_arguments(arguments UNIX_COMMAND "${command}")
  list(REMOVE_AT arguments 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${arguments}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "`${command}` failed:\n${output}")
  endif()
  set(tool "${PREFIX}/bin/brindle-split")
  foreach(file "${tool}" "${PREFIX}/share/man/man1/brindle-split.1"
          "${PREFIX}/share/bash-completion/completions/brindle-split")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "`${command}` installs no ${file}")
    endif()
  endforeach()
  execute_process(COMMAND "${READELF}" -S -W "${tool}" OUTPUT_VARIABLE sections RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR sections MATCHES "\\.debug_|\\.symtab")
    file(SIZE "${tool}" size)
    message(FATAL_ERROR "`${command}` installs an unstripped tool (${size} bytes)")
  endif()
  execute_process(COMMAND "${tool}" --version RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed tool does not run (${result}):\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
