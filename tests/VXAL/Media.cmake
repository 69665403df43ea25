# kw_vxal_media(<target> <folder>): the audio test media, made at build time. A generator
# writes deterministic WAV sources; oggenc encodes each to Ogg Vorbis with a fixed serial
# number and quality. An encoder update may change the Ogg bytes, so users compare decoded
# audio with its source.
function(kw_vxal_media target folder)
  find_program(KW_OGGENC oggenc REQUIRED)
  add_executable(${target}_gen ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/media_gen.cpp)
  target_include_directories(${target}_gen PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(_outputs)
  set(_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} COMMAND ${target}_gen ${folder})
  foreach(_name sine_mono sine_stereo sweep_mono noise_stereo)
    list(APPEND _outputs ${folder}/${_name}.wav ${folder}/${_name}.ogg)
    list(APPEND _commands COMMAND ${KW_OGGENC} -Q --serial 4242 -q 4 -o ${folder}/${_name}.ogg ${folder}/${_name}.wav)
  endforeach()
  add_custom_command(OUTPUT ${_outputs} ${_commands}
    DEPENDS ${target}_gen ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestMedia.h VERBATIM)
  add_custom_target(${target} DEPENDS ${_outputs})
endfunction()
