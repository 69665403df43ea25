#include <gtest/gtest.h>

#include <cstring>

#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VxalTestSupport.h"

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { vxal_test::InstallDefaults(); }
    // Fills a free buffer with n bytes and one marker, as a decoding task does.
    static StreamBuffer* Filled(BufferQueue* queue, int64_t bytes) {
        StreamBuffer* buffer = queue->PopFree();
        if (buffer) {
            buffer->SetFormat(48000, 2, 2);
            buffer->AddMarker(0, 77);
            buffer->Advance(bytes);
            queue->PushFilled(buffer);
        }
        return buffer;
    }
    vxal_test::ContextScope scope;
    BufferQueuePool pool;
};

TEST_F(QueueTest, NewQueueHandsOutItsTwoBuffersInOrder) {
    BufferQueue* queue = pool.Acquire();
    EXPECT_EQ(queue->GetFlags(), 0);
    EXPECT_EQ(queue->PopFilled(), nullptr);
    StreamBuffer* first = queue->PopFree();
    StreamBuffer* second = queue->PopFree();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetBufferId(), queue->GetBufferId(0));
    EXPECT_EQ(second->GetBufferId(), queue->GetBufferId(1));
    EXPECT_EQ(second->GetData(), first->GetData() + BufferQueue::kBufferBytes); // one block
    EXPECT_EQ(first->GetSpace(), BufferQueue::kBufferBytes);
    EXPECT_EQ(queue->PopFree(), nullptr);
    EXPECT_TRUE(VXOpenAL_IsBuffer(first->GetBufferId()));

    // Filled buffers come out oldest first; a returned id goes back to the free list.
    queue->PushFilled(second);
    queue->PushFilled(first);
    EXPECT_EQ(queue->PopFilled(), second);
    EXPECT_EQ(queue->PopFilled(), first);
    queue->ReturnBuffer(12345); // not the queue's: ignored
    EXPECT_EQ(queue->PopFree(), nullptr);
    first->Advance(10);
    queue->ReturnBuffer(first->GetBufferId());
    EXPECT_EQ(queue->PopFree(), first);
    EXPECT_EQ(first->GetSize(), 0);
}

TEST_F(QueueTest, BothSidesDoneReturnsTheQueueToThePool) {
    for (const bool sourceFirst : {true, false}) {
        BufferQueue* queue = pool.Acquire();
        const int available = pool.AvailableCount();
        StreamBuffer* held = queue->PopFree();
        held->Advance(100);
        queue->RaiseFlags(sourceFirst ? BufferQueue::kSourceDetached : BufferQueue::kDecoderDone);
        EXPECT_EQ(queue->PopFree(), nullptr) << sourceFirst; // no more decoding into it
        queue->PushFilled(held);                              // goes back free, reset
        EXPECT_EQ(queue->PopFilled(), nullptr);
        EXPECT_EQ(held->GetSize(), 0);
        EXPECT_EQ(pool.AvailableCount(), available);
        queue->RaiseFlags(sourceFirst ? BufferQueue::kDecoderDone : BufferQueue::kSourceDetached);
        EXPECT_EQ(pool.AvailableCount(), available + 1);
        EXPECT_EQ(queue->GetFlags(), 0);
        EXPECT_NE(queue->PopFree(), nullptr);
        EXPECT_NE(queue->PopFree(), nullptr);
        queue->ResetAll();
    }
}

TEST_F(QueueTest, RecycleFilledThrowsAwayDecodedAudio) {
    BufferQueue* queue = pool.Acquire();
    StreamBuffer* a = Filled(queue, 64);
    StreamBuffer* b = Filled(queue, 32);
    queue->RecycleFilled();
    EXPECT_EQ(queue->PopFilled(), nullptr);
    EXPECT_EQ(queue->PopFree(), a);
    EXPECT_EQ(queue->PopFree(), b);
    for (StreamBuffer* buffer : {a, b}) {
        EXPECT_EQ(buffer->GetSize(), 0);
        EXPECT_TRUE(buffer->GetMarkers().empty());
        EXPECT_EQ(buffer->GetFormat(), AL_FORMAT_STEREO16); // format and rate stay
        EXPECT_EQ(buffer->GetFrequency(), 48000);
    }
}

TEST_F(QueueTest, EndFlagIsClearedOnItsOwn) {
    BufferQueue* queue = pool.Acquire();
    queue->RaiseFlags(BufferQueue::kStreamEnded | BufferQueue::kSourceDetached);
    queue->ClearEndFlag();
    EXPECT_EQ(queue->GetFlags(), BufferQueue::kSourceDetached);
}

