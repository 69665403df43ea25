// The device mix through the null device's render body, on the virtual clock: golden PCM
// scenes (the same bytes in every build) and the mix's own rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "Golden.h"
#include "MixScene.h"
#include "VxalTestSupport.h"

namespace {

using vxal_test::As;
using vxal_test::Scene;

using vxal_test::MatchesGolden;

std::vector<int16_t> Ramp16(int frames, int channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 2654435761u >> 16) - 32768);
    return samples;
}

TEST(MixGoldenTest, Mono16At24kHasStep8192) {
    Scene scene(AL_FORMAT_STEREO_FLOAT32, 256);
    const std::vector<int16_t> data = Ramp16(300, 1);
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO16, data.data(), data.size() * 2, 24000));
    VXOpenAL_SourcePlay(id);
    const std::vector<uint8_t> bytes = scene.Render(3);
    const std::vector<float> out = As<float>(bytes);
    // Even frames land on source frames, odd ones halfway to the next.
    const float g = scene.Find(id)->previousGains.gains[0];
    for (int n = 0; n < 100; ++n) {
        const float a = data[n] / 32768.0f, b = data[n + 1] / 32768.0f;
        ASSERT_EQ(out[4 * n], g * a) << n;
        ASSERT_EQ(out[4 * n + 2], g * (0.5f * a + 0.5f * b)) << n;
    }
    EXPECT_TRUE(MatchesGolden("mono16_24k", bytes));
    // 600 output frames used all 300 source frames: the advance stopped it.
    EXPECT_EQ(scene.Find(id)->state, AL_STOPPED);
}

TEST(MixGoldenTest, Looping8BitInterpolatesTowardsItsLoopStart) {
    Scene scene(AL_FORMAT_STEREO16, 200);
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(40 + i * 3);
    const int32_t buffer = scene.Buffer(AL_FORMAT_MONO8, data.data(), data.size(), 48000 * 2 / 3);
    const int32_t id = scene.Source(buffer);
    VXOpenAL_SourceSetInt(id, AL_LOOPING, 1);
    VXOpenAL_SourcePlay(id);
    scene.Render(1); // playing now, with a current buffer for the loop points
    VXOpenAL_SourceSetFloat(id, AL_LOOP_START, 10.0f / 32000);
    VXOpenAL_SourceSetFloat(id, AL_LOOP_END, 50.0f / 32000);
    EXPECT_TRUE(MatchesGolden("loop8", scene.Render(4)));
    EXPECT_EQ(scene.Find(id)->state, AL_PLAYING);
    EXPECT_LT(scene.Find(id)->offset, 50u);
}

TEST(MixGoldenTest, LastFrameBeforeTheLoopEndLeansOnTheLoopStart) {
    Scene scene(AL_FORMAT_MONO_FLOAT32, 4);
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 4);
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO8, data.data(), data.size(), 24000));
    VXOpenAL_SourceSetInt(id, AL_LOOPING, 1);
    VXOpenAL_SourceSetInt(id, AL_DIRECT, 1);
    VXOpenAL_SourceSetFloat(id, AL_LOOP_START, 10.0f / 24000);
    VXOpenAL_SourceSetFloat(id, AL_LOOP_END, 50.0f / 24000);
    VXOpenAL_SourceSetParam(id, AL_SAMPLE_OFFSET, 49.0f);
    VXOpenAL_SourcePlay(id);
    const std::vector<float> out = As<float>(scene.Render(1));
    auto s = [&](int frame) { return (data[frame] - 128.0f) / 128.0f; };
    EXPECT_EQ(out[0], s(49));
    EXPECT_EQ(out[1], 0.5f * s(49) + 0.5f * s(10)); // halfway towards the loop start
    EXPECT_EQ(out[2], s(10));
}

TEST(MixGoldenTest, PositionedSourceOnStereoAnd51) {
    for (const int32_t format : {AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_51CHN32}) {
        Scene scene(format, 128);
        const std::vector<int16_t> data = Ramp16(400, 1);
        const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO16, data.data(), data.size() * 2, 48000));
        VXOpenAL_SourceSet3f(id, AL_POSITION, 3.0f, 0.0f, -4.0f);
        VXOpenAL_SourcePlay(id);
        const std::vector<uint8_t> first = scene.Render(1);
        VXOpenAL_SourceSet3f(id, AL_POSITION, -2.0f, 0.0f, 1.0f); // ramps over the next period
        std::vector<uint8_t> bytes = scene.Render(2);
        bytes.insert(bytes.begin(), first.begin(), first.end());
        EXPECT_TRUE(MatchesGolden(format == AL_FORMAT_51CHN32 ? "positioned_51" : "positioned_stereo", bytes));
    }
}

