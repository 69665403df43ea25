#pragma once
// The headless harness for game logic: one run of the real runner in this process, on the
// no-window form, at a fixed step of 1,000,000 / 60 microseconds per frame, with input posted
// through the host layer from a timed script, every presented frame hashed (pixels and a digest
// of the game state), the audio requests and optionally the draws logged, and the save area a
// fresh folder. The runner keeps process-wide state: one run per process (ctest runs each test
// of a gtest_discover_tests executable in its own process).
//
// Input script, one line per event, frames counted from 1 (frame N is the N-th frame the main
// loop runs; its input is posted where the host's queue is pumped just before it):
//   12 press right            a key down (letters, digits, left, right, up, down, space,
//   40 release right          enter, escape, shift, control, alt, tab, backspace, f1..f12)
//   20 mouse move 100 80      client pixels
//   21 mouse press left       left, right or middle; "mouse release left"
//   60 pad 0 button a down    an SDL virtual pad (an Xbox 360 controller) per pad number;
//   70 pad 0 axis lx -1       buttons and axes by SDL's game-controller names, axes -1..1
//   80 verb jump press        the verb's default key or button (Verbs.h); "verb jump release"
// Blank lines and lines starting with "#" are skipped.
//
// Which level to use: the lowest that shows the behaviour.
//   L0  RunScripts: one script called directly, the runtime up over a one-room file.
//   L1  RunGame over a scene of worldgen::BuildSubset: one object (or a few) in one small room.
//   L2  RunGame over WorldFile(): the generated world; for flows across rooms only, a few per
//       area of the game, never a test per behaviour.
// An L0 or L1 test process under the sanitizers costs about what the process start costs
// (some 0.3 s, most of it loading the shared runtime and the sanitizers' set-up); an L2 run
// loads the whole world and costs seconds.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CInstance;

namespace harness {

// A value read from the game, as text for strings and as a number for numbers.
struct Value {
    enum Kind { Undefined, Number, String, Other } kind = Undefined;
    double number = 0;
    std::string text;
};

struct FrameHashes {
    int64_t frame = 0;
    uint64_t pixels = 0; // 64-bit FNV-1a of the presented back buffer's rows
    uint64_t state = 0;  // 64-bit FNV-1a of the room and each instance (id order): object, x, y, sprite, frame
};

// What the test's callback sees after each present; valid during the callback only.
class Frame {
public:
    int64_t Number() const;
    int32_t Room() const; // the current room's index
    const FrameHashes& Hashes() const;
    // Ends the run: the game ends as at game_end (Room End, Game End, shutdown).
    void End();
    // A room_goto of the named room; false when the game has no such room.
    bool GoToRoom(const char* name);
    // Whether the current room is `room` (a test waits for a room by checking each frame).
    bool InRoom(int32_t room) const { return Room() == room; }

    // A global variable by name (Undefined when the game has none).
    Value Global(const char* name) const;
    // The live instances of an object (its own and its children's), in id order.
    std::vector<CInstance*> Instances(const char* object) const;
    // A variable of an instance by name (built-in names too: x, sprite_index ...).
    Value Get(CInstance* instance, const char* name) const;
    // The map text stored at `section`/`key` of a save-area file, read into entries (key text
    // to value: numbers as their shortest text). Empty when the file, key or map is missing or
    // damaged; `ok` (when given) says whether the map text read whole.
    std::map<std::string, std::string> SaveMap(const char* file, const char* section, const char* key,
                                               bool* ok = nullptr) const;
    // The file's bytes in the save area (empty when missing).
    std::string SaveFile(const char* file) const;
};

struct Options {
    std::string dataFile;           // the game data file
    std::vector<std::string> args;  // further command-line arguments
    std::string gameName;           // the folder of the save area (the data file's game name)
    std::string input;              // the input script
    int64_t frames = 0;             // ends the run after this many frames; 0: the game or the callback ends it
    int deviceThreads = 0;          // rasteriser threads of the CPU device; 0: one per core
    bool drawLog = false;           // lists each draw, per frame
    std::function<void(Frame&)> onFrame;
};

// A save-area file seeded before the run: map entries stored as a map's text at
// section/key of an INI file (a slot file holds its map at "SaveData"/"0"), or raw bytes.
struct SeedMap {
    std::string file, section, key;
    std::vector<std::pair<std::string, Value>> entries;
};
struct SeedFile {
    std::string file, bytes;
};

struct Outcome {
    int exitCode = -1;
    std::string error;                 // a malformed input script, a missing file ...
    std::vector<FrameHashes> frames;
    std::vector<std::string> audio;    // "sound 199 played in frame 12"
    std::vector<std::string> draws;    // per draw: "frame 3: triangles 6 ..." when drawLog
    std::string saveArea;              // the save-area folder (removed after the process ends)
};

// Seeds (before RunGame) the save area of the run.
void Seed(const SeedMap& map);
void Seed(const SeedFile& file);

// Runs the game to its end. Only once per process.
Outcome RunGame(const Options& options);

// Level 0: brings the runtime up with the game's registrations and every built-in over a data
// file of the game's assets at their indices (worldgen::BuildSubset: the objects with their
// events, sprites, fonts, shaders, sounds; the global scripts run) and one empty room, whose
// run is not the point; calls `body` once, in the first frame (its draws logged), where it may
// call compiled functions directly with a struct or an instance as self; then ends.
Outcome RunScripts(const std::function<void()>& body);

// The generated world's data file and its game name.
std::string WorldFile();
extern const char* const kWorldGameName;

} // namespace harness
