// The audio built-ins through the dispatcher: their registration, how each family reads its
// arguments (optional ones by count, undefined keeping a default, the clamps), the play struct,
// the runtime and argument-type errors, and the results' kinds.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/SyncGroup.h"
#include "runner/BuiltinCall.h"

using testsupport::Captured;

namespace {

RValue Undefined() {
    RValue v{};
    RValue_InitUndefined(&v);
    return v;
}
RValue Bool(bool b) {
    RValue v{};
    RValue_InitBool(&v, b);
    return v;
}
RValue Object(VXObjectBase* object) {
    RValue v{};
    RValue_InitObject(&v, object);
    return v;
}
RValue Text(const char* text) {
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

class AudioBuiltins : public QuietDeviceAudioTest {
  protected:
    int32_t sound = -1; // four seconds of silence, 8000 Hz unsigned 8-bit mono

    void SetUp() override {
        QuietDeviceAudioTest::SetUp();
        Function_FreeAll();
        Sound_RegisterBuiltins();
        AddDefaultGroup();
        Captured([] { Audio_Init(); });
        ASSERT_EQ(AudioInterfaceState, 1);
        const int32_t data = FilledBuffer(32000);
        sound = Audio_BufferSoundCreate(data, 1, 8000, 0, 32000, 0);
        ASSERT_GE(sound, 0);
    }
    void TearDown() override {
        QuietDeviceAudioTest::TearDown();
        Function_FreeAll();
    }
    static VXObjectBase* Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
        RValue made{};
        RValue_NewPlainStruct(&made);
        for (const auto& [name, value] : members) made.obj->AddNamedValue(name, &value, MEMBER_ATTRIBUTES_DATA);
        return made.obj;
    }
    RValue Sound() const {
        RValue v{};
        v.v64 = Ref_MakePayload(REFTAG_SOUND, static_cast<uint32_t>(sound));
        v.kind = VALUE_REF;
        return v;
    }
    // Plays through the named built-in; the new sound instance, or -1.
    int32_t Play(const char* name, std::vector<RValue> args) {
        BuiltinCall call;
        return RValue_ToInt32(&call.Run(name, std::move(args)));
    }
};

TEST_F(AudioBuiltins, AllAreRegisteredOnceInOneRun) {
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Function_Find("audio_play_sound", &first));
    ASSERT_TRUE(Function_Find("audio_sync_group_debug", &last));
    EXPECT_EQ(last - first + 1, 117);
    struct Count {
        const char* name;
        int32_t count;
    };
    const Count counts[] = {{"audio_play_sound", -1},      {"audio_play_sound_ext", 1}, {"audio_sound_gain", 2},
                            {"audio_create_buffer_sound", 6}, {"db_to_lin", 1},          {"audio_music_is_playing", 0},
                            {"audio_emitter_get_x", 1},   {"audio_listener_set_orientation", 7},
                            {"audio_effect_create", -1},  {"audio_play_in_sync_group", 4}};
    for (const Count& c : counts) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int32_t count = 0;
        Function_GetInfo(id, &name, &f, &count);
        EXPECT_EQ(count, c.count) << c.name;
    }
    const int32_t rows = g_BuiltinFunctionCount;
    InitFunctions_Sound();
    EXPECT_EQ(g_BuiltinFunctionCount, rows) << "a second pre-scan registers nothing";
}

TEST_F(AudioBuiltins, OptionalPlayArgumentsAreReadByCount) {
    struct Case {
        const char* what;
        std::vector<RValue> extra; // after sound, priority and loop
        float gain;
        float position;
        int32_t mask;
    };
    const RValue u = Undefined();
    const Case cases[] = {
        {"none", {}, 1, 0, 1},
        {"gain", {Real(0.5)}, 0.5f, 0, 1},
        {"undefined gain keeps its default", {u, Real(2)}, 1, 2, 1},
        {"negative gain, offset -0.5", {Real(-3), Real(-0.5)}, 0, 0, 1},
        {"offset -1 means none", {Real(0.25), Real(-1), Real(1), Real(6)}, 0.25f, 0, 6},
        {"more than the largest count reads none", {Real(0.5), Real(2), Real(2), Real(4), Real(9)}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RValue> args = {Sound(), Real(0), Bool(false)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const int32_t instance = Play("audio_play_sound", args);
        ASSERT_GT(instance, kAudioInstanceBase);
        EXPECT_FLOAT_EQ(Audio_SoundGetGain(instance), c.gain);
        EXPECT_FLOAT_EQ(Audio_SoundGetPlaybackPosition(instance), c.position);
        EXPECT_EQ(Audio_SoundGetListenerMask(instance), c.mask);
    }
    // The other two read theirs after their own fixed arguments.
    const int32_t emitter = Audio_EmitterCreate();
    Audio_EmitterSetListenerMask(emitter, 12);
    int32_t on = Play("audio_play_sound_on", {Real(emitter), Sound(), Bool(false), Real(0)});
    EXPECT_EQ(Audio_SoundGetListenerMask(on), 12) << "the emitter's mask";
    on = Play("audio_play_sound_on", {Real(emitter), Sound(), Bool(false), Real(0), Real(0.5), u, u, Real(3)});
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(on), 0.5f);
    EXPECT_EQ(Audio_SoundGetListenerMask(on), 3);
    const int32_t at = Play("audio_play_sound_at", {Sound(), Real(1), Real(2), Real(3), Real(10), Real(100), Real(1),
                                                    Bool(false), Real(0), Real(0.75)});
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(at), 0.75f);
}

