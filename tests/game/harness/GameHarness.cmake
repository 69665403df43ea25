# The game_harness library (tests/game/harness): used by the harness tests and by the replay
# benchmark, whose tree builds no tests.
if(NOT TARGET game_harness)
  set(_harness ${PROJECT_SOURCE_DIR}/tests/game/harness)
  add_library(game_harness STATIC ${_harness}/Harness.cpp ${_harness}/Verbs.cpp ${_harness}/Replay.cpp)
  target_include_directories(game_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests/game ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(game_harness PUBLIC game runner_lib PRIVATE datafile worldgen_lib)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KW_SDL2_HARNESS REQUIRED IMPORTED_TARGET sdl2)
  target_link_libraries(game_harness PRIVATE PkgConfig::KW_SDL2_HARNESS)
  target_compile_definitions(game_harness PRIVATE KW_WORLD_FILE="${KW_WORLD_FILE}"
                             KW_REPLAY_DIR="${PROJECT_SOURCE_DIR}/tests/game/replays"
                             KW_GAME_ASSETS="${KW_GAME_ASSETS}")
  add_dependencies(game_harness world)
endif()
