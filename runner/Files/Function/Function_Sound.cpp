// The playback built-ins: playing, controlling and querying sounds, audio groups, buffer sounds,
// queues and streams, recording, the engine switches and conversions, the deprecated music
// built-ins; and the registration of every audio built-in.
#include "Files/Function/Function_Sound.h"

#include <cfloat>
#include <cstddef>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Sound_Internal.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Sound/Audio_Interface.h"
#include "VXAL/src/AudioVoice.h"

void SetInt32Result(RValue& result, int32_t value) {
    RValue_Release(&result);
    RValue_InitInt32(&result, value);
}

int32_t OptionalFadeArg(int argc, const RValue* args) {
    return argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED ? Arg_GetInt32(args, 2) : 0;
}

void Sound_AddRows(const SoundBuiltinRow* rows, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].function, rows[i].count, false);
}

namespace {

// ---- Play parameters ----
// Written so that a value that is not a number ends at the lower bound.

double NonNegative(double value) { return value > 0 ? value : 0; }
double Offset(double value) { return value == -1 ? -1 : NonNegative(value); }
// Pitch is never 0 or negative: the smallest positive normal double at least.
double Pitch(double value) { return value > DBL_MIN ? value : DBL_MIN; }

// The asset index of a sound argument, unchecked: a sound reference or a number. Undefined, a
// struct or another kind of reference is an argument-type error, or -1 when quiet.
int32_t SoundArg(const RValue* args, int32_t i, bool quiet = false) {
    return Arg_GetRefIndexChecked(args, i, REFTAG_SOUND, nullptr, true, quiet);
}

void SetSoundRef(RValue& result, int32_t handle) { Result_SetRef(&result, REFTAG_SOUND, handle); }

// Gain, offset, pitch and listener mask from `first` on, read only when the count is exactly one
// of those that contain them; an undefined one keeps its default.
void ReadOptionalPlayArgs(SoundPlayParams& params, int argc, const RValue* args, int first) {
    if (argc <= first || argc > first + 4) return;
    for (int k = 0; first + k < argc; ++k) {
        const int i = first + k;
        if (RValue_Kind(&args[i]) == VALUE_UNDEFINED) continue;
        switch (k) {
        case 0: params.gain = NonNegative(Arg_GetReal(args, i)); break;
        case 1: params.offset = Offset(Arg_GetReal(args, i)); break;
        case 2: params.pitch = Pitch(Arg_GetReal(args, i)); break;
        default: params.listenerMask = static_cast<int32_t>(Arg_GetUInt32(args, i)); break;
        }
    }
}

// Too few arguments to a positional play built-in: a runtime error, and nothing plays.
bool HasPlayArgs(int argc, int minimum, const char* name) {
    if (argc >= minimum) return true;
    RaiseRuntimeError("%s requires at least %d arguments", name, minimum);
    return false;
}

void Play(RValue& result, const SoundPlayParams& params) { RValue_AssignReal(&result, Audio_SoundPlay(params)); }

SOUND_BUILTIN(audio_play_sound) {
    if (!HasPlayArgs(argc, 3, "audio_play_sound")) return;
    SoundPlayParams params;
    params.mode = 0;
    params.sound = SoundArg(args, 0);
    params.priority = Arg_GetReal(args, 1);
    params.loop = Arg_GetBool(args, 2);
    ReadOptionalPlayArgs(params, argc, args, 3);
    Play(result, params);
}

SOUND_BUILTIN(audio_play_sound_on) {
    if (!HasPlayArgs(argc, 4, "audio_play_sound_on")) return;
    SoundPlayParams params;
    params.mode = 2;
    params.emitter = Arg_GetInt32(args, 0);
    params.sound = SoundArg(args, 1);
    params.loop = Arg_GetBool(args, 2);
    params.priority = Arg_GetReal(args, 3);
    if (Audio_EmitterExists(params.emitter)) params.listenerMask = Audio_EmitterGetListenerMask(params.emitter);
    ReadOptionalPlayArgs(params, argc, args, 4);
    Play(result, params);
}

SOUND_BUILTIN(audio_play_sound_at) {
    if (!HasPlayArgs(argc, 9, "audio_play_sound_at")) return;
    SoundPlayParams params;
    params.mode = 1;
    params.sound = SoundArg(args, 0);
    params.x = static_cast<float>(Arg_GetReal(args, 1));
    params.y = static_cast<float>(Arg_GetReal(args, 2));
    params.z = static_cast<float>(Arg_GetReal(args, 3));
    params.falloffRef = static_cast<float>(Arg_GetReal(args, 4));
    params.falloffMax = static_cast<float>(Arg_GetReal(args, 5));
    params.falloffFactor = static_cast<float>(Arg_GetReal(args, 6));
    params.loop = Arg_GetBool(args, 7);
    params.priority = Arg_GetReal(args, 8);
    ReadOptionalPlayArgs(params, argc, args, 9);
    Play(result, params);
}

bool IsStruct(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj; }

SOUND_BUILTIN(audio_play_sound_ext) {
    if (argc < 1 || !IsStruct(&args[0])) {
        RaiseRuntimeError("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    Play(result, SoundPlayParams::FromStruct(args[0].obj));
}

// ---- Sounds and instances ----

#define SOUND_VOID_1(name, operation)                                                                            \
    SOUND_BUILTIN(name) { operation(Arg_GetInt32(args, 0)); }
#define SOUND_VOID_0(name, operation, ...)                                                                       \
    SOUND_BUILTIN(name) { operation(__VA_ARGS__); }
#define SOUND_REAL_1(name, operation)                                                                            \
    SOUND_BUILTIN(name) { RValue_AssignReal(&result, operation(Arg_GetInt32(args, 0))); }
#define SOUND_BOOL_1(name, operation)                                                                            \
    SOUND_BUILTIN(name) { RValue_AssignBool(&result, operation(Arg_GetInt32(args, 0))); }
#define SOUND_INT32_1(name, operation)                                                                           \
    SOUND_BUILTIN(name) { SetInt32Result(result, operation(Arg_GetInt32(args, 0))); }

SOUND_VOID_1(audio_stop_sound, Audio_SoundStop)
SOUND_VOID_1(audio_pause_sound, Audio_SoundPause)
SOUND_VOID_1(audio_resume_sound, Audio_SoundResume)
SOUND_VOID_0(audio_pause_all, Audio_SoundPauseAll)
SOUND_VOID_0(audio_resume_all, Audio_SoundResumeAll)
SOUND_VOID_0(audio_stop_all, Audio_SoundStopAll, 0)
SOUND_REAL_1(audio_is_playing, Audio_SoundIsPlaying)
SOUND_REAL_1(audio_is_paused, Audio_SoundIsPaused)
SOUND_BUILTIN(audio_exists) { RValue_AssignReal(&result, Audio_SoundExists(SoundArg(args, 0, true))); }
SOUND_REAL_1(audio_sound_is_playable, Audio_SoundExists)
SOUND_REAL_1(audio_get_type, Audio_SoundGetType)
SOUND_BUILTIN(audio_get_name) { RValue_SetString(&result, Audio_SoundGetName(Arg_GetInt32(args, 0))); }
SOUND_REAL_1(audio_sound_length, Audio_SoundGetDuration)

SOUND_BUILTIN(audio_sound_get_asset) {
    const int32_t asset = Audio_SoundGetIdFromVoice(Arg_GetInt32(args, 0));
    if (asset != -1) SetSoundRef(result, asset);
}

SOUND_INT32_1(audio_sound_get_audio_group, Audio_SoundGetGroupId)

SOUND_BUILTIN(audio_sound_gain) {
    Audio_SoundSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), OptionalFadeArg(argc, args));
}

SOUND_REAL_1(audio_sound_get_gain, Audio_SoundGetGain)
SOUND_BUILTIN(audio_sound_pitch) { Audio_SoundSetPitch(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1)); }
SOUND_REAL_1(audio_sound_get_pitch, Audio_SoundGetPitch)

