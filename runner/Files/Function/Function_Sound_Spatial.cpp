// The emitter, listener, bus, effect and sync-group built-ins.
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Function/Function_Sound_Internal.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "Files/Sound/Audio_Interface.h"

namespace {

// A struct value, or one holding no object for a null struct.
void SetStructResult(RValue& result, VXObjectBase* object) { RValue_AssignObject(&result, object); }

// An argument that must be a struct of one object kind; anything else is an argument-type error.
VXObjectBase* StructArg(const RValue* args, int32_t i, int32_t objectKind, const char* expecting) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && (objectKind < 0 || v->obj->m_objectKind == objectKind) &&
        v->obj->m_objectKind != OBJECT_KIND_INSTANCE)
        return v->obj;
    RaiseRuntimeError("%s argument %d incorrect type (%s) expecting a %s", Builtin_GetName(CurrentBuiltin), i + 1,
                      RValue_KindName(v), expecting);
    return nullptr;
}

AudioBusStruct* BusArg(const RValue* args, int32_t i) {
    return static_cast<AudioBusStruct*>(StructArg(args, i, OBJECT_KIND_AUDIO_BUS, "Struct.AudioBus"));
}

// ---- Emitters ----

SOUND_BUILTIN(audio_emitter_create) { SetInt32Result(result, Audio_EmitterCreate()); }
SOUND_BUILTIN(audio_emitter_free) { Audio_EmitterFree(Arg_GetInt32(args, 0)); }
SOUND_BUILTIN(audio_emitter_exists) { RValue_AssignBool(&result, Audio_EmitterExists(Arg_GetInt32(args, 0))); }

