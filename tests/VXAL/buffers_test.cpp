#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

class BuffersTest : public ::testing::Test {
protected:
    void SetUp() override { vxal_test::InstallDefaults(); }
    int32_t NewBuffer() {
        int32_t id = 0;
        VXOpenAL_GenBuffers(1, &id);
        return id;
    }
    ALbufferObject* Buffer(int32_t id) { return scope.context->FindBuffer(id); }
    vxal_test::ContextScope scope;
    int16_t samples[64] = {};
};

TEST_F(BuffersTest, BufferDataChecksIdSizeAndFormat) {
    const int32_t id = NewBuffer();
    struct Case {
        int32_t id;
        int32_t format;
        int64_t bytes;
        int32_t error;
    };
    const Case cases[] = {
        {id, AL_FORMAT_MONO16, 3, AL_INVALID_VALUE},          // a partial frame
        {id, AL_FORMAT_QUAD16, 16, AL_INVALID_ENUM},          // more than two channels
        {id, 0x1207, 16, AL_INVALID_ENUM},                    // not a format
        {0, AL_FORMAT_MONO16, 16, AL_INVALID_VALUE},          // id 0
        {id + 100, AL_FORMAT_MONO16, 16, AL_INVALID_VALUE},   // no such buffer
        {id, AL_FORMAT_MONO16, 0, AL_INVALID_VALUE},          // nothing to play
        {id, AL_FORMAT_STEREO_FLOAT32, 16, AL_NO_ERROR},
        {id, AL_FORMAT_MONO16, 128, AL_NO_ERROR},
    };
    for (const Case& c : cases) {
        VXOpenAL_BufferData(c.id, c.format, samples, c.bytes, 22050);
        EXPECT_EQ(VXOpenAL_GetError(), c.error) << std::hex << c.format << " " << c.bytes;
    }
    const ALbufferObject* buffer = Buffer(id);
    EXPECT_EQ(buffer->data, samples);
    EXPECT_EQ(buffer->length, 64u);
    EXPECT_EQ(buffer->loopStart, 0u);
    EXPECT_EQ(buffer->loopEnd, 64u);
    EXPECT_EQ(buffer->frequency, 22050u);

    // A refused fill leaves the buffer as it was.
    VXOpenAL_BufferData(id, AL_FORMAT_STEREO16, samples, 126, 8000);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE);
    EXPECT_EQ(buffer->length, 64u);
    EXPECT_EQ(buffer->format, AL_FORMAT_MONO16);
}

TEST_F(BuffersTest, CreatePcmBufferTakesOnlyEightAndSixteenBitMonoOrStereo) {
    const int32_t stereo = VXOpenAL_CreatePCMBuffer(samples, 128, 2, 16, 44100);
    ASSERT_NE(stereo, 0);
    EXPECT_EQ(Buffer(stereo)->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(Buffer(stereo)->length, 32u);
    const int32_t mono8 = VXOpenAL_CreatePCMBuffer(samples, 128, 1, 8, 8000);
    EXPECT_EQ(Buffer(mono8)->format, AL_FORMAT_MONO8);

    const size_t before = scope.context->buffers.size();
    EXPECT_EQ(VXOpenAL_CreatePCMBuffer(samples, 126, 2, 24, 44100), 0);
    EXPECT_EQ(VXOpenAL_CreatePCMBuffer(samples, 126, 3, 16, 44100), 0);
    EXPECT_EQ(VXOpenAL_CreatePCMBuffer(samples, 3, 1, 16, 44100), 0);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE); // left for the caller's check
    EXPECT_EQ(scope.context->buffers.size(), before + 3); // made before the failure, kept
}

