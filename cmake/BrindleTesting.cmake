# brindle_add_test(NAME <target> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
#
# Builds one GoogleTest executable and registers its cases with CTest.
# Tests labelled "concurrency" are also collected under the target
# `concurrency_tests`, which the ThreadSanitizer build builds on its own.
if(NOT TARGET concurrency_tests)
  add_custom_target(concurrency_tests)
endif()

# GoogleTest's header and the standard headers every test reads, compiled once per
# tree and reused by every test program: most of a test file's compile time is
# spent in them.
if(NOT TARGET brindle_test_pch)
  # A program of no tests of its own, so that the header is compiled as the test
  # programs are (position-independent executables).
  file(WRITE "${CMAKE_BINARY_DIR}/brindle_test_pch.cpp" "// The precompiled test headers' own unit.\n")
  add_executable(brindle_test_pch "${CMAKE_BINARY_DIR}/brindle_test_pch.cpp")
  target_link_libraries(brindle_test_pch PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(brindle_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <memory>
    <random> <string> <thread> <vector>)
endif()

function(brindle_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_precompile_headers(${T_NAME} REUSE_FROM brindle_test_pch)
  # A sanitizer tree runs no test labelled no-sanitizer: it neither builds nor lists them.
  if(BRINDLE_SANITIZE AND "no-sanitizer" IN_LIST T_LABELS)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    TEST_LIST ${T_NAME}_TESTS
    DISCOVERY_TIMEOUT 60)
  # The labels are set by a script CTest runs after discovery: passed through
  # gtest_discover_tests, a list of labels loses all but its first.
  if(T_LABELS)
    set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
    file(WRITE "${label_script}"
      "if(${T_NAME}_TESTS)\n"
      "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
  endif()
  if("concurrency" IN_LIST T_LABELS)
    add_dependencies(concurrency_tests ${T_NAME})
  endif()
endfunction()

# Qtractor's out-of-process plug-in scanner, the real host of the scanner tests
# (tests/vst2, tests/clap); where Debian puts it when it is not installed yet, so
# that those tests say so.
if(NOT WIN32)
  find_program(BRINDLE_QTRACTOR_SCANNER qtractor_plugin_scan
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qtractor /usr/lib/qtractor /usr/lib64/qtractor
    NO_DEFAULT_PATH)
  if(NOT BRINDLE_QTRACTOR_SCANNER)
    set(BRINDLE_QTRACTOR_SCANNER "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qtractor/qtractor_plugin_scan")
  endif()
endif()
