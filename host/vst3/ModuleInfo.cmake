# Contents/Resources/moduleinfo.json in the bundle: the factory's answers, for
# hosts that scan without loading the module. A small program built from the
# module's own description writes it; in a cross build that program is compiled
# for the build machine by its own compiler, so no emulator runs during the build.
#
#   brindle_vst3_module_info(MODULE_TARGET BUNDLE_DIR BUNDLE_NAME INSTALL_BUNDLE_DIR)

set(brindle_vst3_module_info_dir ${CMAKE_CURRENT_LIST_DIR})

function(brindle_vst3_module_info module bundle_dir bundle_name install_bundle_dir)
  set(here ${brindle_vst3_module_info_dir})
  get_property(plugin_list GLOBAL PROPERTY BRINDLE_PLUGIN_LIST_SOURCES)
  get_property(plugin_list_headers GLOBAL PROPERTY BRINDLE_PLUGIN_LIST_HEADERS)
  if(NOT plugin_list)
    message(FATAL_ERROR "host/vst3: the effect names no list of plug-ins (add effect/ before this folder)")
  endif()
  set(sources ${here}/Vst3ModuleInfoMain.cpp ${here}/Vst3ModuleInfo.cpp ${here}/Vst3Identity.cpp
      ${plugin_list})
  set(output ${bundle_dir}/Contents/Resources/moduleinfo.json)

  if(CMAKE_CROSSCOMPILING)
    find_program(BRINDLE_BUILD_MACHINE_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(generator ${CMAKE_CURRENT_BINARY_DIR}/brindle_vst3_moduleinfo-build-machine)
    set(headers
      ${here}/Vst3ModuleInfo.h ${here}/Vst3Identity.h ${here}/Vst3Abi.h
      ${plugin_list_headers}
      ${PROJECT_SOURCE_DIR}/framework/plug/ModuleContents.h
      ${PROJECT_SOURCE_DIR}/framework/plug/PluginDescription.h
      ${CMAKE_BINARY_DIR}/generated/BrindleVersion.h)
    add_custom_command(OUTPUT ${generator}
      COMMAND ${BRINDLE_BUILD_MACHINE_CXX} -std=c++17 -O1
              -I${PROJECT_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated
              ${sources} -o ${generator}
      DEPENDS ${sources} ${headers}
      COMMENT "Building the moduleinfo.json writer for the build machine"
      VERBATIM)
    set(generator_dependency ${generator})
  else()
    add_executable(brindle_vst3_moduleinfo ${sources})
    target_include_directories(brindle_vst3_moduleinfo PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(brindle_vst3_moduleinfo PRIVATE brindle_version)
    set(generator $<TARGET_FILE:brindle_vst3_moduleinfo>)
    set(generator_dependency brindle_vst3_moduleinfo)
  endif()

  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}/Contents/Resources
    COMMAND ${generator} ${output} ${bundle_name}
    DEPENDS ${generator_dependency}
    COMMENT "Writing ${bundle_name}.vst3/Contents/Resources/moduleinfo.json"
    VERBATIM)
  add_custom_target(${module}_moduleinfo_json DEPENDS ${output})
  add_dependencies(${module} ${module}_moduleinfo_json)
  get_target_property(components ${module} BRINDLE_MODULE_COMPONENTS)
  foreach(component ${components})
    install(FILES ${output}
      COMPONENT ${component}
      DESTINATION "${install_bundle_dir}/Contents/Resources")
  endforeach()
endfunction()
