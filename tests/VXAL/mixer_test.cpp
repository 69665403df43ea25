#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VxalTestSupport.h"

namespace {

// Counts its calls and adds 1 to every sample.
class ProbeEffect : public AudioEffect {
public:
    void Process(float* data, int32_t channels, int32_t frames) override {
        ++calls;
        for (int32_t i = 0; i < channels * frames; ++i) data[i] += 1.0f;
    }
    void SetParam(int32_t, double) override {}
    int calls = 0;
};


class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
    }
    void TearDown() override { Audio_GetSourceIds() = {}; }

    // One period of 2 channels x 4 frames with `value` in the bus buffer.
    std::vector<float> Period(AudioBus* bus, float value) {
        mixer.PrepareBuffers(1, 2, 4);
        for (int i = 0; i < 8; ++i) bus->GetBuffer().GetData()[i] = value;
        std::vector<float> output(8, 0.0f);
        mixer.ProcessBuses(output.data(), 2, 4);
        return output;
    }

    vxal_test::ContextScope scope;
    AudioMixer mixer;
};

TEST_F(MixerTest, MainBusIsZeroAndOtherBusIdsAreNeverReused) {
    EXPECT_EQ(mixer.GetMainBus()->GetId(), 0u);
    AudioMixer second;
    EXPECT_EQ(second.GetMainBus()->GetId(), 0u); // also for a later engine's mixer
    const uint32_t first = mixer.CreateBus();
    EXPECT_GE(first, 1u);
    mixer.DestroyBus(mixer.FindBus(first));
    EXPECT_EQ(mixer.FindBus(first), nullptr);
    EXPECT_EQ(mixer.CreateBus(), first + 1);
    EXPECT_EQ(mixer.FindBus(0), mixer.GetMainBus());
    mixer.DestroyBus(mixer.GetMainBus()); // not in the list: refused
    EXPECT_EQ(mixer.FindBus(0), mixer.GetMainBus());
}

TEST_F(MixerTest, BypassedBusPassesDryAndEmptyBusRunsNothing) {
    AudioBus* bus = mixer.FindBus(mixer.CreateBus());
    auto probe = std::make_shared<ProbeEffect>();
    bus->SetEffect(0, probe);
    bus->SetGain(0.5);
    // No emitter, so no voice mixes into it: whatever it holds passes, its chain does not run.
    EXPECT_EQ(Period(bus, 0.25f), std::vector<float>(8, 0.25f));
    EXPECT_EQ(probe->calls, 0);

    AudioEmitter emitter;
    mixer.AttachEmitter(&emitter, bus);
    bus->SetBypass(1);
    EXPECT_EQ(Period(bus, 0.25f), std::vector<float>(8, 0.25f));
    EXPECT_EQ(probe->calls, 0);

    bus->SetBypass(0);
    EXPECT_EQ(Period(bus, 0.25f), std::vector<float>(8, 0.625f)); // (0.25 + 1) x 0.5
    EXPECT_EQ(probe->calls, 1);

    // The main bus runs its own chain whether or not it has emitters.
    mixer.AttachEmitterToMainBus(&emitter);
    ASSERT_TRUE(mixer.GetMainBus()->GetEmitters().size() == 1 && bus->GetEmitters().empty());
    mixer.AttachEmitter(&emitter, nullptr);
    mixer.GetMainBus()->SetEffect(7, probe);
    EXPECT_EQ(Period(mixer.GetMainBus(), 0.0f), std::vector<float>(8, 1.0f));
}

