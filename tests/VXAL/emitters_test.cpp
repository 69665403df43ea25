// Emitters, the listener functions and the falloff model.
#include <gtest/gtest.h>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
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

} // namespace