SOUND_BUILTIN(audio_sound_set_track_position) {
    Audio_SoundSetPlaybackPosition(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

SOUND_REAL_1(audio_sound_get_track_position, Audio_SoundGetPlaybackPosition)
SOUND_BUILTIN(audio_sound_loop) { Audio_LoopSetState(Arg_GetInt32(args, 0), Arg_GetBool(args, 1)); }
SOUND_BOOL_1(audio_sound_get_loop, Audio_LoopGetState)
SOUND_BUILTIN(audio_sound_loop_start) { Audio_LoopSetStart(Arg_GetInt32(args, 0), Arg_GetReal(args, 1)); }
SOUND_REAL_1(audio_sound_get_loop_start, Audio_LoopGetStart)
SOUND_BUILTIN(audio_sound_loop_end) { Audio_LoopSetEnd(Arg_GetInt32(args, 0), Arg_GetReal(args, 1)); }
SOUND_REAL_1(audio_sound_get_loop_end, Audio_LoopGetEnd)

SOUND_BUILTIN(audio_sound_set_listener_mask) {
    Audio_SoundSetListenerMask(Arg_GetInt32(args, 0), static_cast<int32_t>(Arg_GetUInt32(args, 1)));
}

SOUND_INT32_1(audio_sound_get_listener_mask, Audio_SoundGetListenerMask)

// ---- Audio groups ----

SOUND_BOOL_1(audio_group_load, Audio_GroupLoad)
SOUND_BOOL_1(audio_group_unload, Audio_GroupUnload)
SOUND_BOOL_1(audio_group_is_loaded, Audio_GroupIsLoaded)
SOUND_REAL_1(audio_group_load_progress, Audio_GroupGetLoadProgress)
SOUND_BUILTIN(audio_group_name) { RValue_SetString(&result, Audio_GroupGetName(Arg_GetInt32(args, 0))); }
SOUND_VOID_1(audio_group_stop_all, Audio_GroupStopAll)

SOUND_BUILTIN(audio_group_set_gain) {
    Audio_GroupSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), OptionalFadeArg(argc, args));
}

