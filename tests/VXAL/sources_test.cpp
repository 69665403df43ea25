#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <array>
#include <cstring>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

class SourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        VXOpenAL_GetError();
    }

    int32_t NewSource() {
        int32_t id = 0;
        VXOpenAL_GenSources(1, &id);
        return id;
    }
    ALsource* Source(int32_t id) { return scope.context->FindSource(id); }
    int32_t StaticBuffer(int frames = 32) {
        int32_t id = 0;
        VXOpenAL_GenBuffers(1, &id);
        VXOpenAL_BufferData(id, AL_FORMAT_MONO16, samples, frames * 2, 100);
        return id;
    }
    // A source set up the way a voice plays a loaded sound.
    int32_t StaticSource() {
        const int32_t id = NewSource();
        VXOpenAL_SourceSetInt(id, AL_BUFFER, StaticBuffer());
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STATIC);
        return id;
    }
    // A source set up and started the way a voice plays a streamed sound.
    int32_t StreamedSource(BufferQueue* queue) {
        const int32_t id = NewSource();
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STREAMING);
        VXOpenAL_SourceSetPointer(id, AL_SOURCE_BUFFER_QUEUE, queue);
        VXOpenAL_SourcePlay(id);
        return id;
    }
    int32_t State(int32_t id) { return vxal_test::SourceInt(id, AL_SOURCE_STATE); }
    int32_t Saved(int32_t id) { return vxal_test::SourceInt(id, AL_SAVED_STATE); }
    // One period's streaming step over every live source, as the mix runs it.
    void Period() {
        VXALLockScope lock(scope.context->sourceLock);
        for (ALsource* source : scope.context->sources) {
            if (source->state != AL_INITIAL && source->state != AL_STOPPED) BufferNewData(source);
        }
    }
    bool Active(int32_t id) { return Source(id)->active; }
    // Decodes one block into the queue as a decoding task would.
    static const uint8_t* Decode(BufferQueue* queue, int64_t streamFrame) {
        StreamBuffer* block = queue->PopFree();
        if (!block) return nullptr;
        block->SetFormat(100, 1, 2);
        memset(block->GetWritePointer(), 0, 64);
        block->AddMarker(0, streamFrame);
        block->Advance(64);
        queue->PushFilled(block);
        return block->GetData();
    }

    vxal_test::ContextScope scope;
    int16_t samples[64] = {};
};

TEST_F(SourcesTest, DeletedSourcesComeBackAsTheyWere) {
    const int32_t id = NewSource();
    EXPECT_EQ(id, 1);
    VXOpenAL_SourceSetParam(id, AL_PITCH, 2.0f);
    ALsource* record = Source(id);
    VXOpenAL_DeleteSources(1, &id);
    EXPECT_EQ(Source(id), nullptr);
    EXPECT_EQ(NewSource(), 1);
    EXPECT_EQ(Source(1), record);
    EXPECT_EQ(record->pitch, 2.0f);
    EXPECT_EQ(NewSource(), 2);
}

TEST_F(SourcesTest, StaticSourceWaitsForThePeriodThatStartsIt) {
    const int32_t id = StaticSource();
    VXAL_SetTickTime(123456789);
    VXOpenAL_SetCurrentListenerMask(6);
    VXOpenAL_SourcePlay(id);
    EXPECT_EQ(State(id), AL_PENDING);
    EXPECT_EQ(Saved(id), AL_PLAYING);
    EXPECT_FALSE(Active(id));
    EXPECT_EQ(Source(id)->startTime, 123456789);
    EXPECT_EQ(Source(id)->listenerMask, 6u);
    EXPECT_TRUE(Source(id)->freshStart);
    VXOpenAL_SourcePlay(id); // again while pending: still pending
    EXPECT_EQ(State(id), AL_PENDING);
    Period();
    EXPECT_EQ(State(id), AL_PLAYING);
    EXPECT_EQ(Saved(id), 0);
    EXPECT_TRUE(Active(id));
    EXPECT_EQ(scope.context->activeSources.size(), 1u);
}

