# brindle_add_test(NAME <target> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
#
# Builds one GoogleTest executable and registers its cases with CTest.
# Tests labelled "concurrency" are also collected under the target
# `concurrency_tests`, which the ThreadSanitizer build builds on its own.
if(NOT TARGET concurrency_tests)
  add_custom_target(concurrency_tests)
endif()

function(brindle_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
  if("concurrency" IN_LIST T_LABELS)
    add_dependencies(concurrency_tests ${T_NAME})
  endif()
endfunction()
