// The runner's entry with a small compiled "game" registered by name that calls the audio
// built-ins through the dispatcher, as compiled code does. It plays the tone of the default
// group as it starts, loads the second group when the tone has ended and plays that group's
// chime once the group-loaded event arrives. When the chime has ended it puts the tone on an
// emitter routed through a bus whose first slot halves the gain, and lets it loop; then it moves
// the emitter and the listener together, fades the loop down, stops it, and ends the game on the
// stopped sound's event. The fade and the stop wait on what the device has played of the loop,
// not on frames: on a loaded machine the device may lag the game's frames by seconds.
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/TestGameRunner.h"

namespace {

// Sounds of the test's data file; asset references are kind << 24 | index, sounds kind 2.
enum : int32_t { kSndTone = 0, kSndChime = 2 };
constexpr int32_t kSoundAssetKind = 2;

// async_load[? key], or -1.
double AsyncReal(const char* key) {
    double value = -1;
    if (CDS_Map* map = GetDsMap(CurrentAsyncMap)) {
        RValue k{};
        RValue_InitString(&k, key);
        if (MapEntry* entry = map->Find(&k)) value = RValue_ToReal(&entry->value);
        RValue_Release(&k);
    }
    return value;
}

RValue Sound(int32_t index) {
    RValue v{};
    RValue_InitAssetRef(&v, kSoundAssetKind << 24 | index);
    return v;
}

RValue False() {
    RValue v{};
    RValue_InitBool(&v, 0);
    return v;
}

BuiltinReference audio_play_sound{"audio_play_sound", -1}, audio_play_sound_on{"audio_play_sound_on", -1},
    audio_group_load{"audio_group_load", -1}, audio_emitter_create{"audio_emitter_create", -1},
    audio_emitter_position{"audio_emitter_position", -1}, audio_emitter_get_x{"audio_emitter_get_x", -1},
    audio_emitter_bus{"audio_emitter_bus", -1}, audio_listener_position{"audio_listener_position", -1},
    audio_bus_create{"audio_bus_create", -1}, audio_effect_create{"audio_effect_create", -1},
    audio_sound_gain{"audio_sound_gain", -1}, audio_stop_sound{"audio_stop_sound", -1},
    audio_sound_get_loop{"audio_sound_get_loop", -1}, audio_sound_get_gain{"audio_sound_get_gain", -1},
    audio_sound_get_track_position{"audio_sound_get_track_position", -1};

// The game's globals.
double g_Chime = -1, g_Loop = -1, g_Emitter = -1;
int32_t g_LoopFrames = -1; // frames since the loop started, -1 before

// What the device has played of the loop, in seconds: its track position wraps at the tone's
// length, and between two steps it moves on by less than that unless the device ran far ahead,
// which counts too little and only makes the waits longer.
constexpr double kToneSeconds = 0.2; // as the test writes snd_tone
constexpr double kPlayedBeforeFade = 0.6, kFadedGain = 0.2, kPlayedFaded = 0.1;
double g_Played = 0, g_Position = 0, g_PlayedFaded = 0, g_GainBefore = 1;
bool g_Fading = false, g_Stopped = false;

double RealOf(RValue value) {
    const double real = RValue_ToReal(&value);
    RValue_Release(&value);
    return real;
}

// return audio_play_sound(sound, 0, false)
double Play(CInstance* self, int32_t sound, const char* name) {
    RValue asset = Sound(sound), priority = Number(0), loop = False();
    RValue voice = CallNamed(audio_play_sound, self, {&asset, &priority, &loop});
    g_OutputConsole.Output("playing %s as %d\n", name, RValue_ToInt32(&voice));
    return RValue_ToReal(&voice);
}

// global.bus = audio_bus_create();
// global.bus.effects[0] = audio_effect_create(AudioEffectType.Gain, {gain: 0.5});
// emitter = audio_emitter_create(); audio_emitter_bus(emitter, bus);
// loop = audio_play_sound_on(emitter, snd_tone, true, 0);
void StartLoop(CInstance* self) {
    RValue bus = CallNamed(audio_bus_create, self, {});
    Variable_SetOnObject(GlobalObject, Variable_SlotForName("bus"), ARRAY_INDEX_NONE, &bus);
    RValue params{};
    RValue_NewPlainStruct(&params);
    params.obj->AddNamedReal("gain", 0.5, MEMBER_ATTRIBUTES_DATA);
    RValue type = Number(2);
    RValue effect = CallNamed(audio_effect_create, self, {&type, &params});
    Variable_SetOnObject(bus.obj, Variable_SlotForName("effects"), 0, &effect);
    RValue emitter = CallNamed(audio_emitter_create, self, {});
    g_Emitter = RValue_ToReal(&emitter);
    CallNamed(audio_emitter_bus, self, {&emitter, &bus});
    RValue asset = Sound(kSndTone), loop{}, priority = Number(0);
    RValue_InitBool(&loop, 1);
    RValue voice = CallNamed(audio_play_sound_on, self, {&emitter, &asset, &loop, &priority});
    g_Loop = RValue_ToReal(&voice);
    g_LoopFrames = 0;
    g_OutputConsole.Output("looping snd_tone as %g\n", g_Loop);
}

void kwl_Object_obj_sound_Create_0(CInstance* self, CInstance*) { Play(self, kSndTone, "snd_tone"); }

// Async - Audio Playback: a sound ended or was stopped.
void kwl_Object_obj_sound_Other_80(CInstance* self, CInstance*) {
    const double sound = AsyncReal("sound_id");
    g_OutputConsole.Output("sound %g ended, stopped %g\n", sound, AsyncReal("was_stopped"));
    if (sound == 400001.0) {
        RValue group = Number(1);
        RValue loaded = CallNamed(audio_group_load, self, {&group});
        g_OutputConsole.Output("group load: %d\n", RValue_ToBool(&loaded) ? 1 : 0);
    }
    if (sound == g_Chime) StartLoop(self);
    if (sound == g_Loop) Command_GameEnd();
}

// Async - Audio Group Load.
void kwl_Object_obj_sound_Other_72(CInstance* self, CInstance*) {
    const double group = AsyncReal("group_id");
    g_OutputConsole.Output("group %g loaded\n", group);
    if (group == 1.0) g_Chime = Play(self, kSndChime, "snd_chime");
}

void kwl_Object_obj_sound_Step_0(CInstance* self, CInstance*) {
    static int32_t frames = 0;
    if (g_LoopFrames >= 0 && !g_Stopped) {
        RValue voice = Number(g_Loop), emitter = Number(g_Emitter);
        const double position = RealOf(CallNamed(audio_sound_get_track_position, self, {&voice}));
        double moved = position - g_Position;
        if (moved < 0) moved += kToneSeconds;
        g_Position = position;
        g_Played += moved;
        // What the device played since the last step went out at the gain that step read.
        if (g_Fading && g_GainBefore <= kFadedGain + 1e-3) g_PlayedFaded += moved;
        if (g_LoopFrames++ == 30) {
            // The emitter and the listener move together, so the loop sounds the same.
            RValue x = Number(100), y = Number(50), z = Number(0);
            CallNamed(audio_emitter_position, self, {&emitter, &x, &y, &z});
            CallNamed(audio_listener_position, self, {&x, &y, &z});
            RValue at = CallNamed(audio_emitter_get_x, self, {&emitter});
            RValue looping = CallNamed(audio_sound_get_loop, self, {&voice});
            g_OutputConsole.Output("emitter at %g, looping %d\n", RValue_ToReal(&at), RValue_ToBool(&looping) ? 1 : 0);
        } else if (g_LoopFrames > 30 && !g_Fading && g_Played >= kPlayedBeforeFade) {
            // audio_sound_gain(loop, 0.2, 250): down, not out, so that the device plays the faded
            // loop however late it runs, and it ends only when stopped.
            RValue quiet = Number(kFadedGain), milliseconds = Number(250);
            CallNamed(audio_sound_gain, self, {&voice, &quiet, &milliseconds});
            g_Fading = true;
            g_OutputConsole.Output("fading\n");
        } else if (g_Fading && g_PlayedFaded >= kPlayedFaded) {
            CallNamed(audio_stop_sound, self, {&voice});
            g_Stopped = true;
            g_OutputConsole.Output("stopping\n");
        }
        if (g_Fading) g_GainBefore = RealOf(CallNamed(audio_sound_get_gain, self, {&voice}));
    }
    // Never runs for ever, whatever the device does: a minute of frames.
    if (++frames == 3600) {
        g_OutputConsole.Output("gave up waiting\n");
        Command_GameEnd();
    }
}

CompiledFunctionEntry g_Functions[] = {
    {"kwl_Object_obj_sound_Create_0", {.event = kwl_Object_obj_sound_Create_0}, nullptr},
    {"kwl_Object_obj_sound_Other_80", {.event = kwl_Object_obj_sound_Other_80}, nullptr},
    {"kwl_Object_obj_sound_Other_72", {.event = kwl_Object_obj_sound_Other_72}, nullptr},
    {"kwl_Object_obj_sound_Step_0", {.event = kwl_Object_obj_sound_Step_0}, nullptr},
};

} // namespace

int main(int argc, char** argv) {
    Code_RegisterCompiledFunctions(g_Functions, sizeof g_Functions / sizeof g_Functions[0]);
    return Runner_Main(argc, argv);
}
