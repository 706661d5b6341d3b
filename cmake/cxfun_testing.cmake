# Helpers of the test suite (tests/CMakeLists.txt includes this file).
include(GoogleTest)

# cxfun_add_test(name source... [HOST host...]): a GoogleTest program linked
# with the internal library, registered with CTest test by test. Each HOST is
# a host program (cxfun_add_host) that the test runs as a subprocess: the
# test is built after it and gets its path as a macro named for the target in
# capitals, HOST_ERRORS for host_errors.
function(cxfun_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "" "HOST")
  add_executable(${name} ${test_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE cxfun_core cxfun_test_support GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    CXFUN_BINARY_DIR="${PROJECT_BINARY_DIR}"
    CXFUN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  foreach(host IN LISTS test_HOST)
    string(TOUPPER "${host}" macro)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${host}>")
    add_dependencies(${name} ${host})
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# cxfun_add_host(name source...): a small host program that the process-level
# tests run as a subprocess to see exit statuses and printed bytes.
function(cxfun_add_host name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE cxfun_core)
endfunction()
