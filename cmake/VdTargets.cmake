# Small helpers so that each component declares its library, tests and benchmarks in a few lines.
# Sources are picked up by folder, so adding a file needs no edit here.

# vd_shared_library(<name> DIR <src-dir> [PUBLIC_INCLUDE <dir>...] [LIBS <lib>...])
function(vd_shared_library name)
  cmake_parse_arguments(A "" "DIR" "PUBLIC_INCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# vd_tests(<name> DIR <tests-dir> [LIBS <lib>...])
# One test executable per component; every test runs in its own process on a fresh machine root.
function(vd_tests name)
  if(NOT VD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_bench\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/helper_[^/]*\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE testsupport_main ${A_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()

# vd_benchmark(<name> SOURCES <file>... [LIBS <lib>...])
function(vd_benchmark name)
  if(NOT VD_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE testsupport benchmark::benchmark ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY VD_BENCHMARKS ${name})
endfunction()
