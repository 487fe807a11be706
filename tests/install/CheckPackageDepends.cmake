# The Debian package brings what its files need to work: brindle-split's bash
# completion (in /usr/share/bash-completion/completions) is loaded only by
# bash-completion's loader, so that package must be among Depends or Recommends.
#   cmake -DCONFIG=<build>/CPackConfig.cmake -P CheckPackageDepends.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${CONFIG}")
  message(FATAL_ERROR "no package configuration ${CONFIG} (see the configure warnings)")
endif()
include("${CONFIG}")
if("brindle-split" IN_LIST CPACK_COMPONENTS_ALL)
  set(relations "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
  if(NOT relations MATCHES "(^|[ ,])bash-completion([ ,(]|$)")
    message(FATAL_ERROR "the package installs a bash completion but neither depends on nor "
                        "recommends bash-completion (Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}; "
                        "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS})")
  endif()
endif()