TEST_F(AudioBuiltins, PlayErrorsLeaveTheResultUndefined) {
    struct Case {
        const char* name;
        int argc;
        const char* message;
    };
    const Case cases[] = {
        {"audio_play_sound", 2, "audio_play_sound requires at least 3 arguments"},
        {"audio_play_sound_on", 3, "audio_play_sound_on requires at least 4 arguments"},
        {"audio_play_sound_at", 8, "audio_play_sound_at requires at least 9 arguments"},
        {"audio_play_sound_ext", 1, "Error: audio_play_sound_ext -> argument must be a struct"},
        {"audio_effect_create", 0, "audio_effect_create requires at least 1 argument"},
    };
    for (const Case& c : cases) {
        BuiltinCall call;
        std::vector<RValue> args(static_cast<size_t>(c.argc), Real(0));
        EXPECT_EQ(ErrorFrom([&] { call.Run(c.name, args); }), c.message) << c.name;
        EXPECT_EQ(RValue_Kind(&call.result), VALUE_UNDEFINED) << c.name;
    }
    EXPECT_FALSE(Audio_SoundIsPlaying(sound)) << "nothing played";
    BuiltinCall call;
    EXPECT_EQ(ErrorFrom([&] { call.Run("audio_play_sound", {Undefined(), Real(0), Bool(false)}); }),
              "audio_play_sound argument 1 incorrect type (undefined) expecting a sound");
    call.Run("audio_exists", {Undefined()});
    EXPECT_EQ(RValue_ToReal(&call.result), 0.0) << "the quiet reader";
    call.Run("audio_exists", {Sound()});
    EXPECT_EQ(RValue_ToReal(&call.result), 1.0);
}

TEST_F(AudioBuiltins, ThePlayStructReadsKeysUpItsPrototypeChain) {
    VXObjectBase* base = Struct({{"gain", Real(-2)}, {"pitch", Real(0)}, {"offset", Real(-0.5)}});
    VXObjectBase* params = Struct({{"sound", Real(sound)}, {"priority", Real(3)}, {"loop", Bool(true)}});
    params->m_prototype = base;
    SoundPlayParams p = SoundPlayParams::FromStruct(params);
    EXPECT_EQ(p.sound, sound);
    EXPECT_EQ(p.priority, 3.0);
    EXPECT_TRUE(p.loop);
    EXPECT_EQ(p.gain, 0.0);
    EXPECT_EQ(p.pitch, DBL_MIN);
    EXPECT_EQ(p.offset, 0.0);
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(SoundPlayParams::FromStruct(Struct({{"offset", Real(-1)}})).offset, -1.0);
    EXPECT_EQ(SoundPlayParams::FromStruct(Struct({})).sound, -1);

    const int32_t emitter = Audio_EmitterCreate();
    Audio_EmitterSetListenerMask(emitter, 6);
    VXObjectBase* position = Struct({{"x", Real(5)}, {"falloff_max", Real(50)}});
    p = SoundPlayParams::FromStruct(Struct({{"emitter", Real(emitter)}, {"position", Object(position)}}));
    EXPECT_EQ(p.mode, 2) << "the emitter wins over the position";
    EXPECT_EQ(p.emitter, emitter);
    EXPECT_EQ(p.listenerMask, 6);
    p = SoundPlayParams::FromStruct(Struct({{"emitter", Real(emitter)}, {"listener_mask", Real(1)}}));
    EXPECT_EQ(p.listenerMask, 1);
    p = SoundPlayParams::FromStruct(Struct({{"position", Object(position)}}));
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.falloffMax, 50.0f);
    EXPECT_EQ(p.falloffFactor, 1.0f);
    EXPECT_EQ(ErrorFrom([&] { SoundPlayParams::FromStruct(Struct({{"position", Real(3)}})); }),
              "audio_play_sound_ext \"position\" incorrect type (number) needs to be a struct");

    const int32_t instance =
        Play("audio_play_sound_ext", {Object(Struct({{"sound", Sound()}, {"emitter", Real(emitter)}}))});
    ASSERT_GT(instance, kAudioInstanceBase);
    EXPECT_EQ(Audio_SoundGetListenerMask(instance), 6);
}

