// The script structs of buses and effects: parameter values clamped by their tables, engine
// effects made per bus slot, the equaliser's bands, the main bus's struct, and the engine
// objects of freed structs destroyed by the next tick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AudioFixture.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "VXAL/src/AudioEffect.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/Audio_Buses.h"
#include "VXAL/src/Audio_Debug.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

using testsupport::Captured;

namespace {

class AudioStructs : public QuietDeviceAudioTest {
  protected:
    void SetUp() override {
        QuietDeviceAudioTest::SetUp();
        AddDefaultGroup();
        Captured([] { Audio_Init(); });
        ASSERT_EQ(AudioInterfaceState, 1);
    }
    // A plain struct with the given real members.
    static VXObjectBase* Parameters(std::initializer_list<std::pair<const char*, double>> members) {
        RValue made{};
        RValue_NewPlainStruct(&made);
        for (const auto& [name, value] : members) made.obj->AddNamedReal(name, value, MEMBER_ATTRIBUTES_DATA);
        return made.obj;
    }
    // As compiled code reads and writes a struct's member, optionally at an element index.
    static void Read(Value* out, VXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE) {
        Variable_GetOnObject(object, Variable_SlotForName(name), index, &out->v);
    }
    static void Write(VXObjectBase* object, const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE) {
        Variable_SetOnObject(object, Variable_SlotForName(name), index, &value);
    }
    static double ReadReal(VXObjectBase* object, const char* name) {
        Value v;
        Read(&v, object, name);
        return RValue_ToReal(&v.v);
    }
    static RValue Number(double d) {
        RValue v{};
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue Object(VXObjectBase* object) {
        RValue v{};
        RValue_InitObject(&v, object);
        return v;
    }
    static bool EngineHasEffect(int32_t handle) {
        return Audio_GetMixer() && Audio_GetMixer()->FindEffect(static_cast<uint32_t>(handle)) != nullptr;
    }
};

TEST_F(AudioStructs, ValuesAreClampedAndIntegerRowsFloored) {
    int32_t rate = 0;
    ASSERT_EQ(VXAL_EngineGetOutputRate(&rate), 0);
    struct Case {
        int32_t type;
        int32_t index;
        double written;
        double stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 2, 20.7, 20},                                   // Bitcrusher factor
        {0, 3, 40, 16},                                     // Bitcrusher resolution
        {1, 1, -1, 0},                                      // Delay time
        {2, 1, nan, 0},                                     // Gain: not a number ends at the minimum
        {6, 4, 3.9, 3},                                     // Tremolo shape
        {3, 1, 5, 10},                                      // HPF2 cutoff
        {3, 1, 30000, std::min(30000.0, rate * 0.45)},      // limited by the output, not the table
        {9, 3, 0, 1e-06},                                   // LoShelf gain
        {11, 4, 1, 0.1},                                    // Compressor attack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.index << " = " << c.written);
        AudioEffectStruct* effect = AudioEffectStruct_Create(c.type, nullptr);
        ASSERT_NE(effect, nullptr);
        effect->SetParameter(c.index, c.written);
        EXPECT_EQ(effect->GetParameterValues()[static_cast<size_t>(c.index)], c.stored);
    }
    EXPECT_EQ(AudioEffectStruct_Create(12, nullptr), nullptr);
    EXPECT_EQ(AudioEffectStruct_Create(-1, nullptr), nullptr);
}

TEST_F(AudioStructs, ParametersComeFromTheStructGivenThroughSinglePrecision) {
    AudioEffectStruct* peak = AudioEffectStruct_Create(7, nullptr);
    EXPECT_STREQ(peak->m_className, "PeakEQEffect");
    EXPECT_EQ(peak->m_objectKind, OBJECT_KIND_AUDIO_EFFECT);
    // Defaults pass through single precision as given values do.
    EXPECT_EQ(peak->GetParameterValues(), (std::vector<double>{0, 1500, 1, static_cast<float>(0.01)}));
    AudioEffectStruct* delay = AudioEffectStruct_Create(1, Parameters({{"feedback", 0.1}, {"time", 9}}));
    EXPECT_EQ(delay->GetParameterValues(), (std::vector<double>{0, 5, static_cast<float>(0.1), static_cast<float>(0.35)}));
}

TEST_F(AudioStructs, TheEqualiserIsShapedWithoutParametersAndFlatWithThem) {
    auto* shaped = static_cast<EQEffectStruct*>(AudioEffectStruct_Create(10, nullptr));
    auto* flat = static_cast<EQEffectStruct*>(AudioEffectStruct_Create(10, Parameters({})));
    const int32_t types[] = {3, 9, 7, 7, 7, 7, 8, 4};
    const double frequencies[] = {10, 200, 500, 1000, 2000, 3000, 5000, 21600};
    const double decibels[] = {0, 12, -24, 0, 0, 0, 18, 0};
    int32_t rate = 48000;
    VXAL_EngineGetOutputRate(&rate);
    for (int32_t b = 0; b < kEQBandCount; ++b) {
        SCOPED_TRACE(b);
        ASSERT_NE(shaped->bands[b], nullptr);
        EXPECT_EQ(shaped->bands[b]->type, types[b]);
        EXPECT_EQ(shaped->bands[b]->GetParameterValues()[1], std::min(frequencies[b], rate * 0.45));
        if (b == 0 || b == 7) {
            EXPECT_EQ(shaped->bands[b]->GetParameterValues()[2], 1.0);
            continue;
        }
        EXPECT_DOUBLE_EQ(shaped->bands[b]->GetParameterValues()[3], std::pow(10.0, decibels[b] / 20));
        EXPECT_DOUBLE_EQ(flat->bands[b]->GetParameterValues()[3], 1.0);
    }
    // One engine equaliser makes one engine effect per band, remembered by the band.
    ASSERT_GE(shaped->CreateEngineEffect(), 0);
    for (AudioEffectStruct* band : shaped->bands) EXPECT_EQ(band->engineEffects.size(), 1u);
}

TEST_F(AudioStructs, EffectsInSlotsOwnOneEngineEffectPerSlot) {
    AudioBusStruct* first = Audio_BusCreate();
    AudioBusStruct* second = Audio_BusCreate();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Audio_FindBusStruct(first->handle), first);
    AudioEffectStruct* reverb = AudioEffectStruct_Create(5, nullptr);
    first->SetEffect(0, reverb);
    second->SetEffect(7, reverb);
    first->SetEffect(8, reverb); // outside the slots: nothing
    ASSERT_EQ(reverb->engineEffects.size(), 2u);
    Write(reverb, "bypass", Number(1));
    for (int32_t handle : reverb->engineEffects)
        EXPECT_TRUE(Audio_GetMixer()->FindEffect(static_cast<uint32_t>(handle))->IsBypassed()) << "both buses hear it";
    Write(reverb, "bypass", Number(0));
    int32_t inSlot = -1;
    ASSERT_EQ(VXAL_BusGetEffect(static_cast<uint32_t>(second->handle), 7, &inSlot), 0);
    EXPECT_EQ(inSlot, reverb->engineEffects[1]);
    EXPECT_EQ(first->GetEffect(0), reverb);
    EXPECT_EQ(first->GetEffect(-1), nullptr);
    // Emptying a slot destroys the engine effect that was in it, and only that one.
    const int32_t removed = reverb->engineEffects[0];
    first->SetEffect(0, nullptr);
    EXPECT_EQ(first->GetEffect(0), nullptr);
    EXPECT_FALSE(EngineHasEffect(removed));
    EXPECT_EQ(reverb->engineEffects, std::vector<int32_t>{inSlot});
    EXPECT_TRUE(EngineHasEffect(inSlot));

