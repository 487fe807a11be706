# `cmake --install BUILD --component NAME` with a NAME that no part of this tree
# declares would install nothing and still succeed; this rule, which runs for
# every component, stops it instead and lists the components there are.
# Included at the end of the top CMakeLists, once every part has declared its
# install rules.
get_cmake_property(brindle_install_components COMPONENTS)
list(SORT brindle_install_components)
# (The install script runs under no policies: list(FIND), not IN_LIST.)
install(CODE "
  set(brindle_known_components \"${brindle_install_components}\")
  list(FIND brindle_known_components \"\${CMAKE_INSTALL_COMPONENT}\" brindle_found)
  if(CMAKE_INSTALL_COMPONENT AND brindle_found EQUAL -1)
    string(REPLACE \";\" \", \" brindle_listed \"\${brindle_known_components}\")
    message(FATAL_ERROR \"No install component '\${CMAKE_INSTALL_COMPONENT}' in this build; \"
                        \"its components: \${brindle_listed}\")
  endif()
" ALL_COMPONENTS)
