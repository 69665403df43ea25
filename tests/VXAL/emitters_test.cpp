// Emitters, the listener functions, the falloff model, and the buses that emitters feed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/Audio_Buses.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Listener.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

class Emitters : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        Audio_SetMixer(&mixer);
    }
    void TearDown() override {
        Audio_Emitters().clear();
        Audio_SetMixer(nullptr);
        Audio_SetListener(nullptr);
        VXAL_EngineSetFalloffModel(0);
        FadingGainList_Clear();
    }
    vxal_test::ContextScope scope;
    AudioMixer mixer;
};

TEST_F(Emitters, AFreedSlotIsReusedWithItsDefaults) {
    int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&a), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterCreate(&b), VXAL_OK);
    EXPECT_EQ(VXAL_EmitterSetFalloff(a, 5, 50, 2), VXAL_OK);
    EXPECT_EQ(VXAL_EmitterSetGain(a, 0.25, -100), VXAL_OK); // a negative fade sets at once
    float gain = 0;
    EXPECT_EQ(VXAL_EmitterGetGain(a, &gain), VXAL_OK);
    EXPECT_EQ(gain, 0.25f);
    EXPECT_EQ(VXAL_EmitterFree(a), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterCreate(&c), VXAL_OK);
    EXPECT_EQ(c, 0);
    const AudioEmitter& e = *Audio_GetEmitter(c);
    EXPECT_EQ(e.falloffReference, 100.0f);
    EXPECT_EQ(e.falloffMaximum, 100000.0f);
    EXPECT_EQ(e.falloffFactor, 1.0f);
    EXPECT_EQ(e.gain.Get(), 1.0f);
    EXPECT_EQ(e.GetBus(), mixer.GetMainBus());

    int32_t highest = 0, slots = 0, active = 0;
    EXPECT_EQ(VXAL_EngineGetNumEmitters(&highest, &slots, &active), VXAL_OK);
    EXPECT_EQ(highest, 1);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(VXAL_EngineGetNumEmitters(&highest, nullptr, &active), VXAL_ERR_NULL_POINTER);
}

TEST_F(Emitters, OnlyActiveIndicesNameEmitters) {
    int32_t a = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&a), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterFree(a), VXAL_OK);
    for (int32_t index : {-1, 7, a}) {
        bool exists = true;
        EXPECT_EQ(VXAL_EmitterExists(index, &exists), VXAL_OK);
        EXPECT_FALSE(exists) << index;
        EXPECT_EQ(VXAL_EmitterSetPosition(index, 1, 2, 3), VXAL_ERR_NO_SUCH_OBJECT);
        EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing audio emitter\n");
    }
}

TEST_F(Emitters, PitchZeroStoresZeroAndBusesAreChecked) {
    int32_t a = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&a), VXAL_OK);
    float pitch = 1;
    EXPECT_EQ(VXAL_EmitterSetPitch(a, 0), VXAL_OK);
    EXPECT_EQ(VXAL_EmitterGetPitch(a, &pitch), VXAL_OK);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(VXAL_EmitterSetBus(a, 99), VXAL_ERR_NO_SUCH_OBJECT);
    uint32_t bus = 7;
    EXPECT_EQ(VXAL_EmitterGetBus(a, &bus), VXAL_OK);
    EXPECT_EQ(bus, AudioBus::kMainBusId);
    Audio_SetMixer(nullptr);
    EXPECT_EQ(VXAL_EmitterSetBus(a, 0), VXAL_ERR_NOT_INITIALISED);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio mixer has not been initialised\n");
}

TEST_F(Emitters, FalloffModelsMapToDistanceModels) {
    EXPECT_EQ(VXAL_EngineSetFalloffModel(9), VXAL_ERR_BAD_VALUE);
    EXPECT_STREQ(VXAL_GetLastError(), "Value does not map to an audio falloff model\n");
    EXPECT_EQ(FalloffModelToAL(), 0);
    EXPECT_EQ(VXAL_EngineSetFalloffModel(7), VXAL_OK);
    EXPECT_EQ(FalloffModelToAL(), 0xD007);
    EXPECT_EQ(scope.context->distanceModel, 0xD007);
}

