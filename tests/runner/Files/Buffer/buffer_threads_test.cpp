// Lookups without a lock while another thread creates buffers and grows the table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

namespace {

TEST(BufferThreadsTest, LookupsSeeLiveBuffersWhileTheTableGrows) {
    MemoryManager_Startup();
    const int32_t first = CreateBuffer(4, eBuffer_Fixed, 1);
    ASSERT_GE(first, 0);
    IBuffer* expected = GetBufferByIndex(first);
    std::atomic<bool> started{false}, done{false};
    std::thread creator([&] {
        // Creation starts once the reader is looking, so the two overlap even on a busy machine.
        while (!started.load()) std::this_thread::yield();
        // Enough buffers to double the table several times.
        for (int i = 0; i < 600; ++i)
            CreateBuffer(1, eBuffer_Grow, 1);
        done = true;
    });
    int64_t lookups = 0;
    started = true;
    do {
        ASSERT_EQ(GetBufferByIndex(first), expected);
        int32_t slots = g_BufferSlots.load();
        // A slot being filled reads as a buffer or as nothing, never as the placeholder.
        if (IBuffer* b = GetBufferByIndex(slots - 1)) {
            EXPECT_GE(b->m_Size, 0);
        }
        ++lookups;
    } while (!done.load());
    creator.join();
    EXPECT_GT(lookups, 0);
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 601);
    FreeAllBuffers();
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 0);
}

} // namespace
