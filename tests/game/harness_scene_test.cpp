// One object in one room under the harness: a data file with the game's assets at their indices
// and a room of the test's, with a probe object whose events are compiled functions registered
// by this test, as the game's are. The game's assets as compiled code finds them, input timing
// of keys and pad buttons, the audio and draw logs of a small scene, and the save area as the
// game's slot files use it (a map's text at "SaveData"/"0" of an INI file).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/Run_Main.h"
#include "Game_Asset_font.h"
#include "Game_Asset_object.h"
#include "Game_Asset_sprite.h"
#include "Game_Assets.h"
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
enum class Mode { Input, Scene, Save, Requests, Assets };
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

// What the object found of the game's assets in Assets mode.
struct Found {
    std::string solidName;
    double maskWidth = -1, maskHeight = -1, level = -1;
    double bigWidth = -1, hudWidth = -1;
};
Found g_Found;
constexpr const char* kText = "ENERGY 99";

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
template <int32_t K>
RValue Asset(asset::Id<K> id) {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    Kwl_AssetRef(&v, id);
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
std::string CallText(const char* name, CInstance* self, std::initializer_list<const RValue*> args) {
    RValue r = Call(name, self, args);
    std::string text = RValue_StringOrEmpty(&r);
    RValue_Release(&r);
    return text;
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

KWL_VARIABLE(harness_scene_level);

// The scene's object, registered as the game registers its own.
KWL_EVENT(obj_harness_probe, Create, 0) {
    if (g_Mode == Mode::Scene || g_Mode == Mode::Requests) {
        RValue sound = Number(0), priority = Number(1), loop = Number(0);
        g_Voice = CallNumber("audio_play_sound", self, {&sound, &priority, &loop});
    }
    if (g_Mode == Mode::Save) SaveRoundTrip(self);
    if (g_Mode == Mode::Assets) {
        // object_get_name(par_solid), sprite_get_width(sprite_2044),
        // sprite_get_height(sprite_2044), global.harness_scene_level
        RValue solid = Asset(asset::object::par_solid), mask = Asset(asset::sprite::sprite_2044);
        g_Found.solidName = CallText("object_get_name", self, {&solid});
        g_Found.maskWidth = CallNumber("sprite_get_width", self, {&mask});
        g_Found.maskHeight = CallNumber("sprite_get_height", self, {&mask});
        RValue level;
        level.flags = 0;
        RValue_InitUndefined(&level);
        Global_GetVariable(kwl_var_harness_scene_level.slot, ARRAY_INDEX_NONE, &level);
        g_Found.level = RValue_Kind(&level) == VALUE_REAL ? level.real : -1;
        for (RValue* v : {&solid, &mask, &level}) RValue_Release(v);
    }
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

// draw_sprite(sprite_0, 0, 10, 10); in Assets mode the width of a text in two of the game's
// fonts, and the text drawn in the second.
KWL_EVENT(obj_harness_probe, Draw, 0) {
    RValue sprite = Number(0), frameIndex = Number(0), x = Number(10), y = Number(10);
    if (g_Mode != Mode::Assets) return CallVoid("draw_sprite", self, {&sprite, &frameIndex, &x, &y});
    RValue big = Asset(asset::font::fnt_Big), hud = Asset(asset::font::fnt_HUD_font), text = Text(kText);
    CallVoid("draw_set_font", self, {&big});
    g_Found.bigWidth = CallNumber("string_width", self, {&text});
    CallVoid("draw_set_font", self, {&hud});
    g_Found.hudWidth = CallNumber("string_width", self, {&text});
    CallVoid("draw_text", self, {&x, &y, &text});
    for (RValue* v : {&big, &hud, &text}) RValue_Release(v);
}

// A script file of the test's: its top level sets a global, as the game's files set theirs.
KWL_GLOBAL_SCRIPT(harness_scene_setup, Game, 0) {
    RValue level = Number(7);
    Global_SetVariable(kwl_var_harness_scene_level.slot, ARRAY_INDEX_NONE, &level);
    return result;
}

namespace {

constexpr const char* kGameName = "HarnessScene";

// The scene: the game's assets at their indices, and the probe (this test's stand-in for a
// player) placed in one 160 x 120 room walled with the plain block. Building it is part of every
// case's time, so it is reported.
std::string WriteScene() {
    const auto start = std::chrono::steady_clock::now();
    const fs::path dir = fs::temp_directory_path() / ("kw_harness_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    worldgen::Manifest manifest;
    std::string error;
    EXPECT_TRUE(worldgen::LoadManifest(KW_GAME_ASSETS, manifest, &error)) << error;
    worldgen::Subset subset;
    subset.gameName = kGameName;
    subset.extraObjects = {"obj_harness_probe"};
    subset.rooms[0].name = "rm_scene";
    subset.rooms[0].placements = {{"obj_harness_probe", 40, 30, ""}};
    datafile::Writer w;
    EXPECT_TRUE(worldgen::BuildSubset(manifest, subset, {&Kwl_FunctionRows(), Kwl_GlobalScriptOrder()}, w, &error))
        << error;
    const std::string file = (dir / "scene.win").string();
    EXPECT_TRUE(w.WriteFile(file));
    std::printf("scene built in %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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
            // The sprite's quad, from a page of the atlas (as wide as its pages are).
            if (line.rfind(prefix + "triangles 6 ", 0) == 0 && line.find(" t0=1024x") != std::string::npos) ++sprites;
        EXPECT_EQ(sprites, 1) << frame;
    }
    EXPECT_EQ(out.frames.size(), 3u);
    EXPECT_EQ(blocks, 2u + 6u * 2u);
}

// Compiled code refers to assets by their indices in the manifest: the scene's file has each
// where the world has it, the test's own object after them, and the game's global scripts run.
TEST(HarnessScene, CompiledCodeFindsTheGamesAssetsAtTheirIndices) {
    Options o = Scene(Mode::Assets);
    o.frames = 2;
    o.drawLog = true;
    int32_t own = -1;
    o.onFrame = [&](Frame& f) {
        for (CInstance* probe : f.Instances("obj_harness_probe")) own = probe->object_index;
    };
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(g_Found.solidName, "par_solid");
    EXPECT_EQ(own, asset::object::count) << "the test's own object follows the manifest's";
    EXPECT_EQ(g_Found.maskWidth, 14);
    EXPECT_EQ(g_Found.maskHeight, 40);
    EXPECT_EQ(g_Found.level, 7);
    EXPECT_GT(g_Found.hudWidth, 0);
    EXPECT_GT(g_Found.bigWidth, g_Found.hudWidth) << "the big font is the wider";
    // The text from the atlas: two triangles for each of its eight characters that are not
    // spaces, in as many draws as the device takes.
    for (int64_t frame = 1; frame <= 2; ++frame) {
        const std::string prefix = "frame " + std::to_string(frame) + ": triangles ";
        int triangles = 0;
        for (const std::string& line : out.draws)
            if (line.rfind(prefix, 0) == 0 && line.find(" t0=1024x") != std::string::npos)
                triangles += std::stoi(line.substr(prefix.size()));
        EXPECT_EQ(triangles, 48) << frame;
    }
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
