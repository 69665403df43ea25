# Included by scripts/fuzz (CMAKE_PROJECT_INCLUDE), so the normal build's lists stay as they
# are. runner_lib is defined later in the tree; the link resolves it when generating.
function(kw_fuzz_target name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE runner_lib)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -Wall -Wextra)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# The game data loader.
kw_fuzz_target(fuzz_loader)
# INI texts: options.ini, save files and the files of the ini built-ins.
kw_fuzz_target(fuzz_ini)
# Data-structure texts (the ds_*_read built-ins and the maps of save files).
kw_fuzz_target(fuzz_ds_text)
# Length-prefixed zlib blocks of byte streams.
kw_fuzz_target(fuzz_zstream)
# Image decoders: QOI-style "fioq"/"2zoq" blocks and PNG files.
kw_fuzz_target(fuzz_qoi)
kw_fuzz_target(fuzz_png)
# String built-ins on arbitrary texts and positions.
kw_fuzz_target(fuzz_strings)
