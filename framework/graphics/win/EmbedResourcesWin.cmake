# plug_embed_resources on Windows: the files become resources of the module (type
# "PNG", the given ids) through a resource script compiled by windres, and the
# generated <name>() answers them from the module's resources, found through the
# module handle recorded when the module was loaded.
#
# The script is a source of every module or program that links <target>: resources
# inside a static library would be dropped by the linker, since nothing refers to
# them by symbol.
function(plug_embed_resources_win)
  cmake_parse_arguments(E "" "TARGET;FUNCTION" "RESOURCES" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${E_FUNCTION}.rc)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${E_FUNCTION}.cpp)
  set(rc "// Generated from the module's resource list; do not edit.\n")
  set(table "")
  list(LENGTH E_RESOURCES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET E_RESOURCES ${i} id)
    list(GET E_RESOURCES ${j} name)
    list(GET E_RESOURCES ${k} file)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "resource ${file} is missing")
    endif()
    string(APPEND rc "${id} PNG \"${file}\"\n")
    string(APPEND table "    {${id}, \"${name}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${script} CONTENT "${rc}")
  file(CONFIGURE OUTPUT ${source} CONTENT "// Generated from the module's resource list; do not edit.
#include <windows.h>

#include <vector>

#include \"framework/graphics/ModuleResources.h\"
#include \"framework/platform/win/ModuleInstance.h\"

namespace {

struct Wanted {
  int id;
  const char* name;
};
const Wanted kWanted[] = {
${table}};

std::vector<plug::EmbeddedResource> Load() {
  std::vector<plug::EmbeddedResource> found;
  HMODULE module = plug::win::ModuleInstance();
  for (const Wanted& wanted : kWanted) {
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(wanted.id), L\"PNG\");
    if (info == nullptr) continue;
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle != nullptr ? LockResource(handle) : nullptr;
    if (data == nullptr) continue;
    // Resource memory lives as long as the module: no copy is needed.
    found.push_back({wanted.id, wanted.name, static_cast<const uint8_t*>(data),
                     static_cast<size_t>(SizeofResource(module, info))});
  }
  return found;
}

}  // namespace

const plug::ModuleResources& ${E_FUNCTION}() {
  static const std::vector<plug::EmbeddedResource> table = Load();
  static const plug::ModuleResources resources(table.data(), table.size());
  return resources;
}
" @ONLY)
  target_sources(${E_TARGET} PRIVATE ${source} INTERFACE ${script})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  target_link_libraries(${E_TARGET} PUBLIC plug_win_module_instance)
endfunction()
