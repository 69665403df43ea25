// One object in one room under the harness: a data file made from a part of the game's manifest,
// with a probe object whose events are compiled functions registered by this test, as the
// game's are. Input timing of keys and pad buttons, the audio and draw logs of a small scene,
// and the save area as the game's slot files use it (a map's text at "SaveData"/"0" of an INI
// file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Run/Run_Main.h"
#include "Game_Registry.h"
#include "Manifest.h"
#include "Subset.h"
#include "WorldGen.h"
#include "datafile/DataFileWriter.h"
#include "harness/Harness.h"

namespace fs = std::filesystem;
using namespace harness;

namespace {

// What the scene's object does this run (each case is its own process).
enum class Mode { Input, Scene, Save, Requests };
Mode g_Mode = Mode::Input;

// Per frame of the main loop: keyboard_check_pressed(vk_right), keyboard_check(vk_right),
// gamepad_button_check_pressed(0, gp_face1), gamepad_button_check(0, gp_face1).
struct Seen {
    bool keyPressed = false, keyHeld = false, padPressed = false, padHeld = false;
    double padLeftX = 0; // gamepad_axis_value(0, gp_axislh)
};
std::map<int64_t, Seen> g_Seen;
// The requests the object makes of its sound in Requests mode, one per frame of the main loop,
// and the audio log's line for each: on the voice Create started, then on the sound asset.
struct Request {
    int64_t frame;
    const char* builtin;
    bool onVoice;
    double value; // the gain, pitch or loop flag; no argument when negative
    const char* logged;
};
constexpr Request kRequests[] = {
    {2, "audio_sound_gain", true, 0.5, "sound 0 gain 0.5 in frame 2"},
    {3, "audio_sound_pitch", true, 2, "sound 0 pitch 2 in frame 3"},
    {4, "audio_sound_loop", true, 1, "sound 0 loop 1 in frame 4"},
    {5, "audio_pause_sound", true, -1, "sound 0 paused in frame 5"},
    {6, "audio_resume_sound", true, -1, "sound 0 resumed in frame 6"},
    {7, "audio_sound_loop", true, 0, "sound 0 loop 0 in frame 7"},
    {8, "audio_stop_sound", true, -1, "sound 0 stopped in frame 8"},
    {9, "audio_play_sound", false, 1, "sound 0 played looping in frame 9"},
    {10, "audio_pause_sound", false, -1, "sound 0 paused in frame 10"},
    {11, "audio_resume_sound", false, -1, "sound 0 resumed in frame 11"},
    {12, "audio_sound_gain", false, 0.25, "sound 0 gain 0.25 in frame 12"},
    {13, "audio_stop_sound", false, -1, "sound 0 stopped in frame 13"},
};
double g_Voice = -1; // the voice audio_play_sound gave in Create

// The map the object read from the seeded slot file: its size and "energy".
double g_ReadSize = -1, g_ReadEnergy = -1;

RValue Number(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}
RValue Text(const char* s) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, s);
    return v;
}

// Calls a built-in by name; the result is the caller's to release.
RValue Call(const char* name, CInstance* self, std::initializer_list<const RValue*> args) {
    BuiltinReference ref{name, -1};
    Function_Find(name, &ref.index);
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    CallBuiltin(ref, self, self, &result, args);
    return result;
}
double CallNumber(const char* name, CInstance* self, std::initializer_list<const RValue*> args) {
    RValue r = Call(name, self, args);
    const double d = RValue_ToReal(&r);
    RValue_Release(&r);
    return d;
}
void CallVoid(const char* name, CInstance* self, std::initializer_list<const RValue*> args) {
    RValue r = Call(name, self, args);
    RValue_Release(&r);
}

constexpr double kVkRight = 39, kGpFace1 = 32769, kGpAxisLH = 32785;