// Every fill refuses a rate the mixer would step by 0 (or one that wrapped negative), and a
// stream buffer carrying one is refused the same way.
TEST_F(BuffersTest, FillsTakeOnlyRatesTheMixerCanStep) {
    const struct {
        int32_t rate;
        bool taken;
    } cases[] = {{0, false},       {1, false},         {kVXOpenAL_MinBufferFrequency - 1, false},
                 {-1, false},      {INT32_MIN, false}, {kVXOpenAL_MaxBufferFrequency + 1, false},
                 {INT32_MAX, false}, {kVXOpenAL_MinBufferFrequency, true}, {192000, true},
                 {kVXOpenAL_MaxBufferFrequency, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        int32_t id = 0;
        VXOpenAL_GenBuffers(1, &id);
        VXOpenAL_BufferData(id, AL_FORMAT_MONO16, samples, 64, c.rate);
        EXPECT_EQ(VXOpenAL_GetError(), c.taken ? AL_NO_ERROR : AL_INVALID_VALUE);
        EXPECT_EQ(Buffer(id)->frequency, c.taken ? static_cast<uint32_t>(c.rate) : 0u);
        EXPECT_EQ(VXOpenAL_CreatePCMBuffer(samples, 64, 1, 16, c.rate) != 0, c.taken);
        VXOpenAL_GetError();

        std::vector<uint8_t> block(64);
        StreamBuffer stream(block.data(), 64, id);
        stream.SetFormat(c.rate, 1, 2);
        stream.Advance(64);
        VXOpenAL_BufferData(id, AL_FORMAT_MONO16, samples, 64, 8000);
        VXOpenAL_BufferFromStreamBuffer(&stream);
        EXPECT_EQ(VXOpenAL_GetError(), c.taken ? AL_NO_ERROR : AL_INVALID_VALUE);
        EXPECT_EQ(Buffer(id)->frequency, c.taken ? static_cast<uint32_t>(c.rate) : 8000u);
    }
}

TEST_F(BuffersTest, LoopPointsStayOrdered) {
    ALbufferObject buffer;
    ASSERT_EQ(buffer.Fill(samples, 128, 100, AL_FORMAT_MONO16), AL_NO_ERROR); // 64 frames, 0.64 s
    struct Step {
        bool start;
        float seconds;
        uint32_t loopStart, loopEnd;
    };
    const Step steps[] = {
        {false, 0.0f, 0, 64},   // 0 means the end of the data
        {false, 0.4f, 0, 40},
        {true, 0.5f, 39, 40},   // past the loop end: one frame before it
        {false, 0.1f, 39, 40},  // never at or below the start
        {false, 9.0f, 39, 64},  // limited to the length
        {true, -1.0f, 0, 64},
        {true, 0.2f, 20, 64},
        {false, std::nanf(""), 20, 64},
    };
    for (const Step& step : steps) {
        step.start ? buffer.SetLoopStart(step.seconds) : buffer.SetLoopEnd(step.seconds);
        EXPECT_EQ(buffer.loopStart, step.loopStart) << step.seconds;
        EXPECT_EQ(buffer.loopEnd, step.loopEnd) << step.seconds;
    }
    EXPECT_EQ(buffer.GetLoopLength(), 44u);
}

TEST_F(BuffersTest, IdsAreNeverReusedAndIsBufferDeletesNothing) {
    const int32_t a = NewBuffer();
    const int32_t b = NewBuffer();
    EXPECT_EQ(b, a + 1);
    EXPECT_FALSE(VXOpenAL_IsBuffer(0));
    EXPECT_TRUE(VXOpenAL_IsBuffer(a));
    VXOpenAL_DeleteBuffers(1, &a);
    EXPECT_FALSE(VXOpenAL_IsBuffer(a));
    EXPECT_TRUE(VXOpenAL_IsBuffer(b));
    EXPECT_EQ(NewBuffer(), b + 1);
    VXOpenAL_MakeContextCurrent(nullptr);
    EXPECT_FALSE(VXOpenAL_IsBuffer(b));
    VXOpenAL_MakeContextCurrent(scope.context);
}

TEST_F(BuffersTest, AdoptedDataIsFreedOnDeleteAndOnRefill) {
    const int32_t id = NewBuffer();
    VXOpenAL_BufferData(id, AL_FORMAT_MONO16, VXAL_Alloc(64), 64, 8000);
    VXOpenAL_BufferAdoptData(id);
    EXPECT_TRUE(Buffer(id)->ownsData);
    VXOpenAL_BufferData(id, AL_FORMAT_MONO16, VXAL_Alloc(32), 32, 8000); // the first block is freed
    VXOpenAL_BufferAdoptData(id);
    VXOpenAL_BufferSetName(id, "snd_door");
    EXPECT_EQ(Buffer(id)->name, "snd_door");
    VXOpenAL_DeleteBuffers(1, &id); // leak-checked by the sanitizer build
    VXOpenAL_BufferAdoptData(id);   // no buffer: nothing
}

TEST_F(BuffersTest, DeletingABufferClearsItFromSources) {
    const int32_t ids[3] = {NewBuffer(), NewBuffer(), NewBuffer()};
    for (int32_t id : ids) VXOpenAL_BufferData(id, AL_FORMAT_MONO16, samples, 16, 8000);
    int32_t sourceId = 0;
    VXOpenAL_GenSources(1, &sourceId);
    VXOpenAL_SourceQueueBuffers(sourceId, 3, ids);
    ALsource* source = scope.context->FindSource(sourceId);
    source->buffersProcessed = 1;
    ASSERT_EQ(source->currentBuffer, Buffer(ids[0]));

    VXOpenAL_DeleteBuffers(2, ids); // the head (processed, current) and the middle
    EXPECT_EQ(source->currentBuffer, nullptr);
    EXPECT_EQ(source->queueHead, Buffer(ids[2]));
    EXPECT_EQ(source->queueTail, Buffer(ids[2]));
    EXPECT_EQ(source->buffersQueued, 1);
    EXPECT_EQ(source->buffersProcessed, 0);
}

TEST_F(BuffersTest, DestroyingTheContextFreesEveryRecord) {
    ALdeviceContext* context = ALdeviceContext::Create(nullptr);
    VXOpenAL_MakeContextCurrent(context);
    int32_t sources[3];
    VXOpenAL_GenSources(3, sources);
    VXOpenAL_DeleteSources(1, &sources[1]); // one waits on the free stack
    const int32_t id = NewBuffer();
    VXOpenAL_BufferData(id, AL_FORMAT_MONO16, VXAL_Alloc(16), 16, 8000);
    VXOpenAL_BufferAdoptData(id);
    ALdeviceContext::Destroy(context); // sanitizer build: nothing leaks
    EXPECT_EQ(GetCurrentALContext(), nullptr);
    VXOpenAL_DeleteBuffers(1, &id); // later owners find no context and free nothing twice
    VXOpenAL_MakeContextCurrent(scope.context);
}

TEST_F(BuffersTest, ListenerCalls) {
    VXOpenAL_Listenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE);
    VXOpenAL_Listenerf(AL_GAIN, std::nanf(""));
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE);
    VXOpenAL_Listenerf(AL_PITCH, 1.0f);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_ENUM);
    VXOpenAL_Listener3f(AL_DIRECTION, 0, 0, 0);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_ENUM);
    EXPECT_EQ(scope.context->listenerGain, 1.0f);

    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    VXOpenAL_Listenerfv(AL_ORIENTATION, orientation);
    const float gain = 0.25f;
    VXOpenAL_Listenerfv(AL_GAIN, &gain);
    VXOpenAL_Listener3f(AL_VELOCITY, 4, 5, 6);
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
    EXPECT_EQ(scope.context->listenerAt[0], 1.0f);
    EXPECT_EQ(scope.context->listenerUp[2], 1.0f);
    EXPECT_EQ(scope.context->listenerGain, 0.25f);
    EXPECT_EQ(scope.context->listenerVelocity[2], 6.0f);
}

TEST(FormatTableTest, ChannelsAndBytes) {
    const int32_t formats[][3] = {
        {0x1100, 1, 1}, {0x1103, 2, 2}, {0x1206, 4, 4}, {0x120A, 6, 1}, {0x120E, 7, 2}, {0x1212, 8, 4},
        {0x10005, 4, 2}, {0x10010, 1, 4}, {0x10013, 2, 8}, {0x1207, 0, 0}, {0x1209, 0, 0}, {0, 0, 0},
    };
    for (const auto& f : formats) {
        EXPECT_EQ(VXOpenAL_FormatChannels(f[0]), f[1]) << std::hex << f[0];
        EXPECT_EQ(VXOpenAL_FormatBytes(f[0]), f[2]) << std::hex << f[0];
    }
}

} // namespace