TEST_F(MixerTest, SlotsGainAndRegistry) {
    AudioBus* bus = mixer.GetMainBus();
    auto probe = std::make_shared<ProbeEffect>();
    bus->SetEffect(8, probe);
    bus->SetEffect(-1, probe);
    EXPECT_EQ(probe.use_count(), 1); // the reference it was given is released
    EXPECT_EQ(bus->GetEffect(8), nullptr);

    const struct {
        double in, out;
    } gains[] = {{-2, 0}, {NAN, 0}, {0.75, 0.75}, {1e300, 1e300}};
    for (const auto& g : gains) {
        bus->SetGain(g.in);
        EXPECT_EQ(bus->GetGain(), g.out) << g.in;
    }

    const double parameters[] = {0, 0.5};
    const uint32_t id = mixer.CreateEffect(AudioEffect_Gain, parameters);
    std::shared_ptr<AudioEffect> effect = mixer.FindEffect(id);
    ASSERT_NE(effect, nullptr);
    bus->SetEffect(3, effect);
    mixer.EraseEffect(id);
    EXPECT_EQ(mixer.FindEffect(id), nullptr);
    EXPECT_EQ(bus->GetEffect(3), effect); // the slot keeps it
    EXPECT_EQ(mixer.CreateEffect(12, parameters), 0xFFFFFFFFu);
}

TEST_F(MixerTest, EmittersMoveBetweenBusesWithTheirVoicesSources) {
    int32_t ids[2] = {};
    VXOpenAL_GenSources(2, ids);
    Audio_GetSourceIds() = {ids, 2};
    AudioVoice first, second;
    first.sourceIndex = 0;
    second.sourceIndex = 1;
    AudioEmitter a, b;
    a.voices = {&first, nullptr};
    b.voices = {&second};
    mixer.AttachEmitterToMainBus(&a);
    mixer.AttachEmitterToMainBus(&b);
    AudioBus* bus = mixer.FindBus(mixer.CreateBus());

    mixer.AttachEmitter(&a, mixer.GetMainBus()); // already there: nothing
    EXPECT_EQ(mixer.GetMainBus()->GetEmitters(), (std::vector<AudioEmitter*>{&a, &b}));
    mixer.AttachEmitter(&a, bus);
    mixer.AttachEmitter(&b, bus);
    EXPECT_EQ(mixer.GetMainBus()->GetEmitters().size(), 0u);
    EXPECT_EQ(bus->GetEmitters(), (std::vector<AudioEmitter*>{&a, &b}));
    EXPECT_EQ(scope.context->FindSource(ids[0])->bus, bus);

    mixer.DestroyBus(bus);
    EXPECT_EQ(a.GetBus(), mixer.GetMainBus());
    EXPECT_EQ(b.GetBus(), mixer.GetMainBus());
    EXPECT_EQ(scope.context->FindSource(ids[0])->bus, mixer.GetMainBus());
    EXPECT_EQ(scope.context->FindSource(ids[1])->bus, mixer.GetMainBus());
}

} // namespace

namespace {

std::atomic<bool> g_RefuseMemory{false};
void* RefusingAlloc(size_t size) { return g_RefuseMemory ? nullptr : std::calloc(1, size); }
void* RefusingAllocAligned(size_t, size_t size) { return RefusingAlloc(size); }

// Buffers that cannot grow (the host's allocator answers null, as the runner's does off the main
// thread when memory runs out) leave an empty period instead of a write through null; the next
// period with memory is whole again.
TEST_F(MixerTest, BuffersThatCannotGrowMakeAnEmptyPeriod) {
    const VXALAllocatorCallbacks refusing{RefusingAlloc, RefusingAllocAligned, std::free};
    ASSERT_EQ(VXAL_SetAllocatorCallbacks(&refusing), VXAL_OK);
    {
        AudioMixer small;
        ASSERT_TRUE(small.PrepareBuffers(1, 2, 4));
        g_RefuseMemory = true;
        EXPECT_FALSE(small.PrepareBuffers(1, 2, 64)) << "the buffers must grow and cannot";
        EXPECT_EQ(small.GetMixBuffer().GetFrames(), 0);
        EXPECT_EQ(small.GetMixBuffer().GetData(), nullptr);
        g_RefuseMemory = false;
        EXPECT_TRUE(small.PrepareBuffers(1, 2, 64));
        EXPECT_EQ(small.GetMixBuffer().GetFrames(), 64);
    }
    g_RefuseMemory = false;
    vxal_test::InstallDefaults();
}

} // namespace