// ini_open("slot1.sav"); var text = ini_read_string("SaveData", "0", ""); ini_close();
// var m = ds_map_create(); ds_map_read(m, text);
// ds_map_replace(m, "energy", 99); ds_map_replace(m, "room", "rm_scene");
// ini_open("slot1.sav"); ini_write_string("SaveData", "0", ds_map_write(m)); ini_close();
void SaveRoundTrip(CInstance* self) {
    RValue file = Text("slot1.sav"), section = Text("SaveData"), key = Text("0"), empty = Text("");
    CallVoid("ini_open", self, {&file});
    RValue text = Call("ini_read_string", self, {&section, &key, &empty});
    CallVoid("ini_close", self, {});
    RValue map = Number(CallNumber("ds_map_create", self, {}));
    CallVoid("ds_map_read", self, {&map, &text});
    g_ReadSize = CallNumber("ds_map_size", self, {&map});
    RValue energyKey = Text("energy"), roomKey = Text("room"), roomName = Text("rm_scene"), energy = Number(99);
    RValue found = Call("ds_map_find_value", self, {&map, &energyKey});
    g_ReadEnergy = RValue_Kind(&found) == VALUE_REAL ? found.real : -1;
    RValue_Release(&found);
    CallVoid("ds_map_replace", self, {&map, &energyKey, &energy});
    CallVoid("ds_map_replace", self, {&map, &roomKey, &roomName});
    RValue written = Call("ds_map_write", self, {&map});
    CallVoid("ini_open", self, {&file});
    CallVoid("ini_write_string", self, {&section, &key, &written});
    CallVoid("ini_close", self, {});
    CallVoid("ds_map_destroy", self, {&map});
    for (RValue* v : {&file, &section, &key, &empty, &text, &energyKey, &roomKey, &roomName, &written}) RValue_Release(v);
}

} // namespace

// The scene's object, registered as the game registers its own.
KWL_EVENT(obj_harness_probe, Create, 0) {
    if (g_Mode == Mode::Scene || g_Mode == Mode::Requests) {
        RValue sound = Number(0), priority = Number(1), loop = Number(0);
        g_Voice = CallNumber("audio_play_sound", self, {&sound, &priority, &loop});
    }
    if (g_Mode == Mode::Save) SaveRoundTrip(self);
}

KWL_EVENT(obj_harness_probe, Step, 0) {
    if (g_Mode == Mode::Requests) {
        for (const Request& r : kRequests) {
            if (r.frame != g_TotalFrames) continue;
            RValue handle = Number(r.onVoice ? g_Voice : 0), value = Number(r.value), time = Number(0);
            if (std::string(r.builtin) == "audio_play_sound") // sound, priority, loop
                CallVoid(r.builtin, self, {&handle, &time, &value});
            else if (std::string(r.builtin) == "audio_sound_gain") // handle, gain, fade time
                CallVoid(r.builtin, self, {&handle, &value, &time});
            else if (r.value >= 0)
                CallVoid(r.builtin, self, {&handle, &value});
            else
                CallVoid(r.builtin, self, {&handle});
        }
        return;
    }
    RValue key = Number(kVkRight), pad = Number(0), button = Number(kGpFace1);
    Seen& seen = g_Seen[g_TotalFrames];
    seen.keyPressed = CallNumber("keyboard_check_pressed", self, {&key}) != 0;
    seen.keyHeld = CallNumber("keyboard_check", self, {&key}) != 0;
    seen.padPressed = CallNumber("gamepad_button_check_pressed", self, {&pad, &button}) != 0;
    seen.padHeld = CallNumber("gamepad_button_check", self, {&pad, &button}) != 0;
    RValue axis = Number(kGpAxisLH);
    seen.padLeftX = CallNumber("gamepad_axis_value", self, {&pad, &axis});
}

// draw_sprite(spr_harness, 0, 10, 10)
KWL_EVENT(obj_harness_probe, Draw, 0) {
    RValue sprite = Number(0), frameIndex = Number(0), x = Number(10), y = Number(10);
    CallVoid("draw_sprite", self, {&sprite, &frameIndex, &x, &y});
}

