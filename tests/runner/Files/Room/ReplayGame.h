#pragma once
// The room-drawing replay game: what its data file (written by the test) and its compiled
// logic (in the replay runner) agree on.
#include <cstdint>

namespace replay {

enum Object : int32_t { OBJ_WALKER, OBJ_SPINNER, OBJ_FRAMED, OBJ_CONTROLLER, OBJECT_COUNT };
enum Sprite : int32_t { SPR_BALL, SPR_STAR, SPR_PATTERN, SPRITE_COUNT };
// Rows of the compiled function table, in the order the runner registers them.
enum Row : int32_t {
    ROW_WALKER_CREATE,
    ROW_WALKER_STEP,
    ROW_SPINNER_STEP,
    ROW_FRAMED_CREATE,
    ROW_FRAMED_DRAW,
    ROW_CONTROLLER_STEP,
    ROW_CONTROLLER_DRAW_GUI,
    ROW_COUNT
};

// The room's size, and the frame on whose step the game ends.
constexpr int32_t kRoomWidth = 480, kRoomHeight = 320;
constexpr int32_t kFrames = 120;

}  // namespace replay
