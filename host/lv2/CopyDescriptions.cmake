# cmake -DBUNDLE=<bundle folder> -DTTL=<generated folder> -P CopyDescriptions.cmake
# Puts the generated description files into the bundle, and takes out any .ttl
# file there that the generator no longer writes.
cmake_minimum_required(VERSION 3.25)
file(GLOB present "${BUNDLE}/*.ttl")
file(GLOB generated RELATIVE "${TTL}" "${TTL}/*.ttl")
foreach(file ${present})
  get_filename_component(name "${file}" NAME)
  if(NOT name IN_LIST generated)
    file(REMOVE "${file}")
  endif()
endforeach()
foreach(name ${generated})
  file(COPY_FILE "${TTL}/${name}" "${BUNDLE}/${name}" ONLY_IF_DIFFERENT)
endforeach()
