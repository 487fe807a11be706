# Included right after project() in the Windows cross build
# (-DCMAKE_PROJECT_INCLUDE=cmake/mingw-w64-project.cmake, set by scripts/windows.sh).
#
# On Linux, GoogleTest's package brings Threads::Threads into the top directory and
# some test folders rely on that; the mingw build of GoogleTest uses Windows threads
# and brings nothing, so the target is provided here the same way.
find_package(Threads REQUIRED)
