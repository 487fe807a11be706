# The Debian package brindle_VERSION_ARCH.deb, made by CPack from this tree's
# install components (scripts/package.sh builds a release tree and runs cpack).
# Included at the end of the top CMakeLists, once every part has declared what
# it installs. Only for Linux trees: the Windows archive is made by the script
# from the cross build's own install.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# The shipped components, in the order of the package's description. Parts not
# in this tree (yet) declare no component and are left out.
set(brindle_shipped_components brindle-split vst2 vst3 lv2 clap)
get_cmake_property(brindle_declared_components COMPONENTS)
set(brindle_packaged_components "")
foreach(component IN LISTS brindle_shipped_components)
  if(component IN_LIST brindle_declared_components)
    list(APPEND brindle_packaged_components ${component})
  endif()
endforeach()

# Who makes it: the vendor and contact the modules tell hosts, read from where
# they are defined. Should that code change shape, the tree still builds, but it
# has no package configuration and scripts/package.sh stops.
function(brindle_read_identity variable file pattern)
  file(STRINGS "${PROJECT_SOURCE_DIR}/${file}" lines REGEX "${pattern}")
  if(lines MATCHES "${pattern}")
    set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    message(WARNING "packaging: no line matching '${pattern}' in ${file}; no package configuration")
    set(${variable} "" PARENT_SCOPE)
  endif()
endfunction()
brindle_read_identity(brindle_vendor effect/BrindleDescription.h "kManufacturer = \"([^\"]+)\"")
brindle_read_identity(brindle_contact effect/BrindleDescription.h "kVendorEmail = \"([^\"]+)\"")
brindle_read_identity(brindle_homepage effect/BrindleDescription.h "kVendorUrl = \"([^\"]+)\"")
if(NOT brindle_vendor OR NOT brindle_contact OR NOT brindle_homepage)
  return()
endif()

# Debian policy: the copyright file and, for a package whose upstream is its
# packager, the changelog as changelog.gz (gzip -9, no name or time inside, so
# the same text always gives the same bytes), both in /usr/share/doc/brindle.
set(brindle_changelog "${PROJECT_SOURCE_DIR}/packaging/debian/changelog")
set(brindle_changelog_gz "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${brindle_changelog}")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging")
execute_process(COMMAND gzip -9 -n -c "${brindle_changelog}"
  OUTPUT_FILE "${brindle_changelog_gz}" RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "packaging: gzip failed on ${brindle_changelog}")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${brindle_changelog_gz}"
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/brindle"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT package-docs)
list(APPEND brindle_packaged_components package-docs)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VENDOR "${brindle_vendor}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${brindle_vendor} <${brindle_contact}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "transient and sustain splitter: audio plug-ins and a file tool")
set(CPACK_PACKAGE_DESCRIPTION "\
Brindle splits a mono signal into a transient part and a sustained part that
add up to the input, sample for sample. Eight parameters (power averaging,
attack and release times and ratios, threshold, slope and knee softness) and
two factory presets shape the split. Brindle Stereo splits both channels with
one linked detector; Brindle Shaper and Brindle Shaper Stereo weight the two
parts and add them again.
.
This package holds the plug-ins as VST2 modules (/usr/lib/vst, one per
plug-in), a VST3 bundle (/usr/lib/vst3), an LV2 bundle (/usr/lib/lv2) and a
CLAP module (/usr/lib/clap), where Ardour, Qtractor and other hosts find them,
and the command-line splitter brindle-split, which writes the two stems of
audio files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_BRINDLE_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebStageTidy.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebDropLdconfig.cmake")
# Directories the install makes are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# One package holding every shipped component.
set(CPACK_COMPONENTS_ALL ${brindle_packaged_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME brindle)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${brindle_homepage}")
# The libraries the binaries link, as dpkg-shlibdeps finds them; the editor
# also opens DejaVu Sans by its file name when fontconfig offers no face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# brindle-split's completion in /usr/share/bash-completion/completions is loaded
# only by bash-completion's loader, which a minimal system lacks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")

include(CPack)