TEST_F(SourcesTest, TransitionsThroughTheCalls) {
    // Each row: how the source is brought to its state, the call, the state and saved state
    // after, and whether it then mixes.
    enum Call { kPlay, kPause, kFadeOut, kStop, kReset };
    struct Row {
        const char* name;
        int setup; // 0 initial, 1 pending, 2 playing, 3 paused, 4 stopping, 5 stopped
        Call call;
        int32_t state, saved;
        bool active;
    };
    const Row rows[] = {
        {"initial play", 0, kPlay, AL_PENDING, AL_PLAYING, false},
        {"stopped play", 5, kPlay, AL_PENDING, AL_PLAYING, false},
        {"paused play", 3, kPlay, AL_PLAYING, 0, true},
        {"playing play", 2, kPlay, AL_PLAYING, 0, true},
        {"stopping play", 4, kPlay, AL_STOPPING, 0, true},
        {"playing pause", 2, kPause, AL_PAUSED, 0, false},
        {"pending pause", 1, kPause, AL_PENDING, AL_PAUSED, false},
        {"playing fade", 2, kFadeOut, AL_STOPPING, 0, true},
        {"paused fade", 3, kFadeOut, AL_STOPPED, 0, false},
        {"pending fade", 1, kFadeOut, AL_STOPPED, 0, false},
        {"stopping stop", 4, kStop, AL_STOPPED, 0, false},
        {"paused stop", 3, kStop, AL_STOPPED, 0, false},
        {"playing reset", 2, kReset, AL_PENDING, AL_PLAYING, false},
        {"paused reset", 3, kReset, AL_PENDING, AL_PAUSED, false},
        {"pending reset", 1, kReset, AL_PENDING, AL_PLAYING, false},
    };
    for (const Row& row : rows) {
        const int32_t id = StaticSource();
        if (row.setup >= 1 && row.setup <= 4) VXOpenAL_SourcePlay(id);
        if (row.setup >= 2 && row.setup <= 4) Period();
        if (row.setup == 3) VXOpenAL_SourcePause(id);
        bool stopped = false;
        if (row.setup == 4) VXOpenAL_SourceFadeOut(id, &stopped);
        if (row.setup == 5) {
            VXOpenAL_SourcePlay(id);
            VXOpenAL_SourceStop(id);
        }
        switch (row.call) {
        case kPlay: VXOpenAL_SourcePlay(id); break;
        case kPause: VXOpenAL_SourcePause(id); break;
        case kFadeOut: VXOpenAL_SourceFadeOut(id, &stopped); break;
        case kStop: VXOpenAL_SourceStop(id); break;
        case kReset: VXOpenAL_SourceResetStream(id); break;
        }
        EXPECT_EQ(State(id), row.state) << row.name;
        EXPECT_EQ(Saved(id), row.saved) << row.name;
        EXPECT_EQ(Active(id), row.active) << row.name;
    }
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
}

TEST_F(SourcesTest, PausedWhilePendingBecomesPausedWhenDataArrives) {
    const int32_t id = NewSource();
    VXOpenAL_SourcePlay(id);
    VXOpenAL_SourcePause(id);
    Period(); // no buffer yet
    EXPECT_EQ(State(id), AL_PENDING);
    VXOpenAL_SourceQueueBuffers(id, 1, std::array<int32_t, 1>{StaticBuffer()}.data());
    Period();
    EXPECT_EQ(State(id), AL_PAUSED);
    EXPECT_FALSE(Active(id));
}

