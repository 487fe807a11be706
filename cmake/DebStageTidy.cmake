# CPack pre-build script of the Debian package: the staged tree, already
# stripped by CPack, made the way Debian's own tools leave a package's files:
# - binaries lose the .comment and .note sections (compiler version strings no
#   one reads), as dh_strip does;
# - manual pages are compressed with gzip -9 and no name or time inside, as
#   dh_compress does (man reads them so; Debian policy wants them so), and links
#   to them follow.
# Runs with CPACK_TEMPORARY_INSTALL_DIRECTORY (the staging folder) and
# CPACK_BRINDLE_STRIP (the toolchain's strip) set.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "/share/man/" AND NOT file MATCHES "\\.gz$")
    if(IS_SYMLINK "${file}")
      file(READ_SYMLINK "${file}" target)
      file(REMOVE "${file}")
      file(CREATE_LINK "${target}.gz" "${file}.gz" SYMBOLIC)
    else()
      execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${file}")
      endif()
    endif()
    continue()
  endif()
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