SOUND_REAL_1(audio_group_get_gain, Audio_GroupGetGain)

SOUND_BUILTIN(audio_group_get_assets) {
    const std::vector<int32_t> ids = Audio_GroupGetAssetIds(Arg_GetInt32(args, 0));
    RValueArray* record = NewResultArray(&result);
    if (!record) return;
    ArrayResize(record, static_cast<int32_t>(ids.size()));
    for (int32_t i = 0; i < record->length; ++i) RValue_InitInt32(&record->items[i], ids[static_cast<size_t>(i)]);
}

// ---- Buffer sounds, queues and streams ----

SOUND_BUILTIN(audio_create_buffer_sound) {
    SetSoundRef(result, Audio_BufferSoundCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                                Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

SOUND_BOOL_1(audio_free_buffer_sound, Audio_BufferSoundFree)

SOUND_BUILTIN(audio_create_play_queue) {
    SetInt32Result(result, Audio_QueueCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), true));
}

SOUND_BOOL_1(audio_free_play_queue, Audio_QueueFree)

SOUND_BUILTIN(audio_queue_sound) {
    SetInt32Result(result, Audio_QueueBuffer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                             Arg_GetInt32(args, 3)));
}

SOUND_BUILTIN(audio_create_stream) { SetSoundRef(result, Audio_StreamCreate(Arg_GetString(args, 0))); }
SOUND_REAL_1(audio_destroy_stream, Audio_StreamFree)

// ---- Recording ----
// A live wallpaper records nothing: it sees no device, and the other three raise an error that
// only suppressed errors get past.

void RefuseInWallpaper(const char* name) {
    if (g_Wallpaper) RaiseRuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
}

SOUND_BUILTIN(audio_get_recorder_count) { SetInt32Result(result, g_Wallpaper ? 0 : Audio_InputGetCount()); }

SOUND_BUILTIN(audio_get_recorder_info) {
    RefuseInWallpaper("audio_get_recorder_info");
    Result_SetRef(&result, DS_TAG_MAP, Audio_InputGetInfo(Arg_GetInt32(args, 0)));
}

SOUND_BUILTIN(audio_start_recording) {
    RefuseInWallpaper("audio_start_recording");
    SetInt32Result(result, Audio_InputStart(Arg_GetInt32(args, 0)));
}

