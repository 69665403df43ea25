#pragma once
// The demo game's compiled functions, by row of its compiled-function table: the data file's
// code ids (make_demo_data) and the table the demo runner registers (DemoGame.cpp) agree on
// these rows.
#include <cstdint>

namespace demo {

// Objects of the demo, by index in its OBJT chunk.
enum DemoObject : int32_t { OBJ_MOVER, OBJ_BALL, OBJ_PADDLE, OBJ_WALL, OBJ_PATROL, OBJ_CONTROLLER, OBJ_PLAYER,
                           DEMO_OBJECT_COUNT };

// Paths of the demo, by index in its PATH chunk.
enum DemoPath : int32_t { PTH_PATROL, DEMO_PATH_COUNT };

// Rooms of the demo, by index in its ROOM chunk, and how many frames each runs.
enum DemoRoom : int32_t { ROOM_FIELD, ROOM_YARD, DEMO_ROOM_COUNT };
constexpr int32_t DEMO_FRAMES_PER_ROOM = 30;

// Fonts of the demo, by index in its FONT chunk.
enum DemoFont : int32_t { FNT_TITLE, DEMO_FONT_COUNT };

// Sounds of the demo, by index in its SOND chunk.
enum DemoSound : int32_t { SND_TONE, SND_CHIME, DEMO_SOUND_COUNT };

// Audio groups of the demo, by index in its AGRP chunk: the default group's sounds are in the
// data file, the chimes in a file of their own beside it.
enum DemoAudioGroup : int32_t { AGRP_DEFAULT, AGRP_CHIMES, DEMO_AUDIO_GROUP_COUNT };
constexpr const char* DEMO_CHIMES_FILE = "audiogroup1.dat";

// Rows of the compiled-function table.
enum DemoRow : int32_t {
    ROW_MOVER_CREATE,
    ROW_MOVER_STEP,
    ROW_BALL_COLLISION_WALL,
    ROW_PADDLE_COLLISION_BALL,
    ROW_PATROL_CREATE,
    ROW_PATROL_END_OF_PATH,
    ROW_CONTROLLER_STEP,
    ROW_PLAYER_LEFT,
    ROW_PLAYER_UP,
    ROW_PLAYER_RIGHT,
    ROW_PLAYER_DOWN,
    ROW_CONTROLLER_CREATE,
    ROW_CONTROLLER_SPACE,
    ROW_CONTROLLER_AUDIO_GROUP_LOADED,
    ROW_CONTROLLER_DRAW,
    ROW_PATROL_DRAW,
    ROW_CONTROLLER_DRAW_GUI,
    DEMO_ROW_COUNT
};

// Hands the demo game's table to the runner (before the data file loads).
void RegisterGame();

} // namespace demo
