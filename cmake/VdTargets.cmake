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

# vd_tests(<name> DIR <tests-dir> [THREADED] [LIBS <lib>...])
# One test executable per component; every test runs in its own process on a fresh machine root.
# THREADED marks a component with threads of its own or called from several threads: only those
# are built in the ThreadSanitizer build (VD_TSAN).
function(vd_tests name)
  if(NOT VD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "THREADED" "DIR" "LIBS" ${ARGN})
  if(VD_TSAN AND NOT A_THREADED)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_bench\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/helper_[^/]*\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE testsupport_main ${A_LIBS})
  if(A_THREADED)
    set_property(GLOBAL APPEND PROPERTY VD_THREADED_TESTS ${name})
  endif()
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

# vd_fuzz_targets(<component> DIR <fuzz-dir> [LIBS <lib>...])
# Every <what>_fuzz.cpp in the folder defines LLVMFuzzerTestOneInput for one parser of outside
# data; its seed corpus is <fuzz-dir>/corpus/<what>/ (or <fuzz-dir>/corpus/ for a folder's only
# target). With VD_FUZZ (clang) each becomes the
# libFuzzer program <component>_<what>_fuzz, listed in fuzz_targets.txt of the build folder and
# built by the target `fuzz`. In the other builds each replays its corpus as a test, so a finding
# kept in the corpus stays a test in the sanitizer build too.
function(vd_fuzz_targets component)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*_fuzz.cpp)
  foreach(src ${srcs})
    get_filename_component(what ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" what ${what})
    set(corpus ${A_DIR}/corpus/${what})
    if(NOT IS_DIRECTORY ${corpus})  # a folder of one fuzz target may keep its corpus in corpus/
      set(corpus ${A_DIR}/corpus)
    endif()
    if(VD_FUZZ)
      set(target ${component}_${what}_fuzz)
      add_executable(${target} ${src})
      target_link_libraries(${target} PRIVATE ${A_LIBS})
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY VD_FUZZ_TARGETS "${target} ${corpus}")
      if(NOT TARGET fuzz)
        add_custom_target(fuzz)
      endif()
      add_dependencies(fuzz ${target})
    elseif(VD_BUILD_TESTS AND NOT VD_TSAN)
      set(target ${component}_${what}_fuzz_replay)
      add_executable(${target} ${src} ${CMAKE_SOURCE_DIR}/testsupport/src/fuzz_replay_main.cpp)
      target_link_libraries(${target} PRIVATE ${A_LIBS})
      add_test(NAME fuzz.${component}.${what} COMMAND ${target} ${corpus})
      set_tests_properties(fuzz.${component}.${what} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
endfunction()
