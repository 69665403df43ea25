#pragma once
// The sequence playback game: what its data file (written by the test) and its compiled logic
// (in the sequence runner) agree on.
#include <cstdint>

namespace seqgame {

enum Object : int32_t { OBJ_WATCHER, OBJ_ACTOR, OBJECT_COUNT };
// Rows of the compiled function table, in the order the runner registers them.
enum Row : int32_t {
    ROW_WATCHER_BEGIN_STEP,
    ROW_WATCHER_STEP,
    ROW_WATCHER_END_STEP,
    ROW_WATCHER_BROADCAST,
    ROW_ACTOR_STEP,
    ROW_COUNT
};

// The frame on whose step the game ends.
constexpr int32_t kFrames = 120;

} // namespace seqgame
