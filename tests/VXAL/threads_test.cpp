#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

constexpr int16_t kBlocks = 200;

// A decoding task on its own thread: fills free blocks, numbering their first sample.
void Produce(BufferQueue* queue, bool waitForSource) {
    int16_t next = 0;
    while (next < kBlocks) {
        StreamBuffer* block = queue->PopFree();
        if (!block) {
            std::this_thread::yield();
            continue;
        }
        block->SetFormat(100, 1, 2);
        memcpy(block->GetWritePointer(), &next, sizeof next);
        block->Advance(64);
        queue->PushFilled(block);
        ++next;
    }
    queue->RaiseFlags(BufferQueue::kStreamEnded);
    if (waitForSource) {
        while (!(queue->GetFlags() & BufferQueue::kSourceDetached)) std::this_thread::yield();
    }
    queue->RaiseFlags(BufferQueue::kDecoderDone);
}

TEST(StreamThreadsTest, DecoderAndSourceShareAQueueAndReturnItOnce) {
    vxal_test::InstallDefaults();
    vxal_test::ContextScope scope;
    BufferQueuePool pool;
    for (const bool decoderFirst : {true, false}) {
        BufferQueue* queue = pool.Acquire();
        int32_t id = 0;
        VXOpenAL_GenSources(1, &id);
        VXOpenAL_SourceSetInt(id, AL_SOURCE_TYPE, AL_STREAMING);
        VXOpenAL_SourceSetPointer(id, AL_SOURCE_BUFFER_QUEUE, queue);
        VXOpenAL_SourcePlay(id);
        ALsource* source = scope.context->FindSource(id);

        std::thread decoder(Produce, queue, !decoderFirst);
        // The mixing side: load what was decoded, play it, hand it back.
        int16_t consumed = 0;
        while (consumed < kBlocks) {
            {
                VXALLockScope lock(scope.context->sourceLock);
                BufferNewData(source);
                if (ALbufferObject* current = source->currentBuffer) {
                    int16_t first;
                    memcpy(&first, current->data, sizeof first);
                    ASSERT_EQ(first, consumed);
                    EXPECT_EQ(source->state, AL_PLAYING);
                    // As the advance does at the end of a block: on to the next, hand this back.
                    source->currentBuffer = current->queueNext;
                    source->buffersProcessed = 1;
                    source->UnqueueProcessed(scope.context);
                    ++consumed;
                    continue;
                }
            }
            std::this_thread::yield();
        }
        if (decoderFirst) decoder.join();
        VXOpenAL_SourceStop(id);
        if (!decoderFirst) decoder.join();
        EXPECT_EQ(pool.AvailableCount(), BufferQueuePool::kInitialQueues) << decoderFirst;
        EXPECT_EQ(queue->GetFlags(), 0);
        VXOpenAL_DeleteSources(1, &id);
    }
}

TEST(DeviceChangeThreadsTest, SignalsFromAnotherThreadAreTaken) {
    while (DeviceChange_TakePending()) {
    }
    std::atomic<bool> done{false};
    std::thread notifier([&] {
        for (int i = 0; i < 1000; ++i) DeviceChange_Signal();
        done = true;
    });
    int taken = 0;
    while (!done.load()) taken += DeviceChange_TakePending();
    notifier.join();
    taken += DeviceChange_TakePending();
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, 1000);
    EXPECT_FALSE(DeviceChange_TakePending());
}

} // namespace
