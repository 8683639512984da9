# Helpers shared by every folder: tests, fuzz targets and benchmarks.

# Each test process sees HOME, XDG folders and TMPDIR inside the build tree, never the user's.
set(TALVERIN_TEST_ROOT ${CMAKE_BINARY_DIR}/test-home)
foreach(_dir home data config cache runtime tmp)
  file(MAKE_DIRECTORY ${TALVERIN_TEST_ROOT}/${_dir})
endforeach()
set(TALVERIN_TEST_ENVIRONMENT
  HOME=${TALVERIN_TEST_ROOT}/home
  XDG_DATA_HOME=${TALVERIN_TEST_ROOT}/data
  XDG_CONFIG_HOME=${TALVERIN_TEST_ROOT}/config
  XDG_CACHE_HOME=${TALVERIN_TEST_ROOT}/cache
  XDG_RUNTIME_DIR=${TALVERIN_TEST_ROOT}/runtime
  TMPDIR=${TALVERIN_TEST_ROOT}/tmp
  no_proxy=127.0.0.1,localhost
  NO_PROXY=127.0.0.1,localhost)
# Tests talk only to servers on 127.0.0.1: no proxy of the user's environment reaches them.
set(TALVERIN_TEST_UNSET_PROXIES
  http_proxy=unset: HTTP_PROXY=unset: https_proxy=unset: HTTPS_PROXY=unset:
  ftp_proxy=unset: FTP_PROXY=unset: all_proxy=unset: ALL_PROXY=unset:)

# The tests labelled "tsan" also run under ThreadSanitizer; this target builds only them.
if(TALVERIN_TESTS)
  add_custom_target(tsan_tests)
endif()

# Checking builds spend the optimiser on the code under test; the tests' own code builds faster
# without it.
function(talverin_test_code_options target)
  if(TALVERIN_SANITIZE OR TALVERIN_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Every test target reuses one precompiled header of the test framework and the standard
# headers most tests include, made once by this executable of no tests.
if(TALVERIN_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/test_headers.cpp "")
  add_executable(test_headers ${CMAKE_BINARY_DIR}/test_headers.cpp)
  talverin_test_code_options(test_headers)
  target_link_libraries(test_headers PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(test_headers PRIVATE "SHELL:-Xclang -fno-pch-timestamp") # so ccache can keep it
  endif()
  target_precompile_headers(test_headers PRIVATE <gtest/gtest.h> <filesystem> <fstream> <functional>
    <map> <sstream> <string> <thread> <vector>)
endif()

# talverin_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [FIXTURES ...] [PREFIX text]
#                   [ENVIRONMENT name=value ...] [NO_MAIN] [PROCESS_PER_TEST])
# An executable's tests run in one process, as one ctest test named <PREFIX><name>: starting
# a sanitized process costs about half a second, more than most tests. PROCESS_PER_TEST
# instead runs each test in a process of its own, named <PREFIX><suite>.<test>.
# FIXTURES names ctest fixtures the tests require; ENVIRONMENT adds to the tests'
# environment; NO_MAIN leaves the main to the test's own sources.
function(talverin_add_test name)
  if(NOT TALVERIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "NO_MAIN;PROCESS_PER_TEST" "PREFIX" "SOURCES;LIBS;LABELS;FIXTURES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  talverin_test_code_options(${name})
  target_precompile_headers(${name} REUSE_FROM test_headers)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan_tests ${name})
  endif()
  set(_environment ${TALVERIN_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  if(NOT ARG_PROCESS_PER_TEST)
    add_test(NAME ${ARG_PREFIX}${name} COMMAND ${name})
    set_tests_properties(${ARG_PREFIX}${name} PROPERTIES ENVIRONMENT "${_environment}" ENVIRONMENT_MODIFICATION
      "${TALVERIN_TEST_UNSET_PROXIES}" LABELS "${ARG_LABELS}" FIXTURES_REQUIRED "${ARG_FIXTURES}")
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS TEST_PREFIX "${ARG_PREFIX}")
  # Discovery splits list values of PROPERTIES, so the environment and labels are set on
  # the discovered tests by a file that ctest reads after the discovery's own.
  set(_properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${_properties_file}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${_environment}\" ENVIRONMENT_MODIFICATION \"${TALVERIN_TEST_UNSET_PROXIES}\" LABELS \"${ARG_LABELS}\" FIXTURES_REQUIRED \"${ARG_FIXTURES}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_properties_file})
endfunction()

# talverin_add_fuzz(<name> SOURCES ... LIBS ...)
# With TALVERIN_FUZZ a libFuzzer binary; otherwise a replay driver that ctest runs over
# fuzz/corpus/<name>/, so every committed seed and finding stays a regression test.
function(talverin_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(TALVERIN_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE fuzz_replay_driver)
    if(TALVERIN_TESTS)
      add_test(NAME ${name}_replay COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
      set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${TALVERIN_TEST_ENVIRONMENT}"
        ENVIRONMENT_MODIFICATION "${TALVERIN_TEST_UNSET_PROXIES}" LABELS fuzz)
    endif()
  endif()
endfunction()

# talverin_add_bench(<name> SOURCES ... LIBS ...)
function(talverin_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  # A checking build only compiles the benchmarks, to keep them building, and never runs
  # them: their own code goes uninstrumented and unoptimised, which compiles fastest.
  if(TALVERIN_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -fno-sanitize=all)
  endif()
endfunction()

# Every library reuses one precompiled header of the standard headers most sources include:
# they make up most of each source's compile time. Libraries built with other language
# settings (hidden visibility) keep their own compile.
file(WRITE ${CMAKE_BINARY_DIR}/library_headers.cpp "")
add_library(library_headers OBJECT ${CMAKE_BINARY_DIR}/library_headers.cpp)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(library_headers PRIVATE "SHELL:-Xclang -fno-pch-timestamp") # so ccache can keep it
endif()
# Threads are a language setting a precompiled header must share with its users; the toolkit's
# libraries ask for them, so every library has them.
target_compile_options(library_headers PRIVATE -pthread)
target_precompile_headers(library_headers PRIVATE
  <algorithm> <array> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <sstream> <stdexcept> <string> <string_view> <utility> <vector>)

function(talverin_share_library_headers directory)
  get_property(_targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    get_target_property(_visibility ${_target} CXX_VISIBILITY_PRESET)
    if(_type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" AND NOT _target STREQUAL "library_headers"
       AND NOT _visibility)
      target_precompile_headers(${_target} REUSE_FROM library_headers)
      target_compile_options(${_target} PRIVATE -pthread)
    endif()
  endforeach()
  get_property(_subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(_subdirectory IN LISTS _subdirectories)
    talverin_share_library_headers(${_subdirectory})
  endforeach()
endfunction()