TEST_F(SourcesTest, FadeOutReportsWhetherTheSourceStoppedAtOnce) {
    const int32_t id = StaticSource();
    VXOpenAL_SourceSetParam(id, AL_GAIN, 0.8f);
    VXOpenAL_SourcePlay(id);
    Period();
    Source(id)->currentGain = 0.8f; // what the first mix leaves
    bool stopped = true;
    VXOpenAL_SourceFadeOut(id, &stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(State(id), AL_STOPPING);
    EXPECT_EQ(Source(id)->targetGain, 0.0f);
    VXOpenAL_SourceSetParam(id, AL_GAIN, 1.0f); // ignored while fading
    EXPECT_EQ(Source(id)->targetGain, 0.0f);

    const int32_t silent = StaticSource();
    VXOpenAL_SourcePlay(silent);
    Period();
    Source(silent)->currentGain = 0.0f;
    const int32_t paused = StaticSource();
    VXOpenAL_SourcePlay(paused);
    Period();
    VXOpenAL_SourcePause(paused);
    const int32_t never = NewSource();
    const int32_t ids[] = {silent, paused, never, 999};
    bool flags[] = {false, false, true, true};
    VXOpenAL_SourceStopv(4, ids, flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_TRUE(flags[2]); // not written for an initial source
    EXPECT_EQ(State(silent), AL_STOPPED);
    EXPECT_EQ(State(paused), AL_STOPPED);
    EXPECT_EQ(State(never), AL_INITIAL);
    // Stop calls are marked ended by the engine; only a source that ran out is reported.
    EXPECT_TRUE(scope.context->stoppedIds.empty());
}

TEST_F(SourcesTest, StreamedSourceWaitsForItsFirstBlock) {
    BufferQueuePool pool;
    BufferQueue* queue = pool.Acquire();
    const int32_t id = StreamedSource(queue);
    Period();
    EXPECT_EQ(State(id), AL_PENDING);

    const uint8_t* block = Decode(queue, 500);
    Period();
    EXPECT_EQ(State(id), AL_PLAYING);
    int32_t queued = 0;
    VXOpenAL_SourceGetInt(id, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 1);
    ALbufferObject* current = Source(id)->currentBuffer;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->id, queue->GetBufferId(0));
    EXPECT_EQ(current->data, block); // loaded in place, not copied
    // Position across the decoder's marker: frame 10 of the block is frame 510 of the stream.
    Source(id)->offset = 10;
    float seconds = 0;
    VXOpenAL_SourceGetFloat(id, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 5.1f);

    // Stopping hands the block back and lets go of the queue.
    VXOpenAL_SourceStop(id);
    EXPECT_EQ(Source(id)->streamQueue, nullptr);
    EXPECT_EQ(Source(id)->buffersQueued, 0);
    EXPECT_EQ(queue->GetFlags(), BufferQueue::kSourceDetached);
    queue->RaiseFlags(BufferQueue::kDecoderDone);
    EXPECT_EQ(pool.AvailableCount(), BufferQueuePool::kInitialQueues);
}

TEST_F(SourcesTest, StreamThatEndsWithoutDataStopsTheSource) {
    BufferQueuePool pool;
    BufferQueue* queue = pool.Acquire();
    const int32_t id = StreamedSource(queue);
    queue->RaiseFlags(BufferQueue::kStreamEnded);
    Period();
    EXPECT_EQ(State(id), AL_STOPPED);
    queue->RaiseFlags(BufferQueue::kDecoderDone);
    EXPECT_EQ(pool.AvailableCount(), BufferQueuePool::kInitialQueues);
}

TEST_F(SourcesTest, SyncGroupStartsTogether) {
    const int32_t leader = NewSource();
    const int32_t member = NewSource();
    VXOpenAL_SourceSetInt(member, AL_SYNC_LEADER, leader);
    int32_t leaderId = 0;
    VXOpenAL_SourceGetInt(member, AL_SYNC_LEADER, &leaderId);
    EXPECT_EQ(leaderId, leader);
    const int32_t both[] = {leader, member};
    VXOpenAL_SourcePlayv(2, both);
    VXOpenAL_SourceQueueBuffers(leader, 1, std::array<int32_t, 1>{StaticBuffer()}.data());
    Period();
    EXPECT_EQ(State(leader), AL_PENDING);
    EXPECT_EQ(State(member), AL_PENDING);
    VXOpenAL_SourceQueueBuffers(member, 1, std::array<int32_t, 1>{StaticBuffer()}.data());
    Period();
    EXPECT_EQ(State(leader), AL_PLAYING);
    EXPECT_EQ(State(member), AL_PLAYING);

    // Stopping the leader releases its member.
    VXOpenAL_SourceStop(leader);
    VXOpenAL_SourceGetInt(member, AL_SYNC_LEADER, &leaderId);
    EXPECT_EQ(leaderId, -1);
    // A source named as its own leader has none.
    VXOpenAL_SourceSetInt(member, AL_SYNC_LEADER, leader);
    VXOpenAL_SourceSetInt(member, AL_SYNC_LEADER, member);
    EXPECT_EQ(Source(member)->syncLeader, nullptr);
    EXPECT_TRUE(Source(leader)->syncMembers.empty());
    VXOpenAL_SourceSetInt(member, AL_SYNC_LEADER, 999);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE);
}

