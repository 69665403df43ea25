include(GoogleTest)
find_package(GTest REQUIRED)

# kw_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One test executable, run by CTest as one test. In the ThreadSanitizer tree
# (KW_TSAN_ONLY) only executables labelled TSAN are built.
function(kw_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KW_TSAN_ONLY AND NOT "TSAN" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
