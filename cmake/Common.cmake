# Warnings on everywhere; floating point kept strict so that the CPU device and the
# game's single-precision motion give the same bytes in every build.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(KW_SANITIZE)
  add_compile_options(-fsanitize=${KW_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KW_SANITIZE})
endif()

# Helper: one library per source tree, gathering its units.
function(kw_glob_sources out)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# Adds every direct sub-folder of the current source folder that has a CMakeLists.txt,
# and returns their names, so that a tree grows by adding folders only.
function(kw_add_subdirectories out)
  file(GLOB _dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(_names)
  foreach(dir ${_dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      get_filename_component(_name ${dir} NAME)
      add_subdirectory(${_name})
      list(APPEND _names ${_name})
    endif()
  endforeach()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()
