# Included by scripts/fuzz (CMAKE_PROJECT_INCLUDE), so the normal build's lists stay as they
# are. runner_lib is defined later in the tree; the link resolves it when generating.
# kw_fuzz_target(<name> [<library>]): links runner_lib unless another library is named.
function(kw_fuzz_target name)
  set(_lib runner_lib)
  if(ARGC GREATER 1)
    set(_lib ${ARGV1})
  endif()
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${_lib})
  target_compile_features(${name} PRIVATE cxx_std_20)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -Wall -Wextra)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# The game data loader (the options and extension chunks among the rest).
kw_fuzz_target(fuzz_loader)
# The inspection of library files that do not load.
kw_fuzz_target(fuzz_library_file)
# INI texts: options.ini, save files and the files of the ini built-ins.
kw_fuzz_target(fuzz_ini)
# Data-structure texts (the ds_*_read built-ins and the maps of save files).
kw_fuzz_target(fuzz_ds_text)
# Length-prefixed zlib blocks of byte streams.
kw_fuzz_target(fuzz_zstream)
# Image decoders: QOI-style "fioq"/"2zoq" blocks and PNG files.
kw_fuzz_target(fuzz_qoi)
kw_fuzz_target(fuzz_png)
# GIF and JPEG images, and DDS headers with their payloads.
kw_fuzz_target(fuzz_gif)
kw_fuzz_target(fuzz_jpeg)
kw_fuzz_target(fuzz_dds)
# Sprites made from image bytes of every kind and from "data:" URLs.
kw_fuzz_target(fuzz_sprite_image)
# Vector sprite payloads (both readers) and their embedded bitmaps.
kw_fuzz_target(fuzz_vector_data)
# Audio streams: Ogg Vorbis images and WAV data.
kw_fuzz_target(fuzz_vorbis VXAL)
kw_fuzz_target(fuzz_wav VXAL)
# SOND, AGRP and AUDO bodies and audio-group files.
kw_fuzz_target(fuzz_audio_chunks)
# Shader blobs of shader assets, parsed and made into device programs.
kw_fuzz_target(fuzz_shader_blob)
# String built-ins on arbitrary texts and positions.
kw_fuzz_target(fuzz_strings)
# Buffer files loaded and inflated, and scripts of buffer operations.
kw_fuzz_target(fuzz_buffer_inflate)
kw_fuzz_target(fuzz_buffer_ops)
# Controller-mapping texts: "gamecontrollerdb.txt", the environment line and script lines.
kw_fuzz_target(fuzz_gamepad_mapping)
# JSON texts: json_parse, json_decode and the ds_map reader, then back to text.
kw_fuzz_target(fuzz_json)
# Texture-group definitions given to texturegroup_add as JSON text.
kw_fuzz_target(fuzz_texturegroup_definition)
# The text file reader: files opened by file_text_open_read and read to the end.
kw_fuzz_target(fuzz_text_reader)
# HTTP response header blocks and URLs.
kw_fuzz_target(fuzz_http_response)
# TrueType 'kern' tables of font files.
kw_fuzz_target(fuzz_font_kern)
# Raw input playback files of any length.
kw_fuzz_target(fuzz_input_playback)
# Debug recorder recordings (debug_input_playback) played to their end.
kw_fuzz_target(fuzz_debug_input_playback)
# The virtual keys' saved-game block.
kw_fuzz_target(fuzz_virtual_key_save)
# Room states of saved games, read back and written again.
kw_fuzz_target(fuzz_room_state)
# Saved games queued into a small running game and applied.
kw_fuzz_target(fuzz_save_game)
target_link_libraries(fuzz_save_game PRIVATE datafile)
# Sockets: framed messages over chunk sequences, a WebSocket server's client (upgrade request and
# frames), and the client handshake over any greeting and answer.
kw_fuzz_target(fuzz_socket_unpack)
kw_fuzz_target(fuzz_websocket_server)
kw_fuzz_target(fuzz_client_handshake)
# Reliable-UDP datagrams, acknowledgements and resends.
kw_fuzz_target(fuzz_rely_incoming)
# CSV texts of load_csv.
kw_fuzz_target(fuzz_csv)
# WebSocket URLs, and the upgrade responses and frames a WebSocket client reads.
kw_fuzz_target(fuzz_websocket_url)
kw_fuzz_target(fuzz_websocket_client_reader)
# What the live-wallpaper host sends.
kw_fuzz_target(fuzz_wallpaper_host)
# Secure map texts of ds_map_secure_load and ds_map_secure_load_buffer.
kw_fuzz_target(fuzz_secure_map)
# Zip archives extracted from memory.
kw_fuzz_target(fuzz_unzip)
# Video files opened, read and sought through the video source.
kw_fuzz_target(fuzz_video)
# PSEM then PSYS bodies, and systems made from what they load.
kw_fuzz_target(fuzz_particle_chunks)
# The ACRV and SEQN chunks, ACRV first.
kw_fuzz_target(fuzz_sequence_chunks)
# Physics fixtures from arbitrary shapes and points, bound in a world that is stepped.
kw_fuzz_target(fuzz_physics_fixtures)
# Filter and effect definition texts.
kw_fuzz_target(fuzz_effect_info)
# The UILR chunk, and the JSON text of flexpanel_create_node.
kw_fuzz_target(fuzz_uilayer_chunk)
kw_fuzz_target(fuzz_flexpanel_json)
# "hiscore.dat" files of the high-score table.
kw_fuzz_target(fuzz_highscore)
# The overlay console's tokeniser and completion candidates.
kw_fuzz_target(fuzz_console)
# Rollback states loaded into a small running game (with and without id list), lone values and
# standalone decoding; and the state diff over two arbitrary blocks.
kw_fuzz_target(fuzz_rollback_state)
target_link_libraries(fuzz_rollback_state PRIVATE datafile)
kw_fuzz_target(fuzz_rollback_diff)
target_link_libraries(fuzz_rollback_diff PRIVATE datafile)
# Source lines of bytecode: line maps of any text, and debug-symbol files.
kw_fuzz_target(fuzz_debug_lines)
# Our skeleton JSON (read and posed), the atlas text, and the sprite chunk's skeleton block.
kw_fuzz_target(fuzz_skeleton_json)
kw_fuzz_target(fuzz_skeleton_atlas)
kw_fuzz_target(fuzz_skeleton_block)
# Debugger packets to ProcessDebugPacket on a small game (every command and the batches).
kw_fuzz_target(fuzz_debug_packet)