    first->SetParameter(1, -3);
    first->SetParameter(0, 0.7);
    EXPECT_EQ(first->GetParameterValues()[1], 0.0);
    EXPECT_EQ(first->GetParameterValues()[0], 0.0);
    EXPECT_EQ(Audio_BusGetParameter(first, 1), 0.0);
}

TEST_F(AudioStructs, TheMainBusHasAStructThatEmittersStartOn) {
    AudioBusStruct* main = GetMainAudioBusStruct();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->handle, 0);
    EXPECT_STREQ(main->m_className, "AudioBus");
    EXPECT_EQ(Audio_FindBusStruct(0), main);
    const int32_t emitter = Audio_EmitterCreate();
    EXPECT_EQ(Audio_EmitterGetBus(emitter), main);
    AudioBusStruct* bus = Audio_BusCreate();
    Audio_EmitterSetBus(emitter, bus);
    EXPECT_EQ(Audio_EmitterGetBus(emitter), bus);
    Audio_EmitterFree(emitter);
}

TEST_F(AudioStructs, FreedStructsLeaveTheRegistryAtOnceAndTheirEngineObjectsAtTheNextTick) {
    AudioBusStruct* bus = Audio_BusCreate();
    AudioEffectStruct* gain = AudioEffectStruct_Create(2, nullptr);
    const int32_t effect = gain->CreateEngineEffect();
    const int32_t handle = bus->handle;
    VXObjectBase_FreeToPool(bus, false);
    VXObjectBase_FreeToPool(gain, false);
    EXPECT_EQ(Audio_FindBusStruct(handle), nullptr);
    double value = 0;
    EXPECT_EQ(VXAL_BusGetParameter(static_cast<uint32_t>(handle), 1, &value), 0u) << "still there";
    EXPECT_TRUE(EngineHasEffect(effect));
    Captured([] { Audio_Tick(); });
    EXPECT_NE(VXAL_BusGetParameter(static_cast<uint32_t>(handle), 1, &value), 0u) << "destroyed";
    EXPECT_FALSE(EngineHasEffect(effect));
}