SOUND_BUILTIN(audio_stop_recording) {
    RefuseInWallpaper("audio_stop_recording");
    SetInt32Result(result, Audio_InputStop(Arg_GetInt32(args, 0)));
}

// ---- Engine switches and conversions ----

SOUND_BUILTIN(audio_system) { SetInt32Result(result, 1); }
SOUND_BUILTIN(audio_system_is_available) { RValue_AssignBool(&result, Audio_EngineIsAvailable()); }
SOUND_BUILTIN(audio_system_is_initialised) { RValue_AssignBool(&result, 1); }
SOUND_BUILTIN(audio_master_gain) { Audio_ListenerSetGain(0, static_cast<float>(Arg_GetReal(args, 0))); }

SOUND_BUILTIN(audio_set_master_gain) {
    Audio_ListenerSetGain(Arg_GetInt32(args, 0), static_cast<float>(Arg_GetReal(args, 1)));
}

SOUND_REAL_1(audio_get_master_gain, Audio_ListenerGetGain)
SOUND_VOID_1(audio_falloff_set_model, Audio_EngineSetFalloffModel)
SOUND_VOID_1(audio_channel_num, Audio_EngineSetNumVoices)
SOUND_BUILTIN(audio_debug) { Audio_EngineSetDebugMode(Arg_GetBool(args, 0)); }
SOUND_BUILTIN(audio_throw_on_error) { Audio_SetErrorsFatal(Arg_GetBool(args, 0)); }
SOUND_BUILTIN(lin_to_db) { RValue_AssignReal(&result, Audio_LinToDb(Arg_GetReal(args, 0))); }
SOUND_BUILTIN(db_to_lin) { RValue_AssignReal(&result, Audio_DbToLin(Arg_GetReal(args, 0))); }

// ---- Deprecated music built-ins: one line each, nothing else ----