TEST_F(QueueTest, FormatCodes) {
    uint8_t block[16];
    StreamBuffer buffer(block, sizeof block, 1);
    const int cases[][3] = {
        {1, 1, AL_FORMAT_MONO8},   {1, 8, AL_FORMAT_MONO_DOUBLE}, {2, 4, AL_FORMAT_STEREO_FLOAT32},
        {4, 2, AL_FORMAT_QUAD16},  {6, 4, AL_FORMAT_51CHN32},     {7, 1, AL_FORMAT_61CHN8},
        {8, 2, AL_FORMAT_71CHN16}, {3, 2, -1},                   {4, 8, -1},
        {2, 3, -1},                {9, 2, -1},
    };
    for (const auto& c : cases) {
        buffer.SetFormat(44100, c[0], c[1]);
        EXPECT_EQ(buffer.GetFormat(), c[2]) << c[0] << "x" << c[1];
        const auto log = vxal_test::TakeLog();
        if (c[2] == -1) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].level, 2);
            EXPECT_EQ(log[0].text, "Error: Failed to set buffer format\n");
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(QueueTest, EmptyPoolMakesNewQueuesThatReturnLikeTheOthers) {
    std::vector<BufferQueue*> taken;
    for (int i = 0; i < BufferQueuePool::kInitialQueues; ++i) taken.push_back(pool.Acquire());
    EXPECT_EQ(pool.AvailableCount(), 0);
    BufferQueue* extra = pool.Acquire();
    EXPECT_EQ(pool.OwnedCount(), BufferQueuePool::kInitialQueues + 1);
    EXPECT_EQ(pool.AvailableCount(), 0);
    extra->RaiseFlags(BufferQueue::kSourceDetached | BufferQueue::kDecoderDone);
    EXPECT_EQ(pool.AvailableCount(), 1);
    EXPECT_EQ(pool.Acquire(), extra);
}

TEST_F(QueueTest, ResizeListsEveryQueueResetAndAvailable) {
    BufferQueue* stale = pool.Acquire();
    stale->RaiseFlags(BufferQueue::kSourceDetached); // its task ended without raising 2
    Filled(stale, 8);
    pool.Resize(32);
    EXPECT_EQ(pool.OwnedCount(), 32);
    EXPECT_EQ(pool.AvailableCount(), 32);
    EXPECT_EQ(stale->GetFlags(), 0);
    EXPECT_NE(stale->PopFree(), nullptr);
    pool.Resize(70);
    EXPECT_EQ(pool.OwnedCount(), 70);
    EXPECT_EQ(pool.AvailableCount(), 70);
    EXPECT_EQ(scope.context->buffers.size(), 140u); // queues destroyed by the shrink deleted theirs
}

TEST_F(QueueTest, LabelsNameTheDeviceBuffers) {
    BufferQueue* queue = pool.Acquire();
    queue->LabelBuffers("mus_area1");
    EXPECT_EQ(scope.context->FindBuffer(queue->GetBufferId(0))->name, "mus_area1");
    EXPECT_EQ(scope.context->FindBuffer(queue->GetBufferId(1))->name, "mus_area1");
}

void Period(AudioBuffer& buffer, float value) {
    buffer.Resize(2, 4);
    for (int f = 0; f < 4; ++f) buffer.SetSample(1, f, value);
}

TEST(SnapshotTest, ReaderAlwaysSeesACompletePeriodThatWritesNeverTouch) {
    vxal_test::InstallDefaults();
    AudioSnapshotBuffer snapshot;
    AudioBuffer period;
    Period(period, 1.0f);
    snapshot.Write(period);
    Period(period, 2.0f);
    snapshot.Write(period);
    AudioBuffer& read = snapshot.AcquireRead();
    EXPECT_EQ(read.GetSample(1, 3), 2.0f); // the side written last
    EXPECT_EQ(read.GetChannels(), 2);
    for (float value : {3.0f, 4.0f, 5.0f}) {
        Period(period, value);
        snapshot.Write(period);
        EXPECT_EQ(read.GetSample(1, 0), 2.0f);
    }
    snapshot.ReleaseRead();
    Period(period, 6.0f); // the first write after the release flips again
    snapshot.Write(period);
    EXPECT_EQ(snapshot.AcquireRead().GetSample(1, 0), 6.0f);
    snapshot.ReleaseRead();
}

TEST(AudioBufferTest, ResizeKeepsAtLeastOneSampleAndZeroes) {
    vxal_test::InstallDefaults();
    AudioBuffer buffer;
    buffer.Resize(0, 0);
    EXPECT_EQ(buffer.GetChannels(), 1);
    EXPECT_EQ(buffer.GetFrames(), 1);
    EXPECT_EQ(buffer.GetSample(0, 0), 0.0f);
    buffer.Resize(2, 512);
    buffer.SetSample(1, 511, 0.5f);
    buffer.SetSample(2, 0, 9.0f); // outside: ignored
    EXPECT_EQ(buffer.GetSample(1, 511), 0.5f);
    EXPECT_EQ(buffer.GetSample(2, 0), 0.0f);
    buffer.Resize(1, 1024);
    EXPECT_EQ(buffer.GetSample(0, 1023), 0.0f);
}

} // namespace
