// Bus and effect structs under the collector's thread: a freed bus struct leaves the registry on
// that thread and its engine bus goes at the next tick on the main thread; what slots and
// equalisers hold survives; the main bus struct never goes. Also run under ThreadSanitizer,
// with the main thread ticking, playing and making buses while the collector frees structs.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AudioFixture.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Buses.h"
#include "runner/Files/Base/GCTestUtil.h"

using testsupport::Captured;

namespace {

class AudioStructsThread : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        GC_CreateGlobalObject(16);
        GC_TimeBudget = 1000000; // passes finish
        GC_LaunchThread();
        AddDefaultGroup();
        Captured([] { Audio_Init(); });
        ASSERT_EQ(AudioInterfaceState, 1);
    }
    void TearDown() override {
        GC_StopThread();
        AudioTest::TearDown();
    }
    // One frame's collection, with the main thread going on while the collector's thread frees.
    static void CollectOnTheThread() {
        GC_Collect(-1);
        while (!GC_ThreadIdle()) std::this_thread::yield();
        GC_ProcessDecrefList();
    }
    static bool EngineHasBus(int32_t handle) {
        double value = 0;
        return VXAL_BusGetParameter(static_cast<uint32_t>(handle), 1, &value) == 0;
    }
    static bool EngineHasEffect(int32_t handle) {
        return Audio_GetMixer()->FindEffect(static_cast<uint32_t>(handle)) != nullptr;
    }
};

TEST_F(AudioStructsThread, AFreedBusGoesAtTheNextTickAndWhatSlotsHoldStays) {
    AudioBusStruct* dropped = Audio_BusCreate();
    const int32_t handle = dropped->handle;
    const int32_t emitter = Audio_EmitterCreate();
    Audio_EmitterSetBus(emitter, dropped);
    // Held only by a kept bus's slot, and by a kept equaliser.
    AudioBusStruct* kept = Audio_BusCreate();
    StoreObject(GlobalObject, "kept", kept);
    AudioEffectStruct* reverb = AudioEffectStruct_Create(5, nullptr);
    kept->SetEffect(0, reverb);
    auto* eq = static_cast<EQEffectStruct*>(AudioEffectStruct_Create(10, nullptr));
    StoreObject(GlobalObject, "eq", eq);
    dropped = nullptr;

    const int32_t batches = GC_ThreadBatchCount();
    for (int pass = 0; pass < 8 && Audio_FindBusStruct(handle); ++pass) CollectOnTheThread();
    ASSERT_EQ(Audio_FindBusStruct(handle), nullptr) << "freed and out of the registry";
    EXPECT_GT(GC_ThreadBatchCount(), batches) << "by the collector's thread";
    EXPECT_TRUE(EngineHasBus(handle)) << "the engine bus waits for the main thread";
    Captured([] { Audio_Tick(); });
    EXPECT_FALSE(EngineHasBus(handle));
    EXPECT_EQ(Audio_EmitterGetBus(emitter), GetMainAudioBusStruct()) << "its emitters move to the main bus";

    GC_Collect(4);
    CollectOnTheThread();
    EXPECT_TRUE(InTable(GetMainAudioBusStruct()));
    EXPECT_TRUE(InTable(reverb));
    ASSERT_EQ(reverb->engineEffects.size(), 1u);
    EXPECT_TRUE(EngineHasEffect(reverb->engineEffects[0]));
    for (AudioEffectStruct* band : eq->bands) EXPECT_TRUE(InTable(band));
    Audio_EmitterFree(emitter);
}

TEST_F(AudioStructsThread, TheCollectorFreesStructsWhileTheMainThreadTicksPlaysAndMakesBuses) {
    const int32_t data = FilledBuffer(4096);
    const int32_t sound = Audio_BufferSoundCreate(data, 4, 22050, 0, 4096, 0);
    ASSERT_GE(sound, 0);
    const int32_t emitter = Audio_EmitterCreate();
    std::vector<int32_t> made;
    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k < 4; ++k) {
            AudioBusStruct* bus = Audio_BusCreate();
            ASSERT_NE(bus, nullptr);
            made.push_back(bus->handle);
            bus->SetEffect(k, AudioEffectStruct_Create((frame + k) % kAudioEffectTypeCount, nullptr));
            if (k == 0) Audio_EmitterSetBus(emitter, bus);
        }
        SoundPlayParams params;
        params.sound = sound;
        if (frame % 2) {
            params.mode = 2;
            params.emitter = emitter;
        }
        Audio_SoundPlay(params);
        GC_Collect(-1); // freed on the collector's thread while this one goes on
        Captured([] { Audio_Tick(); });
    }
    while (!GC_ThreadIdle()) std::this_thread::yield();
    GC_ProcessDecrefList();
    GC_Collect(4);
    CollectOnTheThread();
    Captured([] { Audio_Tick(); });
    for (int32_t handle : made) {
        EXPECT_EQ(Audio_FindBusStruct(handle), nullptr) << handle;
        EXPECT_FALSE(EngineHasBus(handle)) << handle;
    }
    EXPECT_EQ(Audio_EmitterGetBus(emitter), GetMainAudioBusStruct());
    Audio_EmitterFree(emitter);
}

} // namespace