TEST_F(SourcesTest, SetParamRangesAndOffsets) {
    const int32_t id = StaticSource(); // 32 frames at 100 Hz
    struct Case {
        int32_t property;
        float value;
        int32_t error;
    };
    const Case cases[] = {
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE}, {AL_CONE_OUTER_ANGLE, 360.0f, AL_NO_ERROR},
        {AL_PITCH, -0.1f, AL_INVALID_VALUE},             {AL_PITCH, 0.0f, AL_NO_ERROR},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE},           {AL_MAX_GAIN, 0.5f, AL_NO_ERROR},
        {AL_CONE_OUTER_GAIN, 2.0f, AL_INVALID_VALUE},    {AL_DOPPLER_FACTOR, 1.5f, AL_INVALID_VALUE},
        {AL_REFERENCE_DISTANCE, std::nanf(""), AL_INVALID_VALUE},
        {AL_GAIN, std::nanf(""), AL_INVALID_VALUE},      {AL_MAX_DISTANCE, 1e30f, AL_NO_ERROR},
        {AL_BYTE_OFFSET, 8.0f, AL_NO_ERROR},             {AL_SEC_OFFSET, -1.0f, AL_INVALID_VALUE},
        {AL_POSITION, 1.0f, AL_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        VXOpenAL_SourceSetParam(id, c.property, c.value);
        EXPECT_EQ(VXOpenAL_GetError(), c.error) << std::hex << c.property << " " << c.value;
    }
    EXPECT_EQ(Source(id)->coneInnerAngle, 360.0f);
    EXPECT_EQ(Source(id)->offset, 0u); // the byte offset changes nothing

    VXOpenAL_SourceSetParam(id, AL_SEC_OFFSET, 0.25f);
    EXPECT_EQ(Source(id)->offset, 25u);
    VXOpenAL_SourceSetParam(id, AL_SEC_OFFSET, 1e20f); // past the end: the buffer's length
    EXPECT_EQ(Source(id)->offset, 32u);
    VXOpenAL_SourceSetParam(id, AL_SAMPLE_OFFSET, 7.9f);
    EXPECT_EQ(Source(id)->offset, 7u);
    VXOpenAL_SourceSetParam(999, AL_PITCH, -1.0f); // no such source: nothing, no error
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
}

TEST_F(SourcesTest, SetIntRulesForTheBufferAndFlags) {
    const int32_t id = StaticSource();
    const int32_t other = StaticBuffer();
    VXOpenAL_SourcePlay(id);
    Period();
    VXOpenAL_SourceSetInt(id, AL_BUFFER, other); // playing: refused
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE);
    EXPECT_NE(Source(id)->currentBuffer->id, other);
    VXOpenAL_SourceStop(id);

    VXOpenAL_SourceSetInt(id, AL_BUFFER, 999); // no such buffer: none, and no error
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
    EXPECT_EQ(Source(id)->currentBuffer, nullptr);

    const std::pair<int32_t, int32_t> refused[] = {
        {AL_SOURCE_RELATIVE, 2}, {AL_LOOPING, -1}, {AL_REPORT_PROCESSED, 3}, {AL_SOURCE_TYPE, 0x1031}};
    for (const auto& [property, value] : refused) {
        VXOpenAL_SourceSetInt(id, property, value);
        EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE) << std::hex << property;
    }
    VXOpenAL_SourceSetInt(id, AL_PITCH, 1);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_ENUM);
    VXOpenAL_SourceSetInt(id, AL_DISTANCE_MODEL, 12345); // stored unchecked
    VXOpenAL_SourceSetInt(id, AL_DIRECT, 5);
    VXOpenAL_SourceSetInt(id, AL_LOOPING, 1);
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
    EXPECT_EQ(Source(id)->distanceModel, 12345);
    EXPECT_TRUE(Source(id)->direct);
    EXPECT_TRUE(Source(id)->looping);
}