TEST_F(Emitters, ListenerFunctionsCheckTheListenerThenTheIndex) {
    VXALListenerInfo info{};
    EXPECT_EQ(VXAL_ListenerGetInfo(0, &info), VXAL_OK);
    EXPECT_STREQ(info.name, "default");
    EXPECT_EQ(info.mask, 1u);
    EXPECT_EQ(VXAL_ListenerSetGain(0, 0.5), VXAL_ERR_NOT_INITIALISED);
    AudioListener listener;
    Audio_SetListener(&listener);
    EXPECT_EQ(VXAL_ListenerSetGain(1, 0.5), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(VXAL_ListenerSetGain(0, -2), VXAL_OK);
    float gain = 1;
    EXPECT_EQ(VXAL_ListenerGetGain(0, &gain), VXAL_OK);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(VXAL_ListenerSetPosition(0, 1, 2, 3), VXAL_OK);
    float data[12] = {};
    EXPECT_EQ(VXAL_ListenerGetData(0, data), VXAL_OK);
    EXPECT_EQ(data[2], 3.0f);
    EXPECT_EQ(data[8], 1.0f); // forward z
}

// ---- Buses and effects ----

TEST_F(Emitters, BusFunctionsCheckHandleAndSlotInOrder) {
    uint32_t bus = 0;
    ASSERT_EQ(VXAL_BusCreate(&bus), VXAL_OK);
    EXPECT_NE(bus, 0u);
    const double bypassOff[] = {0.0, 1.0};
    uint32_t gain = 0;
    ASSERT_EQ(VXAL_EffectCreate(AudioEffect_Gain, bypassOff, &gain), VXAL_OK);

    int32_t effect = 0;
    EXPECT_EQ(VXAL_BusGetEffect(bus, 3, &effect), VXAL_OK);
    EXPECT_EQ(effect, -1);
    EXPECT_EQ(VXAL_BusGetEffect(bus, 9, &effect), VXAL_OK);
    EXPECT_EQ(effect, -1);
    ASSERT_EQ(VXAL_BusSetEffect(bus, 3, gain), VXAL_OK);
    EXPECT_EQ(VXAL_BusGetEffect(bus, 3, &effect), VXAL_OK);
    EXPECT_EQ(effect, static_cast<int32_t>(gain));
    EXPECT_EQ(VXAL_BusSetEffect(bus, 2, 0xDEAD), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Handle did not map to an existing audio effect\n");

    struct Case {
        uint32_t bus;
        int32_t slot;
        uint32_t code;
        const char* message;
    };
    const Case clears[] = {
        {bus, 3, VXAL_OK, nullptr},
        {bus, 3, VXAL_ERR_NOT_ALLOWED, "Attempted to clear an empty bus slot\n"},
        {bus, -1, VXAL_ERR_NOT_ALLOWED, "Attempted to clear an empty bus slot\n"},
        {bus, 8, VXAL_ERR_BAD_VALUE, "Attempted to clear a non-existent effect slot\n"},
        {77, 8, VXAL_ERR_BAD_VALUE, "Attempted to clear a non-existent effect slot\n"}, // slot before bus
        {77, 0, VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an existing audio bus\n"},
    };
    for (const Case& c : clears) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(VXAL_BusClearEffect(c.bus, c.slot), c.code);
        if (c.message) {
            EXPECT_STREQ(VXAL_GetLastError(), c.message);
        }
    }

    double value = -1.0;
    for (const auto& [set, expected] : {std::pair{0.5, 1.0}, std::pair{0.0, 0.0}}) {
        ASSERT_EQ(VXAL_BusSetParameter(bus, 0, set), VXAL_OK);
        EXPECT_EQ(VXAL_BusGetParameter(bus, 0, &value), VXAL_OK);
        EXPECT_EQ(value, expected);
    }
    ASSERT_EQ(VXAL_BusSetParameter(bus, 1, 0.25), VXAL_OK);
    EXPECT_EQ(VXAL_BusGetParameter(bus, 1, &value), VXAL_OK);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(VXAL_BusSetParameter(bus, 2, 1.0), VXAL_ERR_NOT_ALLOWED);
    EXPECT_STREQ(VXAL_GetLastError(), "Attempted to set unknown bus parameter\n");
    EXPECT_EQ(VXAL_BusGetParameter(bus, 2, &value), VXAL_ERR_NOT_ALLOWED);
    EXPECT_STREQ(VXAL_GetLastError(), "Attempted to get unknown bus parameter\n");
    EXPECT_EQ(VXAL_BusGetParameter(bus, 1, nullptr), VXAL_ERR_NULL_POINTER);

    EXPECT_EQ(VXAL_BusDestroy(0), VXAL_ERR_NOT_ALLOWED);
    EXPECT_STREQ(VXAL_GetLastError(), "Cannot free main audio bus\n");
    EXPECT_EQ(VXAL_BusClearEmitters(0), VXAL_ERR_NOT_ALLOWED);
    EXPECT_EQ(VXAL_BusDestroy(bus), VXAL_OK);
    EXPECT_EQ(VXAL_BusDestroy(bus), VXAL_ERR_NO_SUCH_OBJECT);

    // Without the mixer: destroying 0 is still refused first, others do nothing.
    Audio_SetMixer(nullptr);
    EXPECT_EQ(VXAL_BusDestroy(0), VXAL_ERR_NOT_ALLOWED);
    EXPECT_EQ(VXAL_BusDestroy(5), VXAL_OK);
    EXPECT_EQ(VXAL_EffectDestroy(gain), VXAL_OK);
    EXPECT_EQ(VXAL_BusCreate(&bus), VXAL_ERR_NOT_INITIALISED);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio mixer has not been initialised\n");
    EXPECT_EQ(VXAL_BusCreate(nullptr), VXAL_ERR_NULL_POINTER); // before the mixer
}

TEST_F(Emitters, BusesListTheirActiveEmittersAndLoseFreedOnes) {
    uint32_t bus = 0;
    ASSERT_EQ(VXAL_BusCreate(&bus), VXAL_OK);
    int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&a), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterCreate(&b), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterCreate(&c), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterSetBus(a, bus), VXAL_OK);
    ASSERT_EQ(VXAL_EmitterSetBus(c, bus), VXAL_OK);
    int32_t count = 0;
    EXPECT_EQ(VXAL_BusGetEmitterCount(bus, &count), VXAL_OK);
    EXPECT_EQ(count, 2);
    std::vector<int32_t> ids(2, -1);
    EXPECT_EQ(VXAL_BusGetEmitterIds(bus, ids.data()), VXAL_OK);
    EXPECT_EQ(ids, (std::vector<int32_t>{a, c}));

    ASSERT_EQ(VXAL_EmitterFree(a), VXAL_OK);
    EXPECT_EQ(VXAL_BusGetEmitterCount(bus, &count), VXAL_OK);
    EXPECT_EQ(count, 1);
    ids.assign(2, -1);
    EXPECT_EQ(VXAL_BusGetEmitterIds(bus, ids.data()), VXAL_OK);
    EXPECT_EQ(ids, (std::vector<int32_t>{c, -1}));

    ASSERT_EQ(VXAL_BusClearEmitters(bus), VXAL_OK);
    EXPECT_EQ(VXAL_BusGetEmitterCount(bus, &count), VXAL_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Audio_GetEmitter(c)->GetBus(), mixer.GetMainBus());
}

