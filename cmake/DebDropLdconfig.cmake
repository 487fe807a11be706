# CPack post-build script of the Debian package. CPack adds a postinst and a
# postrm that run ldconfig as soon as a shared object lies anywhere below
# /usr/lib, and the modules in /usr/lib/vst, /usr/lib/clap, ... do; but no
# module is in the linker's search path, so the scripts only cost time and
# Debian's checks object to them. This takes them out of the built package again.
# Runs with CPACK_PACKAGE_FILES (the built packages) set.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      # Only CPack's own script: nothing but the shell line, set -e and ldconfig.
      string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|ldconfig|fi|[ \t\n]" "" rest "${text}")
      if(rest STREQUAL "")
        file(REMOVE "${path}")
        set(changed TRUE)
      endif()
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND sh -c "umask 022 && dpkg-deb --root-owner-group --build \"$0\" \"$1\" >/dev/null"
        "${tree}" "${package}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-deb could not rebuild ${package}")
    endif()
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