TEST(MixGoldenTest, StereoSourceOn51WeightsItsSides) {
    Scene scene(AL_FORMAT_51CHN32, 64);
    std::vector<float> data(2 * 200);
    for (size_t f = 0; f < 200; ++f) data[2 * f] = 0.5f, data[2 * f + 1] = 0.0f; // left only
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_STEREO_FLOAT32, data.data(), data.size() * 4, 48000));
    VXOpenAL_SourceSetInt(id, AL_DIRECT, 1);
    VXOpenAL_SourcePlay(id);
    const std::vector<float> out = As<float>(scene.Render(1));
    // front-left, front-right, centre, low frequency, back-left, back-right
    const float expected[6] = {0.5f, 0.0f, 0.5f * 0.70710677f, 0.0f, 0.5f, 0.0f};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(out[6 * 10 + c], expected[c]) << c;
}

TEST(MixGoldenTest, StartsFollowTheirTickTime) {
    Scene scene(AL_FORMAT_MONO_FLOAT32, 1600);
    std::vector<float> ones(4000, 1.0f);
    const int32_t buffer = scene.Buffer(AL_FORMAT_MONO_FLOAT32, ones.data(), ones.size() * 4, 48000);
    const int32_t a = scene.Source(buffer), b = scene.Source(buffer), late = scene.Source(buffer);
    scene.Render(1); // a first mix sets the clock
    scene.Tick(2000000); // both in one tick, 2 ms after that mix
    VXOpenAL_SourcePlay(a);
    VXOpenAL_SourcePlay(b);
    std::vector<float> out = As<float>(scene.Render(1));
    EXPECT_EQ(out[95], 0.0f);
    EXPECT_EQ(out[96], 2.0f); // both begin on frame 96 (2 ms at 48000 Hz)
    EXPECT_EQ(scene.Find(a)->offset, 1600u - 96u);

    scene.Tick(5000000); // 5 ms after the mix: 240 frames into the next period
    VXOpenAL_SourcePlay(late);
    const std::vector<uint8_t> bytes = scene.Render(1);
    out = As<float>(bytes);
    EXPECT_EQ(out[239], 2.0f);
    EXPECT_EQ(out[240], 3.0f);
    EXPECT_EQ(scene.Find(late)->offset, 1600u - 240u);
    EXPECT_TRUE(MatchesGolden("tick_starts", bytes));
}

TEST(MixGoldenTest, FadeOutOverOnePeriodThenStopped) {
    Scene scene(AL_FORMAT_STEREO16, 480);
    std::vector<float> level(9600, 0.5f);
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO_FLOAT32, level.data(), level.size() * 4, 48000));
    VXOpenAL_SourceSetInt(id, AL_DIRECT, 1);
    VXOpenAL_SourcePlay(id);
    scene.Render(1);
    bool stopped = true;
    VXOpenAL_SourceStopv(1, &id, &stopped);
    EXPECT_FALSE(stopped);
    const std::vector<uint8_t> bytes = scene.Render(2);
    const std::vector<int16_t> out = As<int16_t>(bytes);
    EXPECT_EQ(out[0], 16384);
    EXPECT_GT(out[2 * 240], 0);
    EXPECT_LT(out[2 * 240], 16384);
    EXPECT_EQ(out[2 * 480], 0); // the second period is silent
    EXPECT_EQ(scene.Find(id)->state, AL_STOPPED);
    EXPECT_TRUE(scene.scope.context->stoppedIds.empty()); // a stop is never reported as an end
    EXPECT_TRUE(MatchesGolden("fade_out", bytes));
}

TEST(MixGoldenTest, DryStreamQueueGoesPending) {
    Scene scene(AL_FORMAT_STEREO16, 256);
    BufferQueuePool pool;
    BufferQueue* queue = pool.Acquire();
    int32_t id = scene.Source(0);
    VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STREAMING);
    VXOpenAL_SourceSetPointer(id, AL_SOURCE_BUFFER_QUEUE, queue);
    VXOpenAL_SourcePlay(id);
    StreamBuffer* block = queue->PopFree();
    block->SetFormat(48000, 1, 2);
    const std::vector<int16_t> data = Ramp16(300, 1);
    memcpy(block->GetWritePointer(), data.data(), data.size() * 2);
    block->AddMarker(0, 0);
    block->Advance(static_cast<int64_t>(data.size() * 2));
    queue->PushFilled(block);
    const std::vector<uint8_t> bytes = scene.Render(3);
    EXPECT_EQ(scene.Find(id)->state, AL_PENDING); // still decoding: waits for more
    EXPECT_EQ(scene.Find(id)->savedState, AL_PLAYING);
    const std::vector<int16_t> out = As<int16_t>(bytes);
    for (size_t i = 2 * 300; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_TRUE(MatchesGolden("stream_pending", bytes));
    VXOpenAL_SourceStop(id);
}

