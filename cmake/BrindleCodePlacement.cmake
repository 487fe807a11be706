# brindle_align_functions(<targets...>)
#
# Every function of the targets starts on a 64-byte boundary, a cache line. The
# processing code (the Quor graph, the effect, the framework's block loop) is the
# same objects in every module, but each module links other code around them, so
# without this a hot function starts at a different offset within its cache line
# in each module, and so do the loops inside it (seen in a Release build as the
# CLAP module costing about a tenth more per sample than the others at 512 frames).
# With every function aligned, a function's code and its loops sit at the same
# offsets in every module that links it. The placement only: the instructions and
# so the results are the same. bench/modules/module_bench's BM_ModuleSpread* report
# the modules' cost per sample side by side.
# BRINDLE_ALIGN_FUNCTIONS=OFF leaves the placement to the linker, for comparing.
option(BRINDLE_ALIGN_FUNCTIONS "Start the processing code's functions on cache lines" ON)
function(brindle_align_functions)
  if(NOT BRINDLE_ALIGN_FUNCTIONS)
    return()
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-falign-functions=64>)
  endforeach()
endfunction()