namespace {

constexpr const char* kGameName = "HarnessScene";

// The scene, from the game's manifest: an object with its parents (bound, not placed), the
// plain block walling the room, one 16 x 16 sprite, one short effect, and the probe (this
// test's stand-in for a player) placed in one 160 x 120 room.
std::string WriteScene() {
    const fs::path dir = fs::temp_directory_path() / ("kw_harness_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    worldgen::Manifest manifest;
    std::string error;
    EXPECT_TRUE(worldgen::LoadManifest(KW_GAME_ASSETS, manifest, &error)) << error;
    worldgen::Subset subset;
    subset.gameName = kGameName;
    subset.objects = {"obj_beam_ice_1_sub_A"};
    subset.extraObjects = {"obj_harness_probe"};
    subset.sprites = {"sprite_0"};
    subset.sounds = {"sound_0"};
    subset.room = "rm_scene";
    subset.placements = {{"obj_harness_probe", 40, 30}};
    worldgen::CodeRows code;
    code.rows = &Kwl_FunctionRows();
    datafile::Writer w;
    EXPECT_TRUE(worldgen::BuildSubset(manifest, subset, code, w, &error)) << error;
    w.header.featureMask = 4; // gamepads: the runner reads pads of the XInput family
    const std::string file = (dir / "scene.win").string();
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

Options Scene(Mode mode) {
    g_Mode = mode;
    Options o;
    o.dataFile = WriteScene();
    o.gameName = kGameName;
    return o;
}

TEST(HarnessInput, AKeyPostedForFrameNIsPressedInFrameNOnly) {
    Options o = Scene(Mode::Input);
    o.input = "5 press right\n9 release right\n";
    o.frames = 12;
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    for (int64_t frame = 1; frame <= 12; ++frame) {
        EXPECT_EQ(g_Seen[frame].keyPressed, frame == 5) << frame;
        EXPECT_EQ(g_Seen[frame].keyHeld, frame >= 5 && frame < 9) << frame;
    }
}

TEST(HarnessInput, APadButtonPostedForFrameNIsPressedInFrameNOnly) {
    Options o = Scene(Mode::Input);
    o.input = "5 pad 0 button a down\n9 pad 0 button a up\n10 pad 0 axis lx -1\n";
    o.frames = 12;
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    for (int64_t frame = 1; frame <= 12; ++frame) {
        EXPECT_EQ(g_Seen[frame].padPressed, frame == 5) << frame;
        EXPECT_EQ(g_Seen[frame].padHeld, frame >= 5 && frame < 9) << frame;
        if (frame < 10) // at rest a stick may read half a step off its middle
            EXPECT_NEAR(g_Seen[frame].padLeftX, 0, 1e-3) << frame;
        else
            EXPECT_LT(g_Seen[frame].padLeftX, -0.99) << frame;
    }
}

TEST(HarnessInput, AMalformedScriptIsRefusedBeforeTheRun) {
    Options o = Scene(Mode::Input);
    o.input = "5 press nokey\n";
    const Outcome out = RunGame(o);
    EXPECT_EQ(out.error, "input line 1 (5 press nokey): unknown key");
    EXPECT_TRUE(out.frames.empty());
}

// The object plays its sound once in Create (room start, before the first frame: frame 0) and
// draws its sprite once a frame.
TEST(HarnessScene, TheLogsShowWhatTheSceneDoes) {
    Options o = Scene(Mode::Scene);
    o.frames = 3;
    o.drawLog = true;
    // The walls: a whole row of blocks at the top and at the bottom, one block at each end of
    // the six rows between; the block is a child of par_solid.
    size_t blocks = 0;
    o.onFrame = [&](Frame& f) { blocks = f.Instances("par_solid").size(); };
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.audio, std::vector<std::string>{"sound 0 played in frame 0"});
    for (int64_t frame = 1; frame <= 3; ++frame) {
        const std::string prefix = "frame " + std::to_string(frame) + ": ";
        int sprites = 0;
        for (const std::string& line : out.draws)
            // The sprite's page: the atlas' width, as high as its one row of pictures.
            if (line.rfind(prefix, 0) == 0 && line.find("t0=1024x16") != std::string::npos) ++sprites;
        EXPECT_EQ(sprites, 1) << frame;
    }
    EXPECT_EQ(out.frames.size(), 3u);
    EXPECT_EQ(blocks, 2u + 6u * 2u);
}

// Every kind of request the audio log lists, made by the object on its voice and on its sound.
TEST(HarnessScene, TheAudioLogListsEveryRequestWithItsFrameAndValue) {
    Options o = Scene(Mode::Requests);
    o.frames = 14;
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    std::vector<std::string> expected = {"sound 0 played in frame 0"};
    for (const Request& r : kRequests) expected.push_back(r.logged);
    EXPECT_EQ(out.audio, expected);
}

TEST(HarnessSave, TheGameReadsTheSeededSlotAndTheHarnessReadsWhatItWrote) {
    Options o = Scene(Mode::Save);
    Seed(SeedMap{"slot1.sav", "SaveData", "0", {{"energy", {Value::Number, 30, ""}}, {"name", {Value::String, 0, "Ada"}}}});
    o.frames = 1;
    std::map<std::string, std::string> back;
    bool whole = false;
    o.onFrame = [&](Frame& f) { back = f.SaveMap("slot1.sav", "SaveData", "0", &whole); };
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(g_ReadSize, 2);
    EXPECT_EQ(g_ReadEnergy, 30);
    EXPECT_TRUE(whole);
    EXPECT_EQ(back, (std::map<std::string, std::string>{{"energy", "99"}, {"name", "Ada"}, {"room", "rm_scene"}}));
}

TEST(HarnessSave, ADamagedSlotGivesAnEmptyOrPartialMapAndNoCrash) {
    Options o = Scene(Mode::Save);
    Seed(SeedFile{"slot1.sav", "[SaveData]\n0=\"93010000020000000100000006\"\n"});
    o.frames = 1;
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    // The text declares two entries and breaks off inside the first.
    EXPECT_LE(g_ReadSize, 2);
    EXPECT_EQ(g_ReadEnergy, -1);
}

} // namespace
