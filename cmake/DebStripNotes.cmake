# CPack pre-build script of the Debian package: the staged binaries, already
# stripped by CPack, also lose the .comment and .note sections (compiler
# version strings no one reads), as Debian's own dh_strip does.
# Runs with CPACK_TEMPORARY_INSTALL_DIRECTORY (the staging folder) and
# CPACK_BRINDLE_STRIP (the toolchain's strip) set.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_BRINDLE_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "strip failed on ${file}")
    endif()
  endif()
endforeach()
