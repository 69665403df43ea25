# Included by scripts/fuzz (CMAKE_PROJECT_INCLUDE), so the normal build's lists stay as they
# are. runner_lib is defined later in the tree; the link resolves it when generating.
add_executable(fuzz_loader ${CMAKE_CURRENT_LIST_DIR}/fuzz_loader.cpp)
target_link_libraries(fuzz_loader PRIVATE runner_lib)
target_compile_options(fuzz_loader PRIVATE -fsanitize=fuzzer,address,undefined -Wall -Wextra)
target_link_options(fuzz_loader PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_loader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)

# INI texts: options.ini, save files and the files of the ini built-ins.
add_executable(fuzz_ini ${CMAKE_CURRENT_LIST_DIR}/fuzz_ini.cpp)
target_link_libraries(fuzz_ini PRIVATE runner_lib)
target_compile_options(fuzz_ini PRIVATE -fsanitize=fuzzer,address,undefined -Wall -Wextra)
target_link_options(fuzz_ini PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_ini PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)

# Image decoders: QOI-style "fioq"/"2zoq" blocks and PNG files.
foreach(_image qoi png)
  add_executable(fuzz_${_image} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${_image}.cpp)
  target_link_libraries(fuzz_${_image} PRIVATE runner_lib)
  target_compile_options(fuzz_${_image} PRIVATE -fsanitize=fuzzer,address,undefined -Wall -Wextra)
  target_link_options(fuzz_${_image} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(fuzz_${_image} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
