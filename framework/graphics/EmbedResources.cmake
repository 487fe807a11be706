# plug_embed_resources(TARGET <target> FUNCTION <name> RESOURCES <id> <name> <file> ...)
#
# Builds the files into <target> as a resource table: a generated source defines
#   const plug::ModuleResources& <name>();
# answering each file's bytes under its id and name. The files are read at build time;
# nothing is read at run time.


include(${CMAKE_CURRENT_LIST_DIR}/win/EmbedResourcesWin.cmake)

function(plug_embed_resources)
  if(WIN32)
    # Windows modules carry the files as real module resources (resource script).
    plug_embed_resources_win(${ARGN})
    return()
  endif()
  cmake_parse_arguments(E "" "TARGET;FUNCTION" "RESOURCES" ${ARGN})
  set(PLUG_EMBED_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResourcesScript.cmake)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${E_FUNCTION}.cpp)
  set(args "")
  set(files "")
  list(LENGTH E_RESOURCES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET E_RESOURCES ${i} id)
    list(GET E_RESOURCES ${j} name)
    list(GET E_RESOURCES ${k} file)
    list(APPEND args "${id}|${name}|${file}")
    list(APPEND files ${file})
  endforeach()
  string(REPLACE ";" "," joined "${args}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${E_FUNCTION} "-DRESOURCES=${joined}"
            -P ${PLUG_EMBED_SCRIPT}
    DEPENDS ${files} ${PLUG_EMBED_SCRIPT}
    COMMENT "Embedding resources into ${E_TARGET}"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${output})
endfunction()