TEST_F(AudioStructs, BusEffectsAreReachedByElementOnly) {
    AudioBusStruct* bus = Audio_BusCreate();
    ASSERT_NE(bus, nullptr);
    AudioEffectStruct* delay = AudioEffectStruct_Create(1, nullptr);
    Value v;
    EXPECT_EQ(ErrorFrom([&] { Read(&v, bus, "effects", 8); }), "Invalid index 8 for array of size 8.");
    EXPECT_EQ(ErrorFrom([&] { Write(bus, "effects", Object(delay), 8); }), "Invalid index 8 for array of size 8.");
    EXPECT_EQ(ErrorFrom([&] { Write(bus, "effects", Object(delay)); }),
              "Cannot overwrite Struct.AudioBus.effects - access elements by index.");
    EXPECT_EQ(ErrorFrom([&] { Write(bus, "effects", Number(5), 3); }),
              "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    EXPECT_EQ(ErrorFrom([&] { Write(bus, "effects", Object(bus), 3); }),
              "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.")
        << "a bus is no effect";
    EXPECT_EQ(ErrorFrom([&] { Write(bus, "effects", Object(delay), -1); }), "<no error>");
    Read(&v, bus, "effects", -1);
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_UNDEFINED);
    for (AudioEffectStruct* slot : bus->effects) EXPECT_EQ(slot, nullptr);

    Write(bus, "effects", Object(delay), 2);
    ASSERT_EQ(delay->engineEffects.size(), 1u);
    const int32_t engineEffect = delay->engineEffects[0];
    Read(&v, bus, "effects", 2);
    EXPECT_EQ(v->obj, delay);
    Read(&v, bus, "effects");
    ASSERT_EQ(RValue_Kind(&v.v), VALUE_ARRAY);
    ASSERT_EQ(v->arr->length, 8);
    for (int32_t i = 0; i < 8; ++i) {
        if (i == 2) EXPECT_EQ(v->arr->items[i].obj, delay);
        else EXPECT_EQ(RValue_Kind(&v->arr->items[i]), VALUE_UNDEFINED) << i;
    }
    RValue none{};
    RValue_InitUndefined(&none);
    Write(bus, "effects", none, 2);
    EXPECT_EQ(bus->GetEffect(2), nullptr);
    EXPECT_FALSE(EngineHasEffect(engineEffect));
    EXPECT_TRUE(delay->engineEffects.empty());
}