TEST_F(AudioBuiltins, ResultsHaveTheirKinds) {
    BuiltinCall call;
    const int32_t instance = Play("audio_play_sound", {Sound(), Real(0), Bool(false)});
    call.Run("audio_sound_get_asset", {Real(instance)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_REF);
    EXPECT_EQ(call.result.v64, Sound().v64);
    Audio_SoundStop(instance);
    Captured([] { Audio_Tick(); });
    call.Run("audio_sound_get_asset", {Real(instance)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_UNDEFINED) << "an ended instance";

    AudioErrorsFatal = false;
    Captured([&] { call.Run("audio_create_buffer_sound", {Real(-5), Real(1), Real(8000), Real(0), Real(16), Real(0)}); });
    AudioErrorsFatal = true;
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_REF) << "a sound reference even on failure";
    EXPECT_EQ(Ref_Index(call.result.v64), -1);
    EXPECT_EQ(Ref_Tag(call.result.v64), REFTAG_SOUND);

    call.Run("audio_group_get_assets", {Real(0)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
    call.Run("audio_listener_get_data", {Real(0)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_INT32);
    EXPECT_GE(RValue_ToInt32(&call.result), 0);
    call.Run("audio_get_listener_info", {Real(0)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_REAL);
    call.Run("audio_get_name", {Sound()});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_STRING);
    call.Run("audio_system", {});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_INT32);
    call.Run("db_to_lin", {Real(20)});
    EXPECT_DOUBLE_EQ(RValue_ToReal(&call.result), 10.0);

    call.Run("audio_create_sync_group", {Real(0.5)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_INT32);
    ASSERT_NE(SyncGroupList::Get(RValue_ToInt32(&call.result)), nullptr);
    EXPECT_FALSE(SyncGroupList::Get(RValue_ToInt32(&call.result))->loop) << "0.5 is read as 0";
    call.Run("audio_create_sync_group", {Real(1)});
    EXPECT_TRUE(SyncGroupList::Get(RValue_ToInt32(&call.result))->loop);
}

TEST_F(AudioBuiltins, RecordingInAWallpaperAndTheDeprecatedLines) {
    g_Wallpaper = true;
    BuiltinCall call;
    call.Run("audio_get_recorder_count", {});
    EXPECT_EQ(RValue_ToInt32(&call.result), 0);
    EXPECT_EQ(ErrorFrom([&] { call.Run("audio_start_recording", {Real(0)}); }),
              "Error :: audio_start_recording invalid in a Live Wallpaper\n");
    g_Wallpaper = false;

    std::string out = Captured([&] { call.Run("audio_music_is_playing", {}); });
    EXPECT_EQ(out, "audio_music_is_playing :: deprecated function\n");
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_BOOL);
    EXPECT_FALSE(RValue_ToBool(&call.result));
    out = Captured([&] { call.Run("audio_play_music", {Real(0), Real(0)}); });
    EXPECT_EQ(out, "audio_play_music :: deprecated function\n");
}

TEST_F(AudioBuiltins, BusesAndEffectsAreStructs) {
    BuiltinCall call;
    call.Run("audio_effect_create", {Real(12)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_OBJECT);
    EXPECT_EQ(call.result.obj, nullptr) << "a struct value holding no object";
    call.Run("audio_effect_create", {Real(7)});
    ASSERT_NE(call.result.obj, nullptr);
    auto* peak = static_cast<AudioEffectStruct*>(call.result.obj);
    EXPECT_EQ(peak->GetParameterValues(), (std::vector<double>{0, 1500, 1, static_cast<float>(0.01)}));
    call.Run("audio_effect_create", {Real(1), Object(Struct({{"time", Real(1)}}))});
    EXPECT_EQ(static_cast<AudioEffectStruct*>(call.result.obj)->GetParameterValues()[1], 1.0);
    EXPECT_EQ(ErrorFrom([&] { call.Run("audio_effect_create", {Real(1), Real(5)}); }),
              "audio_effect_create argument 2 incorrect type (number) expecting a Struct");

    call.Run("audio_bus_create", {});
    ASSERT_NE(call.result.obj, nullptr);
    auto* bus = static_cast<AudioBusStruct*>(call.result.obj);
    EXPECT_EQ(bus->m_objectKind, OBJECT_KIND_AUDIO_BUS);
    const int32_t emitter = Audio_EmitterCreate();
    call.Run("audio_emitter_bus", {Real(emitter), Object(bus)});
    call.Run("audio_emitter_get_bus", {Real(emitter)});
    EXPECT_EQ(call.result.obj, bus);
    call.Run("audio_bus_get_emitters", {Object(bus)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
    ASSERT_EQ(call.result.arr->length, 1);
    EXPECT_EQ(RValue_Kind(&call.result.arr->items[0]), VALUE_REAL);
    EXPECT_EQ(call.result.arr->items[0].real, emitter);
    call.Run("audio_bus_clear_emitters", {Object(bus)});
    call.Run("audio_emitter_get_bus", {Real(emitter)});
    EXPECT_EQ(call.result.obj, GetMainAudioBusStruct());

    for (const char* name : {"audio_bus_get_emitters", "audio_bus_clear_emitters"}) {
        EXPECT_EQ(ErrorFrom([&] { call.Run(name, {Object(peak)}); }),
                  std::string(name) + " argument 1 incorrect type (struct) expecting a Struct.AudioBus");
    }
    EXPECT_EQ(ErrorFrom([&] { call.Run("audio_emitter_bus", {Real(emitter), Text("main")}); }),
              "audio_emitter_bus argument 2 incorrect type (string) expecting a Struct.AudioBus");
}

TEST_F(AudioBuiltins, WithAudioOffStructResultsHoldNoObject) {
    Captured([] { Audio_Quit(); });
    g_NoAudio = true;
    BuiltinCall call;
    const std::pair<const char*, std::vector<RValue>> calls[] = {
        {"audio_bus_create", {}}, {"audio_emitter_get_bus", {Real(0)}}, {"audio_effect_create", {Real(2)}}};
    for (const auto& c : calls) {
        const char* name = c.first;
        EXPECT_EQ(Captured([&] { call.Run(name, c.second); }), "") << name;
        EXPECT_EQ(RValue_Kind(&call.result), VALUE_OBJECT) << name;
        EXPECT_EQ(call.result.obj, nullptr) << name;
    }
    call.Run("audio_play_sound", {Sound(), Real(0), Bool(false)});
    EXPECT_EQ(RValue_ToReal(&call.result), -1.0);
}

TEST_F(AudioBuiltins, EmittersAndTheListenerTakeTheirArguments) {
    BuiltinCall call;
    call.Run("audio_emitter_create", {});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_INT32);
    const double emitter = RValue_ToReal(&call.result);
    call.Run("audio_emitter_position", {Real(emitter), Real(1), Real(2), Real(3)});
    call.Run("audio_emitter_velocity", {Real(emitter), Real(4), Real(5), Real(6)});
    const std::pair<const char*, double> components[] = {{"audio_emitter_get_x", 1},  {"audio_emitter_get_y", 2},
                                                         {"audio_emitter_get_z", 3},  {"audio_emitter_get_vx", 4},
                                                         {"audio_emitter_get_vy", 5}, {"audio_emitter_get_vz", 6}};
    for (const auto& [name, value] : components) EXPECT_EQ(RValue_ToReal(&call.Run(name, {Real(emitter)})), value) << name;
    call.Run("audio_emitter_gain", {Real(emitter), Real(0.5), Undefined()});
    EXPECT_FLOAT_EQ(Audio_EmitterGetGain(static_cast<int32_t>(emitter)), 0.5f) << "undefined fades at once";
    call.Run("audio_emitter_free", {Real(emitter)});
    EXPECT_FALSE(RValue_ToBool(&call.Run("audio_emitter_exists", {Real(emitter)})));

    call.Run("audio_listener_position", {Real(7), Real(8), Real(9)});
    call.Run("audio_listener_set_velocity", {Real(0), Real(1), Real(2), Real(3)});
    float data[12] = {};
    ASSERT_EQ(VXAL_ListenerGetData(0, data), 0u);
    EXPECT_EQ(data[0], 7.0f);
    EXPECT_EQ(data[2], 9.0f);
    EXPECT_EQ(data[4], 2.0f);
    call.Run("audio_set_listener_mask", {Real(5)});
    EXPECT_EQ(RValue_ToInt32(&call.Run("audio_get_listener_mask", {})), 5);
}

} // namespace
