include(GoogleTest)
find_package(GTest REQUIRED)

# Labels that choose the extra trees a test runs in (scripts/test):
#   TSAN    threaded code: also the ThreadSanitizer tree and the optimised tree;
#   TIMING  depends on the frame clock or on how fast the code runs: also the optimised tree.
# kw_selected_tests builds every test registered in this tree, and nothing else.
if(NOT TARGET kw_selected_tests)
  add_custom_target(kw_selected_tests)
endif()

# The tests' precompiled headers (tests/pch): built once per tree and reused by every test
# program, which all share the tree's compile options. Tests that link the runner take the runner
# set, the others (host layer, audio device layer, tools) the framework and standard library.
# The header is named relative to tests/, so that the generated prefix is the same text in every
# checkout. A precompiled header is only used where
# the macros it saw are defined alike: SDL's flags define _REENTRANT (a no-op for glibc with
# _GNU_SOURCE), so every test program and both headers define it.
# Off by default: g++ does not write the same precompiled header twice, so a fresh clone builds
# its own and the compile cache then misses every test built with it; the test programs' unity
# units already save most of the header parsing, and hit the cache in any checkout.
option(KW_TEST_PCH "Precompile the tests' common headers" OFF)
# A test program's sources are compiled as one unit: the templates they instantiate alike (the
# framework's assertions, containers of values) are then generated once per program, not once
# per file. File-local names must therefore differ between the files of one program. One unit,
# not batches: the tests then register, and run, in the order of their files as before.
option(KW_TEST_UNITY "Compile each test program's sources together" ON)
if(KW_TEST_PCH AND NOT TARGET kw_test_pch_base)
  foreach(_set base runner)
    add_library(kw_test_pch_${_set} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/pch/PchSource.cpp)
    target_include_directories(kw_test_pch_${_set} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(kw_test_pch_${_set} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_compile_definitions(kw_test_pch_${_set} PRIVATE _REENTRANT)
  endforeach()
  target_precompile_headers(kw_test_pch_base PRIVATE [["pch/TestBase.h"]])
  target_link_libraries(kw_test_pch_runner PRIVATE runner_lib datafile)
  target_precompile_headers(kw_test_pch_runner PRIVATE [["pch/TestRunner.h"]])
endif()

# kw_test_program(<name> <run-var> SOURCES <files...> LIBS <targets...> LABELS <labels...>)
# The executable of one test program, linked with the test framework; <run-var> tells whether
# this tree runs it. In a tree limited to some labels (KW_ONLY_LABELS) a program with none of
# them still exists as a target, so that calls that follow keep working, but it is neither built
# by default nor run; a program the tree runs is built by kw_selected_tests.
function(kw_test_program name run_var)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(_run ON)
  if(KW_ONLY_LABELS)
    set(_run OFF)
    foreach(_label IN LISTS KW_ONLY_LABELS)
      if(_label IN_LIST T_LABELS)
        set(_run ON)
      endif()
    endforeach()
  endif()
  # The unit that compiles a program's sources together includes them by their paths from the
  # project's root, not absolute ones as CMake's own unity build writes them, so that its text
  # is the same in every checkout and the compile cache serves a fresh clone.
  if(KW_TEST_UNITY)
    set(_unity_text "// Generated: the sources of ${name}, compiled as one unit.\n")
    foreach(_source IN LISTS T_SOURCES)
      get_filename_component(_absolute ${_source} ABSOLUTE)
      file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_absolute})
      string(APPEND _unity_text "#include \"${_relative}\"\n")
    endforeach()
    set(_unity ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity.cpp)
    file(CONFIGURE OUTPUT ${_unity} CONTENT "${_unity_text}" @ONLY)
    set_source_files_properties(${T_SOURCES} PROPERTIES HEADER_FILE_ONLY ON)
    list(APPEND T_SOURCES ${_unity})
  endif()
  if(_run)
    add_executable(${name} ${T_SOURCES})
    add_dependencies(kw_selected_tests ${name})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(KW_TEST_UNITY)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    # The warning is for a header's class built on a file-local one; in a unity build every test
    # file is an included file and its fixtures are file-local by design.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KW_TEST_PCH)
    set(_pch kw_test_pch_base)
    foreach(_lib IN LISTS T_LIBS)
      if(_lib MATCHES "^(runner_lib|game|game_harness)$")
        set(_pch kw_test_pch_runner)
      endif()
    endforeach()
    target_precompile_headers(${name} REUSE_FROM ${_pch})
    target_compile_definitions(${name} PRIVATE _REENTRANT)
  endif()
  set(${run_var} ${_run} PARENT_SCOPE)
endfunction()

# kw_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENVIRONMENT <VAR=value...>])
# One test executable, run by CTest as one test (see kw_test_program for the labels).
function(kw_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  kw_test_program(${name} _run SOURCES ${T_SOURCES} LIBS ${T_LIBS} LABELS ${T_LABELS})
  if(NOT _run)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # The runner opens the audio device as it starts; tests (and the runner processes they start)
  # use SDL's silent driver unless they choose one.
  if(NOT T_ENVIRONMENT MATCHES "SDL_AUDIODRIVER=")
    list(APPEND T_ENVIRONMENT SDL_AUDIODRIVER=dummy)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
endfunction()

# kw_corpus_test(<name> <fuzz target> <corpus folder under tests/fuzz>)
# Replays a fuzz target's corpus through the target's own entry point in the normal test run.
function(kw_corpus_test name target corpus)
  kw_test(${name}
    SOURCES ${PROJECT_SOURCE_DIR}/tests/runner/Files/Runner/corpus_replay_test.cpp
            ${PROJECT_SOURCE_DIR}/tests/fuzz/${target}.cpp
    LIBS runner_lib ${ARGN})
  target_compile_definitions(${name} PRIVATE KW_FUZZ_CORPUS="${PROJECT_SOURCE_DIR}/tests/fuzz/${corpus}")
endfunction()

# kw_golden_test(<name> SOURCES <files...> LIBS <targets...>)
# Frames of the CPU device compared byte for byte with the PNG files in the golden folder beside
# the calling CMakeLists.txt (gputest::matchesGolden; KW_UPDATE_GOLDENS=1 rewrites them).
function(kw_golden_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(PNG REQUIRED)
  kw_test(${name}
    SOURCES ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/host/gpu/GpuTestUtil.cpp
    LIBS ${T_LIBS} PNG::PNG)
  target_compile_definitions(${name} PRIVATE KW_GPU_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
endfunction()
