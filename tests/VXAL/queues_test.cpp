// Buffer sounds, audio queues and streams on a current context without a device.
#include <gtest/gtest.h>

#include <vector>

#include "StreamTestSupport.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

class Queues : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        ASSERT_TRUE(CreateAudioEngineState());
        ASSERT_TRUE((*GetAudioEngineState())->Start());
        Audio_SetMixer(&mixer);
        Audio_SetSourceCommandQueues(&tracker);
        Audio_CreateSources(128);
    }
    void TearDown() override {
        Audio_DeleteSources("TearDown");
        Audio_DeleteVoices();
        Audio_ClearAssetTables();
        Audio_ClearQueueEvents();
        Audio_SetSourceCommandQueues(nullptr);
        Audio_SetMixer(nullptr);
        (*GetAudioEngineState())->StopDecoder();
        DestroyAudioEngineState();
        vxal_test::TakeLog();
    }
    vxal_test::ContextScope scope;
    AudioMixer mixer;
    SourceCommandQueues tracker;
    std::vector<uint8_t> data = std::vector<uint8_t>(4001, 0x80);
};

TEST_F(Queues, BufferSoundsCopyTheirDataAndReuseHandles) {
    struct Case {
        int32_t type, layout;
        int64_t length;
    };
    for (const Case& c : {Case{1, 1, 4000}, Case{0, 0, 4000}, Case{0, 0, 4001}}) {
        int32_t handle = -1;
        ASSERT_EQ(VXAL_BufferSoundCreate(data.data(), 7, c.type, 8000, 0, c.length, c.layout, &handle), VXAL_OK);
        EXPECT_EQ(handle, 100000);
        float duration = 0;
        EXPECT_EQ(VXAL_SoundGetDuration(handle, &duration), VXAL_OK);
        EXPECT_EQ(duration, 0.25f);
        const char* name = "x";
        EXPECT_EQ(VXAL_SoundGetName(handle, &name), VXAL_OK);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(Audio_GetSoundAsset(handle)->name, "buffer sound: 100000");
        const ALbufferObject* buffer = scope.context->FindBuffer(Audio_GetSoundAsset(handle)->deviceBuffer);
        ASSERT_NE(buffer, nullptr);
        EXPECT_NE(buffer->data, data.data());
        EXPECT_TRUE(buffer->ownsData);
        int32_t source = 0;
        EXPECT_EQ(VXAL_BufferSoundFree(handle, &source), VXAL_OK);
        EXPECT_EQ(source, 7);
    }
    int32_t source = 0;
    EXPECT_EQ(VXAL_BufferSoundFree(100000, &source), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing buffer sound\n");
}

TEST_F(Queues, AQueueKeepsOneVoiceAndFreeingPostsShutdownEvents) {
    int32_t queue = -1;
    ASSERT_EQ(VXAL_QueueCreate(0, 8000, 0, true, &queue), VXAL_OK);
    EXPECT_EQ(queue, 200000);
    int32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(VXAL_QueueBuffer(queue, data.data(), 11, 0, 800, &first), VXAL_OK);
    ASSERT_EQ(VXAL_QueueBuffer(queue, data.data(), 12, 0, 800, &second), VXAL_OK);
    ASSERT_EQ(VXAL_QueueBuffer(queue, data.data(), 13, 0, 800, &third), VXAL_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, third);
    int32_t count = 0;
    EXPECT_EQ(VXAL_QueueGetNumBuffers(queue, &count), VXAL_OK);
    EXPECT_EQ(count, 3);

    SoundPlayParams params;
    params.sound = queue;
    int32_t played = 0;
    ASSERT_EQ(VXAL_SoundPlay(&params, &played), VXAL_OK);
    EXPECT_GT(played, first);
    EXPECT_EQ(Audio_FindVoiceByInstance(played), Audio_GetSoundAsset(queue)->queueVoice);
    // A second instance of a playing queue is refused.
    int32_t again = 0;
    EXPECT_EQ(VXAL_SoundPlay(&params, &again), VXAL_OK);
    EXPECT_EQ(again, -1);

    ASSERT_EQ(VXAL_QueueFree(queue), VXAL_OK);
    ASSERT_EQ(VXAL_QueueGetEventCount(&count), VXAL_OK);
    ASSERT_EQ(count, 3);
    std::vector<AudioQueueEvent> events(3);
    ASSERT_EQ(VXAL_QueueTakeEvents(events.data()), VXAL_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[static_cast<size_t>(i)].queue, queue);
        EXPECT_EQ(events[static_cast<size_t>(i)].sourceBuffer, 11 + i);
        EXPECT_TRUE(events[static_cast<size_t>(i)].shutdown);
    }
    EXPECT_EQ(VXAL_QueueGetEventCount(&count), VXAL_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Audio_BufferSounds()[0] == nullptr);
    EXPECT_EQ(VXAL_QueueFree(queue), VXAL_ERR_NO_SUCH_OBJECT);
}

TEST_F(Queues, AQueueWithoutEventsFreesItsBuffersQuietly) {
    int32_t queue = -1, id = 0, count = -1;
    ASSERT_EQ(VXAL_QueueCreate(1, 8000, 1, false, &queue), VXAL_OK);
    ASSERT_EQ(VXAL_QueueBuffer(queue, data.data(), 1, 0, 400, &id), VXAL_OK);
    ASSERT_EQ(VXAL_QueueFree(queue), VXAL_OK);
    EXPECT_EQ(VXAL_QueueGetEventCount(&count), VXAL_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Audio_BufferSounds()[0] == nullptr);
}

TEST_F(Queues, StreamsReadTheirLengthFromTheFile) {
    int32_t handle = -1;
    ASSERT_EQ(VXAL_StreamCreate(vxal_test::MediaPath("sine_stereo.wav").c_str(), 0, &handle), VXAL_OK);
    EXPECT_EQ(handle, 300000);
    float duration = 0;
    EXPECT_EQ(VXAL_SoundGetDuration(handle, &duration), VXAL_OK);
    EXPECT_EQ(duration, 0.5f); // 24000 frames at 48000 Hz
    int32_t type = -1;
    EXPECT_EQ(VXAL_SoundGetType(handle, &type), VXAL_OK);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(VXAL_StreamFree(handle, false), VXAL_OK);
    EXPECT_EQ(VXAL_StreamFree(handle, false), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing audio stream\n");
    (*GetAudioEngineState())->StopDecoder();
    DestroyAudioEngineState();
    EXPECT_EQ(VXAL_StreamCreate("x.ogg", 1, &handle), VXAL_ERR_NOT_INITIALISED);
    ASSERT_TRUE(CreateAudioEngineState());
    ASSERT_TRUE((*GetAudioEngineState())->Start());
}

} // namespace