TEST(MixGoldenTest, BusWithDelayAndReverbAndABypassedBus) {
    for (const bool bypassed : {false, true}) {
        Scene scene(AL_FORMAT_STEREO_FLOAT32, 800);
        AudioBus* bus = scene.mixer.FindBus(scene.mixer.CreateBus());
        const double delay[] = {0, 0.01, 0.4, 0.5};
        const double reverb[] = {0, 0.7, 0.1, 0.5};
        bus->SetEffect(0, scene.mixer.FindEffect(scene.mixer.CreateEffect(AudioEffect_Delay, delay)));
        bus->SetEffect(1, scene.mixer.FindEffect(scene.mixer.CreateEffect(AudioEffect_Reverb1, reverb)));
        bus->SetGain(0.5);
        bus->SetBypass(bypassed ? 1 : 0);
        AudioEmitter emitter;
        scene.mixer.AttachEmitter(&emitter, bus);

        std::vector<float> click(96, 0.0f);
        click[0] = 1.0f;
        const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO_FLOAT32, click.data(), click.size() * 4, 48000));
        VXOpenAL_SourceSetInt(id, AL_DIRECT, 1);
        VXOpenAL_SourceSetPointer(id, AL_SOURCE_BUS, bus);
        VXOpenAL_SourcePlay(id);
        const std::vector<uint8_t> bytes = scene.Render(4);
        const std::vector<float> out = As<float>(bytes);
        if (bypassed) {
            EXPECT_EQ(out[0], 1.0f); // dry, at unity gain
            for (size_t i = 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
        } else {
            int tail = 0; // the echoes and the reverb carry on long after the click
            for (size_t i = 2 * 1300; i < out.size(); ++i) tail += out[i] != 0.0f;
            EXPECT_GT(tail, 1000);
        }
        EXPECT_TRUE(MatchesGolden(bypassed ? "bus_bypassed" : "bus_delay_reverb", bytes));
    }
}

TEST(MixTest, OutputConversionLimitsAndSilencesNaN) {
    Scene scene(AL_FORMAT_MONO16, 8);
    // The last frame is NaN, so is the frame that interpolates towards it.
    const float data[8] = {1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -0.5f, 1e-9f, NAN};
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO_FLOAT32, data, sizeof data, 48000));
    VXOpenAL_SourceSetInt(id, AL_DIRECT, 1);
    VXOpenAL_SourcePlay(id);
    EXPECT_EQ(As<int16_t>(scene.Render(1)), (std::vector<int16_t>{32767, -32768, 32767, -32768, 16384, -16384, 0, 0}));
}

TEST(MixTest, SourceThatRunsOutIsReportedOnce) {
    Scene scene(AL_FORMAT_STEREO16, 256);
    SourceCommandQueues queues;
    Audio_SetSourceCommandQueues(&queues);
    const std::vector<int16_t> data = Ramp16(100, 1);
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO16, data.data(), data.size() * 2, 48000));
    int32_t slots[1] = {id};
    Audio_GetSourceIds() = {slots, 1};
    queues.Post(0, 400001, 5);
    VXOpenAL_SourcePlay(id);
    scene.Render(3);
    queues.Process();
    ASSERT_EQ(queues.GetQueueEvents().size(), 1u);
    EXPECT_FALSE(queues.GetQueueEvents().front().GetWasStopped());
    Audio_GetSourceIds() = {};
    Audio_SetSourceCommandQueues(nullptr);
}

TEST(MixTest, NoMixerOrUnmixableFormatWritesNothingForIt) {
    Scene scene(AL_FORMAT_MONO16, 4);
    Audio_SetMixer(nullptr);
    EXPECT_EQ(As<uint16_t>(scene.Render(1)), std::vector<uint16_t>(4, 0xABAB));
    Audio_SetMixer(&scene.mixer);
    const double wide[4] = {0.5, 0.5, 0.5, 0.5};
    const int32_t id = scene.Source(scene.Buffer(AL_FORMAT_MONO_DOUBLE, wide, sizeof wide, 48000));
    VXOpenAL_SourcePlay(id);
    EXPECT_EQ(As<int16_t>(scene.Render(1)), std::vector<int16_t>(4, 0));
    const auto log = vxal_test::TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "no mixing function for 1 source channels 8 source bytes\n");
}

} // namespace