TEST_F(Emitters, OnlyAnEqualiserTakesBandEffects) {
    const double off[] = {0.0, 0.5};
    uint32_t eq = 0, band = 0;
    ASSERT_EQ(VXAL_EffectCreate(AudioEffect_EQ, off, &eq), VXAL_OK);
    ASSERT_EQ(VXAL_EffectCreate(AudioEffect_Gain, off, &band), VXAL_OK);
    EXPECT_EQ(VXAL_EffectSetSubEffect(eq, 0, band), VXAL_OK);
    EXPECT_EQ(VXAL_EffectSetSubEffect(eq, 8, band), VXAL_OK);
    EXPECT_EQ(VXAL_EffectSetSubEffect(band, 0, eq), VXAL_OK);
    EXPECT_EQ(VXAL_EffectSetSubEffect(0xDEAD, 0, band), VXAL_ERR_NO_SUCH_OBJECT);

    // The equaliser runs its band: the band's gain of 0.5 halves the signal.
    float samples[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    mixer.FindEffect(eq)->Process(samples, 2, 2);
    EXPECT_EQ(samples[0], 0.5f);
    ASSERT_EQ(VXAL_EffectSetParameter(band, 0, 1.0), VXAL_OK); // the band bypassed
    float dry[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    mixer.FindEffect(eq)->Process(dry, 2, 2);
    EXPECT_EQ(dry[3], 1.0f);
    EXPECT_EQ(VXAL_EffectSetParameter(0xDEAD, 0, 1.0), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(VXAL_EffectCreate(AudioEffect_Gain, nullptr, &band), VXAL_ERR_NULL_POINTER);
}

} // namespace
