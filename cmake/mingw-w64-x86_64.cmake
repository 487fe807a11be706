# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain (posix thread
# model, g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The C and C++ runtimes and winpthread are linked statically, so the modules and
# test programs need nothing but system DLLs beside them.
#
# BRINDLE_MINGW_PREFIX (optional): a folder of libraries built for this target
# (scripts/windows.sh puts GoogleTest and the Boost headers there); it is searched
# like the toolchain's own sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRINDLE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRINDLE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRINDLE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRINDLE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BRINDLE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${BRINDLE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${BRINDLE_MINGW_TRIPLE})
if(BRINDLE_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${BRINDLE_MINGW_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRINDLE_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers only for libraries built for this target, never the build
# machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${BRINDLE_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# g++ on Linux always defines _GNU_SOURCE, which brings M_PI and friends even in
# strict C++17; mingw's <cmath> needs this instead.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# Static runtime: libgcc, libstdc++ and winpthread go into each binary.
set(brindle_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${brindle_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${brindle_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${brindle_static_runtime}")

# Test programs run under Wine (ctest and GoogleTest's test discovery use this).
find_program(BRINDLE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(BRINDLE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRINDLE_WINE})
endif()