SOUND_BUILTIN(audio_emitter_position) {
    Audio_EmitterSetPosition(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

// One component of a vector the facade answers.
template <void (*Get)(int32_t, float*, float*, float*), int Component>
void F_Component(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[3] = {};
    Get(Arg_GetInt32(args, 0), &v[0], &v[1], &v[2]);
    RValue_AssignReal(&result, v[Component]);
}

SOUND_BUILTIN(audio_emitter_velocity) {
    Audio_EmitterSetVelocity(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

SOUND_BUILTIN(audio_emitter_falloff) {
    Audio_EmitterSetFalloff(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

SOUND_BUILTIN(audio_emitter_gain) {
    Audio_EmitterSetGain(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), OptionalFadeArg(argc, args));
}

SOUND_BUILTIN(audio_emitter_get_gain) { RValue_AssignReal(&result, Audio_EmitterGetGain(Arg_GetInt32(args, 0))); }
SOUND_BUILTIN(audio_emitter_pitch) { Audio_EmitterSetPitch(Arg_GetInt32(args, 0), Arg_GetReal(args, 1)); }
SOUND_BUILTIN(audio_emitter_get_pitch) { RValue_AssignReal(&result, Audio_EmitterGetPitch(Arg_GetInt32(args, 0))); }

SOUND_BUILTIN(audio_emitter_set_listener_mask) {
    Audio_EmitterSetListenerMask(Arg_GetInt32(args, 0), static_cast<int32_t>(Arg_GetUInt32(args, 1)));
}

SOUND_BUILTIN(audio_emitter_get_listener_mask) {
    SetInt32Result(result, Audio_EmitterGetListenerMask(Arg_GetInt32(args, 0)));
}

SOUND_BUILTIN(audio_emitter_bus) {
    const int32_t emitter = Arg_GetInt32(args, 0);
    if (AudioBusStruct* bus = BusArg(args, 1)) Audio_EmitterSetBus(emitter, bus);
}

SOUND_BUILTIN(audio_emitter_get_bus) { SetStructResult(result, Audio_EmitterGetBus(Arg_GetInt32(args, 0))); }

// ---- The listener ----

SOUND_BUILTIN(audio_listener_position) {
    Audio_ListenerSetPosition(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}

SOUND_BUILTIN(audio_listener_velocity) {
    Audio_ListenerSetVelocity(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}

// Look-at x, y, z and up x, y, z from argument `first` on.
void SetOrientation(int32_t listener, const RValue* args, int32_t first) {
    double v[6];
    for (int32_t k = 0; k < 6; ++k) v[k] = Arg_GetReal(args, first + k);
    Audio_ListenerSetOrientation(listener, v[0], v[1], v[2], v[3], v[4], v[5]);
}

SOUND_BUILTIN(audio_listener_orientation) { SetOrientation(0, args, 0); }

SOUND_BUILTIN(audio_listener_set_position) {
    Audio_ListenerSetPosition(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

SOUND_BUILTIN(audio_listener_set_velocity) {
    Audio_ListenerSetVelocity(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

SOUND_BUILTIN(audio_listener_set_orientation) { SetOrientation(Arg_GetInt32(args, 0), args, 1); }
SOUND_BUILTIN(audio_listener_get_data) { SetInt32Result(result, Audio_ListenerGetData(Arg_GetInt32(args, 0))); }
SOUND_BUILTIN(audio_get_listener_count) { RValue_AssignReal(&result, Audio_ListenerGetCount()); }
SOUND_BUILTIN(audio_get_listener_info) { RValue_AssignReal(&result, Audio_ListenerGetInfo(Arg_GetInt32(args, 0))); }
SOUND_BUILTIN(audio_get_listener_mask) { SetInt32Result(result, Audio_ListenerGetGlobalMask()); }

SOUND_BUILTIN(audio_set_listener_mask) {
    Audio_ListenerSetGlobalMask(static_cast<int32_t>(Arg_GetUInt32(args, 0)));
}

// ---- Buses and effects ----

SOUND_BUILTIN(audio_bus_create) { SetStructResult(result, Audio_BusCreate()); }

SOUND_BUILTIN(audio_effect_create) {
    if (argc < 1) {
        RaiseRuntimeError("audio_effect_create requires at least 1 argument");
        return;
    }
    const int32_t type = Arg_GetInt32(args, 0);
    VXObjectBase* parameters = nullptr;
    if (argc >= 2 && !(parameters = StructArg(args, 1, -1, "Struct"))) return;
    SetStructResult(result, Audio_EffectStructCreate(type, parameters));
}

SOUND_BUILTIN(audio_bus_get_emitters) {
    AudioBusStruct* bus = BusArg(args, 0);
    const std::vector<int32_t> ids = bus ? Audio_BusGetEmitterIds(bus) : std::vector<int32_t>();
    std::vector<double> reals(ids.begin(), ids.end());
    Result_SetRealArray(&result, reals.data(), static_cast<int32_t>(reals.size()));
}

SOUND_BUILTIN(audio_bus_clear_emitters) {
    if (AudioBusStruct* bus = BusArg(args, 0)) Audio_BusClearEmitters(bus);
}

// ---- Sync groups ----

SOUND_BUILTIN(audio_create_sync_group) { SetInt32Result(result, Audio_SyncGroupCreate(Arg_GetInt32(args, 0) > 0)); }
SOUND_BUILTIN(audio_destroy_sync_group) { Audio_SyncGroupFree(Arg_GetInt32(args, 0)); }

SOUND_BUILTIN(audio_play_in_sync_group) {
    const int32_t group = Arg_GetInt32(args, 0);
    SetInt32Result(result, Audio_SyncGroupAddSound(group, Arg_GetRefIndexChecked(args, 1, REFTAG_SOUND, nullptr, true,
                                                                                  false)));
}

SOUND_BUILTIN(audio_start_sync_group) { Audio_SyncGroupPlay(Arg_GetInt32(args, 0)); }
SOUND_BUILTIN(audio_pause_sync_group) { Audio_SyncGroupPause(Arg_GetInt32(args, 0)); }
SOUND_BUILTIN(audio_resume_sync_group) { Audio_SyncGroupResume(Arg_GetInt32(args, 0)); }
SOUND_BUILTIN(audio_stop_sync_group) { Audio_SyncGroupStop(Arg_GetInt32(args, 0)); }

SOUND_BUILTIN(audio_sync_group_get_track_pos) {
    RValue_AssignReal(&result, Audio_SyncGroupGetPlaybackPosition(Arg_GetInt32(args, 0)));
}

SOUND_BUILTIN(audio_sync_group_is_playing) { RValue_AssignBool(&result, Audio_SyncGroupIsPlaying(Arg_GetInt32(args, 0))); }
SOUND_BUILTIN(audio_sync_group_is_paused) { RValue_AssignBool(&result, Audio_SyncGroupIsPaused(Arg_GetInt32(args, 0))); }
SOUND_BUILTIN(audio_sync_group_debug) {}

} // namespace

void Sound_RegisterSpatialBuiltins() {
#define ROW SOUND_ROW
    static const SoundBuiltinRow rows[] = {
        ROW(audio_emitter_create, 0), ROW(audio_emitter_free, 1), ROW(audio_emitter_exists, 1),
        ROW(audio_emitter_position, 4),
        {"audio_emitter_get_x", F_Component<Audio_EmitterGetPosition, 0>, 1},
        {"audio_emitter_get_y", F_Component<Audio_EmitterGetPosition, 1>, 1},
        {"audio_emitter_get_z", F_Component<Audio_EmitterGetPosition, 2>, 1},
        ROW(audio_emitter_velocity, 4),
        {"audio_emitter_get_vx", F_Component<Audio_EmitterGetVelocity, 0>, 1},
        {"audio_emitter_get_vy", F_Component<Audio_EmitterGetVelocity, 1>, 1},
        {"audio_emitter_get_vz", F_Component<Audio_EmitterGetVelocity, 2>, 1},
        ROW(audio_emitter_falloff, 4), ROW(audio_emitter_gain, 2), ROW(audio_emitter_get_gain, 1),
        ROW(audio_emitter_pitch, 2), ROW(audio_emitter_get_pitch, 1), ROW(audio_emitter_set_listener_mask, 2),
        ROW(audio_emitter_get_listener_mask, 1), ROW(audio_emitter_bus, 2), ROW(audio_emitter_get_bus, 1),
        ROW(audio_listener_position, 3), ROW(audio_listener_velocity, 3), ROW(audio_listener_orientation, 6),
        ROW(audio_listener_set_position, 4), ROW(audio_listener_set_velocity, 4),
        ROW(audio_listener_set_orientation, 7), ROW(audio_listener_get_data, 1), ROW(audio_get_listener_count, 0),
        ROW(audio_get_listener_info, 1), ROW(audio_get_listener_mask, 0), ROW(audio_set_listener_mask, 1),
        ROW(audio_bus_create, 0), ROW(audio_effect_create, -1), ROW(audio_bus_get_emitters, 1),
        ROW(audio_bus_clear_emitters, 1),
        ROW(audio_create_sync_group, 1), ROW(audio_destroy_sync_group, 1), ROW(audio_play_in_sync_group, 4),
        ROW(audio_start_sync_group, 1), ROW(audio_pause_sync_group, 1), ROW(audio_resume_sync_group, 1),
        ROW(audio_stop_sync_group, 1), ROW(audio_sync_group_get_track_pos, 1), ROW(audio_sync_group_is_playing, 1),
        ROW(audio_sync_group_is_paused, 1), ROW(audio_sync_group_debug, 1),
    };
#undef ROW
    static_assert(sizeof rows / sizeof rows[0] == 46, "46 emitter, listener, bus and sync-group built-ins");
    Sound_AddRows(rows, static_cast<int32_t>(sizeof rows / sizeof rows[0]));
}