TEST_F(AudioStructs, AnEngineEffectNoStructMadeIsDestroyedWithItsSlot) {
    AudioBusStruct* bus = Audio_BusCreate();
    const double defaults[] = {0, 0.5};
    uint32_t foreign = 0, other = 0;
    ASSERT_EQ(VXAL_EffectCreate(2, defaults, &foreign), 0u);
    ASSERT_EQ(VXAL_EffectCreate(2, defaults, &other), 0u);
    ASSERT_EQ(VXAL_BusSetEffect(static_cast<uint32_t>(bus->handle), 1, foreign), 0u);
    bus->SetEffect(1, nullptr);
    EXPECT_FALSE(EngineHasEffect(static_cast<int32_t>(foreign)));
    // Also when the slot's struct never made the effect the engine has there.
    AudioEffectStruct* gain = AudioEffectStruct_Create(2, nullptr);
    bus->SetEffect(2, gain);
    ASSERT_EQ(VXAL_BusSetEffect(static_cast<uint32_t>(bus->handle), 2, other), 0u);
    bus->SetEffect(2, nullptr);
    EXPECT_FALSE(EngineHasEffect(static_cast<int32_t>(other)));
    int32_t inSlot = 0;
    ASSERT_EQ(VXAL_BusGetEffect(static_cast<uint32_t>(bus->handle), 2, &inSlot), 0u);
    EXPECT_LT(inSlot, 0) << "the slot is empty";
}

TEST_F(AudioStructs, BusBypassAndGainGoToTheEngineAndAreReadFromIt) {
    AudioBusStruct* bus = Audio_BusCreate();
    Write(bus, "gain", Number(0.25));
    Write(bus, "bypass", Number(0.7)); // true
    EXPECT_EQ(ReadReal(bus, "gain"), 0.25);
    Value v;
    Read(&v, bus, "bypass");
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_BOOL);
    EXPECT_TRUE(RValue_ToBool(&v.v));
    double engine = 0;
    ASSERT_EQ(VXAL_BusGetParameter(static_cast<uint32_t>(bus->handle), 0, &engine), 0u);
    EXPECT_EQ(engine, 1.0);
    Write(bus, "gain", Number(-2));
    EXPECT_EQ(ReadReal(bus, "gain"), 0.0);

    // After shutdown the bus answers the facade's default with its warning; effects keep theirs.
    AudioEffectStruct* gain = AudioEffectStruct_Create(2, nullptr);
    Captured([] { Audio_Quit(); });
    AudioErrorsFatal = false;
    double afterQuit = -1;
    const std::string out = Captured([&] { afterQuit = ReadReal(bus, "gain"); });
    EXPECT_EQ(afterQuit, 0.0);
    EXPECT_NE(out.find("Audio_BusGetParameter"), std::string::npos) << out;
    EXPECT_EQ(ReadReal(gain, "gain"), 0.5);
}

