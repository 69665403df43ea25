#pragma once
// The rollback test game: what its data file (written by the test) and its compiled logic (in
// the rollback game runner) agree on.
#include <cstdint>

namespace rollbackgame {

enum Object : int32_t { OBJ_CONTROLLER, OBJ_PLAYER, OBJECT_COUNT };
// Rows of the compiled function table, in the order the runner registers them.
enum Row : int32_t { ROW_CONTROLLER_CREATE, ROW_CONTROLLER_DRAW, ROW_PLAYER_CREATE, ROW_PLAYER_STEP, ROW_COUNT };

// Environment of the runner: the players of the sync test, the frames to run, and whether the
// players' step reads a counter that no saved state holds (a desync).
constexpr const char* kPlayersVariable = "KW_ROLLBACK_PLAYERS";
constexpr const char* kFramesVariable = "KW_ROLLBACK_FRAMES";
constexpr const char* kLeakVariable = "KW_ROLLBACK_LEAK";

} // namespace rollbackgame