#define SOUND_DEPRECATED(name)                                                                                   \
    SOUND_BUILTIN(name) { g_DebugConsole.Output(#name " :: deprecated function\n"); }
SOUND_DEPRECATED(audio_play_music)
SOUND_DEPRECATED(audio_stop_music)
SOUND_DEPRECATED(audio_pause_music)
SOUND_DEPRECATED(audio_resume_music)
SOUND_DEPRECATED(audio_music_gain)

SOUND_BUILTIN(audio_music_is_playing) {
    g_DebugConsole.Output("audio_music_is_playing :: deprecated function\n");
    RValue_AssignBool(&result, 0);
}

// A key of the play struct or its prototypes; false when unset there.
bool Key(VXObjectBase* object, const char* name, RValue* out) {
    return VXObjectBase_GetPropertyInChain(object, out, name) != VALUE_UNSET;
}

} // namespace

SoundPlayParams SoundPlayParams::FromStruct(VXObjectBase* object) {
    SoundPlayParams params;
    RValue v{}; // borrowed from the struct
    if (Key(object, "sound", &v)) params.sound = RValue_ToInt32(&v);
    if (Key(object, "priority", &v)) params.priority = RValue_ToReal(&v);
    if (Key(object, "loop", &v)) params.loop = RValue_ToBool(&v);
    if (Key(object, "gain", &v)) params.gain = NonNegative(RValue_ToReal(&v));
    if (Key(object, "offset", &v)) params.offset = Offset(RValue_ToReal(&v));
    if (Key(object, "pitch", &v)) params.pitch = Pitch(RValue_ToReal(&v));
    if (Key(object, "emitter", &v)) {
        params.mode = 2;
        params.emitter = RValue_ToInt32(&v);
        if (Audio_EmitterExists(params.emitter)) params.listenerMask = Audio_EmitterGetListenerMask(params.emitter);
    } else if (Key(object, "position", &v)) {
        if (!IsStruct(&v)) {
            RaiseRuntimeError("audio_play_sound_ext \"position\" incorrect type (%s) needs to be a struct",
                              RValue_KindName(&v));
            return params;
        }
        VXObjectBase* position = v.obj;
        params.mode = 1;
        float* const fields[] = {&params.x, &params.y, &params.z, &params.falloffRef, &params.falloffMax,
                                 &params.falloffFactor};
        const char* const keys[] = {"x", "y", "z", "falloff_ref", "falloff_max", "falloff_fac"};
        const float defaults[] = {0, 0, 0, 0, 0, 1};
        for (int k = 0; k < 6; ++k)
            *fields[k] = Key(position, keys[k], &v) ? static_cast<float>(RValue_ToReal(&v)) : defaults[k];
    }
    if (Key(object, "listener_mask", &v)) params.listenerMask = RValue_ToInt32(&v);
    return params;
}

void Sound_RegisterBuiltins() {
#define ROW SOUND_ROW
    static const SoundBuiltinRow rows[] = {
        ROW(audio_play_sound, -1), ROW(audio_play_sound_on, -1), ROW(audio_play_sound_at, -1),
        ROW(audio_play_sound_ext, 1),
        ROW(audio_stop_sound, 1), ROW(audio_pause_sound, 1), ROW(audio_resume_sound, 1), ROW(audio_pause_all, 0),
        ROW(audio_resume_all, 0), ROW(audio_stop_all, 0), ROW(audio_is_playing, 1), ROW(audio_is_paused, 1),
        ROW(audio_exists, 1), ROW(audio_sound_is_playable, 1), ROW(audio_get_type, 1), ROW(audio_get_name, 1),
        ROW(audio_sound_length, 1), ROW(audio_sound_get_asset, 1), ROW(audio_sound_get_audio_group, 1),
        ROW(audio_sound_gain, 2), ROW(audio_sound_get_gain, 1), ROW(audio_sound_pitch, 2),
        ROW(audio_sound_get_pitch, 1), ROW(audio_sound_set_track_position, 2), ROW(audio_sound_get_track_position, 1),
        ROW(audio_sound_loop, 2), ROW(audio_sound_get_loop, 1), ROW(audio_sound_loop_start, 2),
        ROW(audio_sound_get_loop_start, 1), ROW(audio_sound_loop_end, 2), ROW(audio_sound_get_loop_end, 1),
        ROW(audio_sound_set_listener_mask, 2), ROW(audio_sound_get_listener_mask, 1),
        ROW(audio_group_load, 1), ROW(audio_group_unload, 1), ROW(audio_group_is_loaded, 1),
        ROW(audio_group_load_progress, 1), ROW(audio_group_name, 1), ROW(audio_group_stop_all, 1),
        ROW(audio_group_set_gain, 2), ROW(audio_group_get_gain, 1), ROW(audio_group_get_assets, 1),
        ROW(audio_create_buffer_sound, 6), ROW(audio_free_buffer_sound, 1), ROW(audio_create_play_queue, 3),
        ROW(audio_free_play_queue, 1), ROW(audio_queue_sound, 4), ROW(audio_create_stream, 1),
        ROW(audio_destroy_stream, 1),
        ROW(audio_get_recorder_count, 0), ROW(audio_get_recorder_info, 1), ROW(audio_start_recording, 1),
        ROW(audio_stop_recording, 1),
        ROW(audio_system, 0), ROW(audio_system_is_available, 0), ROW(audio_system_is_initialised, 0),
        ROW(audio_master_gain, 1), ROW(audio_set_master_gain, 2), ROW(audio_get_master_gain, 1),
        ROW(audio_falloff_set_model, 1), ROW(audio_channel_num, 1), ROW(audio_debug, 1), ROW(audio_throw_on_error, 1),
        ROW(lin_to_db, 1), ROW(db_to_lin, 1),
        ROW(audio_play_music, 2), ROW(audio_stop_music, 0), ROW(audio_pause_music, 0), ROW(audio_resume_music, 0),
        ROW(audio_music_gain, 2), ROW(audio_music_is_playing, 0),
    };
#undef ROW
    static_assert(sizeof rows / sizeof rows[0] == 71, "71 playback built-ins");
    Sound_AddRows(rows, static_cast<int32_t>(sizeof rows / sizeof rows[0]));
    Sound_RegisterSpatialBuiltins();
}

// A pre-scan that runs again in the same process finds the family registered already.
void InitFunctions_Sound() {
    int32_t id = -1;
    if (Function_Find("audio_play_sound", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Sound_RegisterBuiltins();
}