TEST_F(AudioStructs, EffectPropertiesFollowTheirTables) {
    AudioEffectStruct* crusher = AudioEffectStruct_Create(0, nullptr);
    struct Case {
        const char* name;
        double written;
        double read;
    };
    const Case cases[] = {
        {"factor", 20.7, 20}, {"resolution", 40, 16}, {"mix", 0.1, static_cast<float>(0.1)}, {"gain", -3, 0},
    };
    for (const Case& c : cases) {
        Write(crusher, c.name, Number(c.written));
        EXPECT_EQ(ReadReal(crusher, c.name), c.read) << c.name;
    }
    crusher->CreateEngineEffect();
    crusher->CreateEngineEffect();
    Write(crusher, "bypass", Number(1));
    ASSERT_EQ(crusher->engineEffects.size(), 2u);
    for (int32_t handle : crusher->engineEffects)
        EXPECT_TRUE(Audio_GetMixer()->FindEffect(static_cast<uint32_t>(handle))->IsBypassed())
            << "every engine effect hears the change";
    Value v;
    Read(&v, crusher, "type");
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_INT32);
    EXPECT_EQ(RValue_ToInt32(&v.v), 0);
    EXPECT_EQ(ErrorFrom([&] { Write(crusher, "type", Number(4)); }), "Unable to set property");
    EXPECT_EQ(crusher->type, 0);
    Read(&v, crusher, "bypass");
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_BOOL);
    EXPECT_TRUE(RValue_ToBool(&v.v));

    AudioEffectStruct* delay = AudioEffectStruct_Create(1, nullptr);
    Write(delay, "time", Number(-1));
    EXPECT_EQ(ReadReal(delay, "time"), 0.0);
    EXPECT_EQ(VXObjectBase_FindNamedMember(delay, "factor"), nullptr) << "only the class's own rows";

    // The filters' frequency is limited by the output rate.
    ALCdevice_struct* device = GetCurrentALContext()->GetDevice();
    const uint32_t rate = device->frequency;
    device->frequency = 44100;
    AudioEffectStruct* hpf = AudioEffectStruct_Create(3, nullptr);
    Write(hpf, "cutoff", Number(30000));
    EXPECT_EQ(ReadReal(hpf, "cutoff"), 19845.0);
    Write(hpf, "cutoff", Number(5));
    EXPECT_EQ(ReadReal(hpf, "cutoff"), 10.0);
    device->frequency = rate;
}

TEST_F(AudioStructs, TheEqualiserShowsItsBandsReadOnly) {
    auto* eq = static_cast<EQEffectStruct*>(AudioEffectStruct_Create(10, nullptr));
    const char* names[] = {"locut", "loshelf", "eq1", "eq2", "eq3", "eq4", "hishelf", "hicut"};
    for (int32_t b = 0; b < kEQBandCount; ++b) {
        Value v;
        Read(&v, eq, names[b]);
        EXPECT_EQ(v->obj, eq->bands[b]) << names[b];
    }
    AudioEffectStruct* other = AudioEffectStruct_Create(7, nullptr);
    EXPECT_EQ(ErrorFrom([&] { Write(eq, "eq1", Object(other)); }), "Unable to set property");
    EXPECT_NE(eq->bands[2], other);
    Write(eq->bands[1], "gain", Number(2));
    EXPECT_EQ(eq->bands[1]->GetParameterValues()[3], 2.0);
    EXPECT_STREQ(eq->m_prototype->m_className, "EQEffectPrototype");
}

TEST_F(AudioStructs, AStructThatOnlyInheritsTheClassesHoldsNothingForTheHooks) {
    AudioBusStruct* bus = Audio_BusCreate();
    AudioEffectStruct* delay = AudioEffectStruct_Create(1, nullptr);
    struct Case {
        VXObjectBase* real;
        const char* names[2];
    };
    const Case cases[] = {{bus, {"gain", "effects"}}, {delay, {"time", "type"}}};
    for (const Case& c : cases) {
        VXObjectBase* heir = Parameters({});
        heir->m_prototype = c.real->m_prototype;
        for (const char* name : c.names) {
            Value v;
            EXPECT_EQ(ErrorFrom([&] { Read(&v, heir, name); }), "<no error>") << name;
            EXPECT_EQ(RValue_Kind(&v.v), VALUE_UNDEFINED) << name;
        }
        EXPECT_EQ(ErrorFrom([&] { Write(heir, "effects", Object(delay), 0); }), "<no error>");
        EXPECT_EQ(ErrorFrom([&] { Write(heir, "time", Number(1)); }), "<no error>");
    }
    EXPECT_EQ(bus->GetEffect(0), nullptr);
    EXPECT_EQ(delay->GetParameterValues()[1], static_cast<float>(0.2));
}

TEST_F(AudioStructs, AudioBusMainReadsTheMainBusStruct) {
    BuiltinVariables_Init();
    BuiltinVariables_RegisterInstance();
    BuiltinVariables_RegisterGlobal();
    Value v;
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, BuiltinVariable_Find("audio_bus_main"), ARRAY_INDEX_NONE, &v.v));
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_OBJECT);
    EXPECT_EQ(v->obj, GetMainAudioBusStruct());
    EXPECT_NE(v->obj, nullptr);
}

} // namespace