TEST_F(SourcesTest, Getters) {
    const int32_t id = StaticSource();
    int32_t value = -5;
    float real = -5;
    VXOpenAL_SourceGetInt(id, AL_BUFFER, &value);
    EXPECT_EQ(value, 1);
    Source(id)->offset = 9;
    VXOpenAL_SourceGetInt(id, AL_SAMPLE_OFFSET, &value); // not playing: 0
    EXPECT_EQ(value, 0);
    VXOpenAL_SourcePlay(id);
    Period();
    VXOpenAL_SourceGetInt(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 9);
    VXOpenAL_SourceGetFloat(id, AL_SEC_OFFSET, &real);
    EXPECT_FLOAT_EQ(real, 0.09f);
    VXOpenAL_SourceGetInt(id, AL_MAX_DISTANCE, &value); // the largest float, kept in range
    EXPECT_EQ(value, INT_MAX);
    VXOpenAL_SourceGetFloat(id, AL_GAIN, &real);
    EXPECT_EQ(real, 1.0f);
    VXOpenAL_SourceStop(id);
    VXOpenAL_SourceGetInt(id, AL_BUFFER, &value);
    EXPECT_EQ(value, 0);
    VXOpenAL_SourceGetInt(id, AL_SOURCE_TYPE, &value);
    EXPECT_EQ(value, AL_UNDETERMINED);
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);

    struct Case {
        bool integer;
        int32_t id, property;
        bool nullOut;
        int32_t error;
    };
    const Case cases[] = {
        {true, id, AL_PITCH, false, AL_INVALID_ENUM},        {false, id, AL_SOURCE_STATE, false, AL_INVALID_ENUM},
        {true, 999, AL_SOURCE_STATE, false, AL_INVALID_NAME}, {false, 999, AL_PITCH, false, AL_INVALID_NAME},
        {true, id, AL_SOURCE_STATE, true, AL_INVALID_VALUE}, {false, id, AL_PITCH, true, AL_INVALID_VALUE},
    };
    for (const Case& c : cases) {
        if (c.integer) {
            VXOpenAL_SourceGetInt(c.id, c.property, c.nullOut ? nullptr : &value);
        } else {
            VXOpenAL_SourceGetFloat(c.id, c.property, c.nullOut ? nullptr : &real);
        }
        EXPECT_EQ(VXOpenAL_GetError(), c.error) << std::hex << c.property;
    }
}

TEST_F(SourcesTest, DistanceModelErrorIsTakenOnce) {
    VXOpenAL_DistanceModel(AL_INVERSE_DISTANCE);
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
    VXOpenAL_DistanceModel(0xD009);
    EXPECT_EQ(scope.context->distanceModel, AL_INVERSE_DISTANCE);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_VALUE);
    EXPECT_EQ(VXOpenAL_GetError(), AL_NO_ERROR);
}

TEST_F(SourcesTest, ProcessedBuffersAreReportedInOrder) {
    const int32_t id = NewSource();
    const int32_t buffers[] = {StaticBuffer(), 0, 999, StaticBuffer(), StaticBuffer()};
    VXOpenAL_SourceQueueBuffers(id, 5, buffers); // 0 and unknown ids are skipped
    VXOpenAL_SourceSetInt(id, AL_REPORT_PROCESSED, 1);
    ALsource* source = Source(id);
    EXPECT_EQ(source->buffersQueued, 3);
    EXPECT_EQ(source->currentBuffer->id, buffers[0]);
    VXALLockScope lock(scope.context->sourceLock);
    source->buffersProcessed = 2;
    source->UnqueueProcessed(scope.context);
    EXPECT_EQ(source->buffersQueued, 1);
    EXPECT_EQ(source->currentBuffer, nullptr);
    EXPECT_EQ(source->queueHead->id, buffers[4]);
    EXPECT_EQ(scope.context->processedBuffers[id], (std::deque<int32_t>{buffers[0], buffers[3]}));
}

TEST_F(SourcesTest, PointerAndVectorSetters) {
    const int32_t id = NewSource();
    int bus = 0;
    VXOpenAL_SourceSetPointer(id, AL_SOURCE_BUS, &bus);
    EXPECT_EQ(static_cast<void*>(Source(id)->bus), &bus);
    VXOpenAL_SourceSetPointer(999, AL_SOURCE_BUS, &bus);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_NAME);
    VXOpenAL_SourceSetPointer(id, AL_PITCH, &bus);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_ENUM);
    VXOpenAL_SourceSet3f(id, AL_DIRECTION, 1, 2, 3);
    EXPECT_EQ(Source(id)->direction[2], 3.0f);
    VXOpenAL_SourceSet3f(id, AL_GAIN, 1, 2, 3);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_ENUM);
    VXOpenAL_SourceResetStream(999);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_NAME);
    VXOpenAL_SourceSetListenerMask(id, 4);
    EXPECT_EQ(Source(id)->listenerMask, 4u);

    // Loop points go to the current buffer, shared by every source that plays it.
    const int32_t withBuffer = StaticSource();
    VXOpenAL_SourceSetFloat(withBuffer, AL_LOOP_END, 0.2f);
    VXOpenAL_SourceSetFloat(withBuffer, AL_LOOP_START, 0.1f);
    EXPECT_EQ(Source(withBuffer)->currentBuffer->loopStart, 10u);
    EXPECT_EQ(Source(withBuffer)->currentBuffer->loopEnd, 20u);
    VXOpenAL_SourceSetFloat(withBuffer, AL_PITCH, 0.1f);
    EXPECT_EQ(VXOpenAL_GetError(), AL_INVALID_ENUM);
}

} // namespace
