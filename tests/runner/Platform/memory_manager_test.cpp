#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runner/RuntimeFixture.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Platform/MemoryManager_Bucket.h"
#include "Files/Sound/Audio_Host.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
// The sanitizers' own allocators always move a block on realloc; only the C runtime's grows
// one in place.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapGrowsInPlace = false;
#else
constexpr bool kHeapGrowsInPlace = true;
#endif

constexpr const char* kTag = "test";

// Free pool blocks are poisoned under AddressSanitizer; their fill is read past it on purpose.
__attribute__((no_sanitize("address"))) unsigned char PeekByte(const void* at) {
    return *static_cast<const volatile unsigned char*>(at);
}

struct Counts {
    uint32_t inUse = 0;
    uint32_t free = 0;
};

Counts PoolCounts(size_t blockSize) {
    Counts counts;
    EXPECT_TRUE(MemoryManager_GetPoolCounts(blockSize, &counts.inUse, &counts.free));
    return counts;
}

class MemoryManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        ErrorSuppressed = false;
        ErrorOccurred = false;
    }
    void TearDown() override {
        MemoryManager_SetHeapFailHook(nullptr);
        ErrorSuppressed = false;
        ErrorOccurred = false;
    }
};

bool FailEveryHeapRequest(size_t) {
    return true;
}
bool FailMegabyteRequests(size_t size) {
    return size >= 1048576;
}


// ---- start-up, pool choice, recognition ---------------------------------------------------

// Runs in a fresh process (threadsafe death tests re-execute the binary), where the pools
// have not been enabled yet.
TEST(MemoryManagerStartupTest, EverythingIsAHeapBlockUntilStartup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* early = MemoryManager_Alloc(64, kTag, __LINE__, false);
            const bool earlyIsHeap = MemoryManager_IsOwnBlock(early);
            MemoryManager_Startup();
            uint32_t inUse = 0;
            void* late = MemoryManager_Alloc(64, kTag, __LINE__, false);
            MemoryManager_GetPoolCounts(64, &inUse, nullptr);
            const bool lateIsPool = !MemoryManager_IsOwnBlock(late) && inUse == 1;
            MemoryManager_Free(early);
            MemoryManager_Free(late);
            std::_Exit(earlyIsHeap && lateIsPool ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MemoryManagerTest, SizesChooseTheirPoolOrTheHeap) {
    struct Case {
        size_t size;
        size_t pool; // 0: a heap block with a header
    };
    const Case cases[] = {{1, 8},   {8, 8},     {9, 16},        {16, 16},   {17, 32},
                          {64, 64}, {65, 128},  {256, 256},     {257, 512}, {512, 512},
                          {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}, {100000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Counts before = c.pool ? PoolCounts(c.pool) : Counts{};
        void* block = MemoryManager_Alloc(c.size, kTag, __LINE__, true);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(MemoryManager_IsOwnBlock(block), c.pool == 0);
        if (c.pool) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.pool, 0u)
                << "pool blocks are aligned to their size";
            const Counts during = PoolCounts(c.pool);
            EXPECT_EQ(during.inUse, before.inUse + 1);
            MemoryManager_Free(block);
            const Counts after = PoolCounts(c.pool);
            EXPECT_EQ(after.inUse, before.inUse);
            EXPECT_EQ(after.free, during.free + 1);
        } else {
            MemoryManager_Free(block);
        }
    }
    EXPECT_FALSE(MemoryManager_GetPoolCounts(513, nullptr, nullptr));
}

TEST_F(MemoryManagerTest, ZeroBytesIsNullWithoutAReport) {
    ErrorSuppressed = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MemoryManager_Alloc(0, kTag, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager_AllocAligned(0, 64, kTag, __LINE__), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ErrorOccurred);
}

TEST_F(MemoryManagerTest, IsOwnBlockKnowsHeaderAndAlignedBlocksOnly) {
    void* header = MemoryManager_Alloc(1000, kTag, __LINE__, false);
    void* aligned = MemoryManager_AllocAligned(1000, 4096, kTag, __LINE__);
    void* pool = MemoryManager_Alloc(48, kTag, __LINE__, false);
    void* foreign = std::malloc(1000);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(header));
    EXPECT_TRUE(MemoryManager_IsOwnBlock(aligned));
    EXPECT_FALSE(MemoryManager_IsOwnBlock(pool));
    EXPECT_FALSE(MemoryManager_IsOwnBlock(foreign));
    EXPECT_FALSE(MemoryManager_IsOwnBlock(nullptr));
    MemoryManager_Free(header);
    MemoryManager_Free(aligned);
    MemoryManager_Free(pool);
    MemoryManager_Free(foreign); // handed to the C runtime unchanged
}

// The C runtime can place a block right at the start of a mapping; looking for a header
// before it must not touch the missing or inaccessible page in front.
TEST_F(MemoryManagerTest, IsOwnBlockDoesNotFaultAtTheStartOfAMapping) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<unsigned char*>(
        mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(munmap(pages, page), 0);                         // before the first block: nothing
    ASSERT_EQ(mprotect(pages + 2 * page, page, PROT_NONE), 0); // before the second: no access
    for (unsigned char* start : {pages + page, pages + 3 * page}) {
        for (size_t offset : {0, 8, 16})
            EXPECT_FALSE(MemoryManager_IsOwnBlock(start + offset)) << offset;
    }
    munmap(pages + page, 3 * page);
}

TEST_F(MemoryManagerTest, AlignedBlocksAreAlignedUsableAndFreed) {
    struct Case {
        size_t size;
        size_t alignment;
    };
    // Pool-sized requests need no marker; heap requests get one when the pointer moves.
    const Case cases[] = {{10, 8}, {100, 64}, {200, 256}, {1000, 32}, {1000, 4096}, {70000, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto* block =
            static_cast<unsigned char*>(MemoryManager_AllocAligned(c.size, c.alignment, kTag, __LINE__));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        std::memset(block, 0x5A, c.size); // the whole size is ours (AddressSanitizer checks)
        // Growing keeps the contents; the old size is what lies after the aligned pointer.
        auto* grown =
            static_cast<unsigned char*>(MemoryManager_Realloc(block, c.size + 1000, kTag, __LINE__, false));
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(std::all_of(grown, grown + c.size, [](unsigned char b) { return b == 0x5A; }));
        MemoryManager_Free(grown);
        // Freeing a marked pointer returns its header's block (AddressSanitizer checks).
        MemoryManager_Free(MemoryManager_AllocAligned(c.size, c.alignment, kTag, __LINE__));
    }
}

// ---- realloc -----------------------------------------------------------------------------

TEST_F(MemoryManagerTest, ReallocOfAPoolBlockUsesTheBlockSize) {
    auto* block = static_cast<unsigned char*>(MemoryManager_Alloc(24, kTag, __LINE__, false));
    for (int i = 0; i < 32; ++i)
        block[i] = static_cast<unsigned char>(i + 1); // the whole 32-byte block
    EXPECT_EQ(MemoryManager_Realloc(block, 32, kTag, __LINE__, true), block) << "same size as the block";

    auto* grown = static_cast<unsigned char*>(MemoryManager_Realloc(block, 100, kTag, __LINE__, true));
    ASSERT_NE(grown, block);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(grown[i], i + 1) << i;
    EXPECT_TRUE(std::all_of(grown + 32, grown + 100, [](unsigned char b) { return b == 0; }));

    // The moved block was cleared to the end of its 128-byte pool block, so growing it further
    // in place (the old size is the block size, nothing more is cleared) still exposes zeros.
    auto* again = static_cast<unsigned char*>(MemoryManager_Realloc(grown, 120, kTag, __LINE__, true));
    ASSERT_EQ(again, grown);
    EXPECT_TRUE(std::all_of(again + 32, again + 120, [](unsigned char b) { return b == 0; }));
    MemoryManager_Free(again);
}

TEST_F(MemoryManagerTest, APoolBlockStaysWhileItsSizeClassFits) {
    struct Case {
        size_t from, to;
        bool stays;
    };
    const Case cases[] = {{24, 17, true},   {24, 30, true},        {300, 512, true},   {24, 16, false},
                          {24, 33, false},  {512, 513, false},     {16384, 16383, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto* block = static_cast<unsigned char*>(MemoryManager_Alloc(c.from, kTag, __LINE__, false));
        std::memset(block, 0x3C, c.from);
        const size_t poolSize = std::bit_ceil(c.from);
        const Counts before = PoolCounts(poolSize);
        auto* resized = static_cast<unsigned char*>(MemoryManager_Realloc(block, c.to, kTag, __LINE__, true));
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized == block, c.stays);
        const size_t kept = std::min(c.from, c.to);
        EXPECT_TRUE(std::all_of(resized, resized + kept, [](unsigned char b) { return b == 0x3C; }));
        // A block that stayed is still in use; one that moved went back to its pool.
        EXPECT_EQ(PoolCounts(poolSize).inUse, before.inUse - (c.stays ? 0 : 1));
        MemoryManager_Free(resized);
    }
}

TEST_F(MemoryManagerTest, ReallocOfAHeaderBlock) {
    auto* block = static_cast<unsigned char*>(MemoryManager_Alloc(600, kTag, __LINE__, false));
    std::memset(block, 0xAB, 600);
    EXPECT_EQ(MemoryManager_Realloc(block, 600, kTag, __LINE__, true), block);

    // With clear, what lies beyond the old size reads zero, the old bytes are copied.
    auto* grown = static_cast<unsigned char*>(MemoryManager_Realloc(block, 2000, kTag, __LINE__, true));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(std::all_of(grown, grown + 600, [](unsigned char b) { return b == 0xAB; }));
    EXPECT_TRUE(std::all_of(grown + 600, grown + 2000, [](unsigned char b) { return b == 0; }));

    // Shrinking into a pool block copies the new size only.
    auto* shrunk = static_cast<unsigned char*>(MemoryManager_Realloc(grown, 100, kTag, __LINE__, false));
    EXPECT_FALSE(MemoryManager_IsOwnBlock(shrunk));
    EXPECT_TRUE(std::all_of(shrunk, shrunk + 100, [](unsigned char b) { return b == 0xAB; }));

    const Counts before = PoolCounts(128);
    EXPECT_EQ(MemoryManager_Realloc(shrunk, 0, kTag, __LINE__, false), nullptr) << "size 0 frees";
    EXPECT_EQ(PoolCounts(128).inUse, before.inUse - 1);

    void* fresh = MemoryManager_Realloc(nullptr, 700, kTag, __LINE__, false);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(fresh));
    MemoryManager_Free(fresh);
}

// A header block that stays one is resized by the heap, in place where it can be: its header
// must then carry the new size, and the figures must move by the difference.
TEST_F(MemoryManagerTest, ResizingAHeaderBlockKeepsItsHeaderAndFigures) {
    auto* block = static_cast<unsigned char*>(MemoryManager_Alloc(600, kTag, __LINE__, false));
    std::memset(block, 0xAB, 600);
    auto* grown = static_cast<unsigned char*>(MemoryManager_Realloc(block, 2000, kTag, __LINE__, true));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(std::all_of(grown + 600, grown + 2000, [](unsigned char b) { return b == 0; }));
    std::memset(grown + 600, 0xEF, 1400);
    // Clearing starts at the recorded size: a header still saying 600 would wipe the bytes above.
    auto* again = static_cast<unsigned char*>(MemoryManager_Realloc(grown, 3000, kTag, __LINE__, true));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(again));
    EXPECT_TRUE(std::all_of(again, again + 600, [](unsigned char b) { return b == 0xAB; }));
    EXPECT_TRUE(std::all_of(again + 600, again + 2000, [](unsigned char b) { return b == 0xEF; }));
    EXPECT_TRUE(std::all_of(again + 2000, again + 3000, [](unsigned char b) { return b == 0; }));
    MemoryManager_Free(again);

    // A block the C runtime keeps on pages of its own grows in place within its last page.
    constexpr size_t kLarge = 40 * 1048576 + 100;
    auto* large = static_cast<unsigned char*>(MemoryManager_Alloc(kLarge, kTag, __LINE__, false));
    large[0] = 1;
    large[kLarge - 1] = 2;
    auto* larger = static_cast<unsigned char*>(MemoryManager_Realloc(large, kLarge + 100, kTag, __LINE__, true));
    ASSERT_NE(larger, nullptr);
    if (kHeapGrowsInPlace) {
        EXPECT_EQ(larger, large);
    }
    EXPECT_EQ(larger[0], 1);
    EXPECT_EQ(larger[kLarge - 1], 2);
    EXPECT_TRUE(std::all_of(larger + kLarge, larger + kLarge + 100, [](unsigned char b) { return b == 0; }));
    MemoryManager_Free(larger);

    // The header total follows every resize both ways: growing one block to 128 MiB, shrinking it
    // back and growing another raises the peak to 128 MiB, never to the 256 MiB of a total that
    // missed the shrink.
    constexpr size_t kBig = 128 * 1048576;
    void* first = MemoryManager_Alloc(1000, kTag, __LINE__, false);
    void* second = MemoryManager_Alloc(1000, kTag, __LINE__, false);
    first = MemoryManager_Realloc(first, kBig, kTag, __LINE__, false);
    EXPECT_GE(MemoryManager_PeakBytes(), static_cast<int64_t>(kBig));
    first = MemoryManager_Realloc(first, 1000, kTag, __LINE__, false);
    second = MemoryManager_Realloc(second, kBig, kTag, __LINE__, false);
    EXPECT_LT(MemoryManager_PeakBytes(), static_cast<int64_t>(2 * kBig));
    EXPECT_TRUE(MemoryManager_IsOwnBlock(first));
    EXPECT_TRUE(MemoryManager_IsOwnBlock(second));
    MemoryManager_Free(first);
    MemoryManager_Free(second);
}

TEST_F(MemoryManagerTest, FailedReallocKeepsTheOldBlock) {
    auto* block = static_cast<unsigned char*>(MemoryManager_Alloc(600, kTag, __LINE__, false));
    std::memset(block, 0xCD, 600);
    MemoryManager_SetHeapFailHook(FailMegabyteRequests);
    ErrorSuppressed = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MemoryManager_Realloc(block, 2 * 1048576, kTag, __LINE__, true), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ErrorOccurred);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(block));
    EXPECT_TRUE(std::all_of(block, block + 600, [](unsigned char b) { return b == 0xCD; }));
    MemoryManager_Free(block);
}

// An engine thread that cannot get memory gets null and a log line; the error itself waits for
// the main thread, which raises it once.
TEST_F(MemoryManagerTest, AFailureOnAnEngineThreadIsLoggedAndLeftForTheMainThread) {
    MemoryManager_SetHeapFailHook([](size_t size) { return !IsMainThread() && size >= 1048576; });
    struct Run {
        void* block = &block;
    } run;
    ::testing::internal::CaptureStdout();
    void* thread = nullptr;
    AudioHost_ThreadCreate(&thread, [](void* r) { static_cast<Run*>(r)->block = AudioHost_Alloc(2 * 1048576); }, &run);
    ASSERT_NE(thread, nullptr);
    AudioHost_ThreadJoin(thread);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.block, nullptr);
    EXPECT_NE(printed.find("Memory allocation failed off the main thread: Attempting to allocate 2097152 bytes\n"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(ErrorOccurred) << "nothing is raised on the engine thread";

    ErrorSuppressed = true;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(MemoryManager_RaisePendingFailure());
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ErrorOccurred);
    EXPECT_FALSE(MemoryManager_RaisePendingFailure()) << "raised once";
}

TEST_F(MemoryManagerTest, ReallocOfAForeignBlockAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void* foreign = std::malloc(100);
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the console writes to standard output
            MemoryManager_Realloc(foreign, 200, kTag, __LINE__, false);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
    std::free(foreign);
}

// ---- pools -------------------------------------------------------------------------------

// Takes every free block of a pool, so that the next request makes a chunk.
std::vector<void*> DrainPool(size_t blockSize) {
    std::vector<void*> taken(PoolCounts(blockSize).free);
    for (void*& block : taken)
        block = MemoryManager_Alloc(blockSize, kTag, __LINE__, false);
    return taken;
}

TEST_F(MemoryManagerTest, ANewChunkHoldsItsBlocksAndReads0x78) {
    struct Case {
        size_t blockSize;
        uint32_t blocksPerChunk;
    };
    const Case cases[] = {{8, 16383},  {16, 16383}, {32, 8191},  {64, 8191},
                          {128, 4095}, {256, 4095}, {512, 4095}, {16384, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        std::vector<void*> taken = DrainPool(c.blockSize);
        const Counts drained = PoolCounts(c.blockSize);
        ASSERT_EQ(drained.free, 0u);

        auto* first = static_cast<unsigned char*>(MemoryManager_Alloc(c.blockSize, kTag, __LINE__, false));
        const Counts after = PoolCounts(c.blockSize);
        EXPECT_EQ(after.free, c.blocksPerChunk - 1);
        EXPECT_EQ(after.inUse, drained.inUse + 1);
        // The first 8 bytes of a block carry the free-list link; the rest was never touched.
        for (size_t i = 8; i < c.blockSize; ++i)
            ASSERT_EQ(first[i], 0x78) << i;
        // Blocks follow each other, so the next free block is right behind.
        const unsigned char* next = first + c.blockSize;
        for (size_t i = 8; i < c.blockSize; ++i)
            ASSERT_EQ(PeekByte(next + i), 0x78) << i;
        if (c.blockSize == 8) {
            // No room after the link: the chunk's slack ahead of the first block shows it.
            EXPECT_EQ(PeekByte(first - 1), 0x78);
        }

        MemoryManager_Free(first);
        for (void* block : taken)
            MemoryManager_Free(block);
        EXPECT_EQ(PoolCounts(c.blockSize).inUse, drained.inUse - static_cast<uint32_t>(taken.size()));
    }
}

TEST_F(MemoryManagerTest, BlocksOfManyChunksAreRecognisedAfterTheChunkTableGrows) {
    // 16384-byte chunks hold 15 blocks: 40 chunks are far past the table's first capacity.
    std::vector<void*> blocks(15 * 40);
    const Counts before = PoolCounts(16384);
    for (void*& block : blocks)
        block = MemoryManager_Alloc(16384, kTag, __LINE__, false);
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* block : blocks) {
        // Realloc to the block size answers the same pointer only for a recognised pool block.
        ASSERT_EQ(MemoryManager_Realloc(block, 16384, kTag, __LINE__, false), block);
        MemoryManager_Free(block);
    }
    EXPECT_EQ(PoolCounts(16384).inUse, before.inUse);
}

// A pool owned by another unit, checking ownership on free.
constinit CBucket<64, 4096, 0> g_CheckedPool;
constinit CBucket<32768, 1048576, 0> g_InterpreterLikePool;

TEST_F(MemoryManagerTest, OwnershipCheckingPoolsRefuseForeignBlocks) {
    EXPECT_EQ(g_CheckedPool.BlockSize(), 64u);
    void* a = g_CheckedPool.AllocBlock(true);
    void* b = g_CheckedPool.AllocBlock(false);
    ASSERT_NE(a, nullptr);
    uint32_t inUse = 0, freeCount = 0;
    g_CheckedPool.GetCounts(&inUse, &freeCount);
    EXPECT_EQ(inUse, 2u);
    EXPECT_EQ(freeCount, 4096 / 64 - 1 - 2u);
    EXPECT_TRUE(g_CheckedPool.VerifyFreeList());

    void* general = MemoryManager_Alloc(64, kTag, __LINE__, false);
    EXPECT_FALSE(g_CheckedPool.FreeBlock(general));
    EXPECT_TRUE(g_CheckedPool.FreeBlock(a));
    MemoryManager_Free(b); // the manager finds the owning pool through its chunk
    g_CheckedPool.GetCounts(&inUse, &freeCount);
    EXPECT_EQ(inUse, 0u);
    EXPECT_EQ(freeCount, 4096 / 64 - 1u);
    EXPECT_TRUE(g_CheckedPool.VerifyFreeList());
    MemoryManager_Free(general);

    // The interpreter's pool counts towards the pools' free bytes once it registers.
    MemoryManager_Free(g_InterpreterLikePool.AllocBlock(false));
    const int64_t without = MemoryManager_PoolBytes();
    MemoryManager_SetInterpreterPool(&g_InterpreterLikePool);
    EXPECT_EQ(MemoryManager_PoolBytes() - without, 31 * 32768);
    MemoryManager_SetInterpreterPool(nullptr);
}

TEST_F(MemoryManagerTest, AddressSanitizerSeesFreePoolBlocks) {
    if (!kAsan) GTEST_SKIP() << "needs AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(MemoryManager_Alloc(64, kTag, __LINE__, false));
            MemoryManager_Free(const_cast<char*>(block));
            block[10] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            void* block = MemoryManager_Alloc(64, kTag, __LINE__, false);
            MemoryManager_Free(block);
            MemoryManager_Free(block);
        },
        "use-after-poison");
}

// ---- figures -----------------------------------------------------------------------------

// Large blocks live on pages of their own outside the C runtime's arenas; the heap figure
// counts them too, and what a resize adds or gives back.
TEST_F(MemoryManagerTest, HeapUsageCountsLargeBlocks) {
    constexpr int64_t kMiB = 1048576;
    int64_t before, overhead, peak;
    Memory_GetHeapUsage(&before, &overhead, &peak);
    void* block = MemoryManager_Alloc(48 * kMiB, kTag, __LINE__, false);
    int64_t holding;
    Memory_GetHeapUsage(&holding, &overhead, &peak);
    EXPECT_GE(holding - before, 48 * kMiB);
    block = MemoryManager_Realloc(block, 96 * kMiB, kTag, __LINE__, false);
    int64_t grown;
    Memory_GetHeapUsage(&grown, &overhead, &peak);
    EXPECT_GE(grown - before, 96 * kMiB);
    MemoryManager_Free(block);
    int64_t after;
    Memory_GetHeapUsage(&after, &overhead, &peak);
    EXPECT_LT(after - before, kMiB);
}

TEST_F(MemoryManagerTest, PeakNeverFalls) {
    void* big = MemoryManager_Alloc(8 * 1048576, kTag, __LINE__, false);
    const int64_t raised = MemoryManager_PeakBytes();
    EXPECT_GE(raised, 8 * 1048576);
    MemoryManager_Free(big);
    EXPECT_EQ(MemoryManager_PeakBytes(), raised);

    int64_t usage1, overhead1, peak1, usage2, overhead2, peak2;
    Memory_GetHeapUsage(&usage1, &overhead1, &peak1);
    Memory_GetHeapUsage(&usage2, &overhead2, &peak2);
    EXPECT_EQ(usage1, usage2);
    EXPECT_EQ(overhead1, MemoryManager_PoolBytes());
    EXPECT_GE(peak1, std::max(raised, usage1));
    EXPECT_EQ(peak2, peak1);
}

struct Figure {
    std::string key;
    int64_t value;
};

int64_t Collect(void* context, const char* key, int64_t value) {
    auto* figures = static_cast<std::vector<Figure>*>(context);
    figures->push_back({key, value});
    return static_cast<int64_t>(figures->size()) * 10;
}

std::string FigureLine(const char* label, int64_t value) {
    char line[128];
    std::snprintf(line, sizeof line, "%s = %lld (0x%08llx) bytes %.2fMB\n", label,
                  static_cast<long long>(value), static_cast<unsigned long long>(value),
                  static_cast<double>(value) / 1048576.0);
    return line;
}

TEST_F(MemoryManagerTest, DumpStatsReportsAndPrintsTheThreeFigures) {
    MemoryManager_Free(MemoryManager_Alloc(40, kTag, __LINE__, false)); // pools hold free blocks

    std::vector<Figure> figures;
    ::testing::internal::CaptureStdout();
    const int64_t answer = MemoryManager_DumpStats(Collect, &figures, false);
    const std::string printed = ::testing::internal::GetCapturedStdout();

    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0].key, "totalUsed");
    EXPECT_EQ(figures[1].key, "free");
    EXPECT_EQ(figures[2].key, "peakUsage");
    EXPECT_GT(figures[1].value, 0);
    EXPECT_GE(figures[2].value, figures[0].value);
    EXPECT_EQ(answer, 30) << "the last callback's answer";
    EXPECT_EQ(printed, FigureLine("Total memory used", figures[0].value) +
                           FigureLine("Free memory", figures[1].value) +
                           FigureLine("Peak memory used", figures[2].value));

    std::vector<Figure> quietFigures;
    ::testing::internal::CaptureStdout();
    MemoryManager_DumpStats(Collect, &quietFigures, true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(quietFigures.size(), 3u);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MemoryManager_DumpStats(nullptr, nullptr, false), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Peak memory used = "), std::string::npos);
}

// ---- failures ----------------------------------------------------------------------------

TEST_F(MemoryManagerTest, AllocationFailureRaisesTheScriptError) {
    // Adding the header to this size overflows, so the heap is never asked.
    const size_t huge = SIZE_MAX - 16;
    ::testing::internal::CaptureStdout();
    const std::string error = ErrorFrom([&] { MemoryManager_Alloc(huge, kTag, __LINE__, false); });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "Memory allocation failed: Attempting to allocate 18446744073709551599 bytes\n");
    EXPECT_NE(printed.find("Total memory used = "), std::string::npos);
    EXPECT_NE(printed.find("Peak memory used = "), std::string::npos);
}

TEST_F(MemoryManagerTest, WithErrorsSuppressedAFailedAllocationIsNull) {
    ErrorSuppressed = true;
    struct Case {
        const char* what;
        void* (*allocate)();
        bool reports;
    };
    const Case cases[] = {
        {"Alloc", [] { return MemoryManager_Alloc(SIZE_MAX - 16, kTag, __LINE__, true); }, true},
        {"AllocArray", [] { return MemoryManager_AllocArray(SIZE_MAX / 2, 4); }, true},
        {"AllocRaw", [] { return MemoryManager_AllocRaw(SIZE_MAX - 16, kTag, __LINE__, true); }, false},
        {"AllocAligned", [] { return MemoryManager_AllocAligned(SIZE_MAX - 16, 64, kTag, __LINE__); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorOccurred = false;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.allocate(), nullptr);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ErrorOccurred, c.reports);
        EXPECT_EQ(printed.empty(), !c.reports);
    }
}

TEST_F(MemoryManagerTest, APoolThatCannotGetAChunkFailsAndRecovers) {
    std::vector<void*> taken = DrainPool(16384);
    MemoryManager_SetHeapFailHook(FailEveryHeapRequest);
    ErrorSuppressed = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MemoryManager_Alloc(16384, kTag, __LINE__, false), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Free memory = "), std::string::npos);
    EXPECT_TRUE(ErrorOccurred);

    MemoryManager_SetHeapFailHook(nullptr);
    void* block = MemoryManager_Alloc(16384, kTag, __LINE__, false); // the pool's lock was released
    EXPECT_NE(block, nullptr);
    MemoryManager_Free(block);
    for (void* t : taken)
        MemoryManager_Free(t);
}

// ---- wrappers and locks ------------------------------------------------------------------

TEST_F(MemoryManagerTest, StrdupAndGrowableBytes) {
    char* copy = MemoryManager_Strdup("pools");
    EXPECT_STREQ(copy, "pools");
    MemoryManager_Free(copy);
    EXPECT_EQ(MemoryManager_Strdup(nullptr), nullptr);

    struct Case {
        uint32_t capacity, used, extra, expected;
    };
    const Case cases[] = {{0, 0, 10, 15}, {100, 10, 20, 150}, {100, 90, 50, 210}};
    for (const Case& c : cases) {
        GrowableBytes buffer{nullptr, c.capacity, c.used};
        if (c.capacity) {
            buffer.data = static_cast<uint8_t*>(std::malloc(c.capacity));
            for (uint32_t i = 0; i < c.capacity; ++i)
                buffer.data[i] = static_cast<uint8_t>(i);
        }
        GrowableBytes_Reserve(&buffer, c.extra);
        EXPECT_EQ(buffer.capacity, c.expected);
        EXPECT_EQ(buffer.used, c.used);
        for (uint32_t i = 0; i < c.capacity; ++i)
            ASSERT_EQ(buffer.data[i], static_cast<uint8_t>(i));
        std::free(buffer.data);
    }
}

TEST_F(MemoryManagerTest, MemoryManagerLockIsRecursiveAndReleased) {
    MemoryManager_CreateMutex();
    MemoryManager_Lock();
    MemoryManager_Lock();
    MemoryManager_Unlock();
    MemoryManager_Unlock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        MemoryManager_Lock();
        entered = true;
        MemoryManager_Unlock();
    });
    other.join();
    EXPECT_TRUE(entered);
}

// ---- threads -----------------------------------------------------------------------------

TEST_F(MemoryManagerTest, ThreadsAllocateAndFreeMixedSizes) {
    constexpr size_t kSizes[] = {8, 24, 100, 512, 700, 16384, 20000};
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    uint32_t before[3];
    before[0] = PoolCounts(8).inUse;
    before[1] = PoolCounts(512).inUse;
    before[2] = PoolCounts(16384).inUse;
    std::atomic<int> corrupted{0};

    auto work = [&](int seed) {
        std::mt19937 random(seed);
        struct Live {
            unsigned char* block;
            size_t size;
        };
        std::vector<Live> live;
        const auto mark = static_cast<unsigned char>(seed + 1);
        auto release = [&](size_t index) {
            Live item = live[index];
            // A block handed to two owners at once would show another thread's mark.
            if (item.block[0] != mark || item.block[item.size - 1] != mark) ++corrupted;
            MemoryManager_Free(item.block);
            live[index] = live.back();
            live.pop_back();
        };
        for (int round = 0; round < kRounds; ++round) {
            if (live.size() < 64 && random() % 3 != 0) {
                size_t size = kSizes[random() % std::size(kSizes)];
                auto* block = static_cast<unsigned char*>(MemoryManager_Alloc(size, kTag, __LINE__, false));
                std::memset(block, mark, size);
                if (random() % 4 == 0) {
                    size_t grown = kSizes[random() % std::size(kSizes)];
                    block = static_cast<unsigned char*>(
                        MemoryManager_Realloc(block, grown, kTag, __LINE__, false));
                    std::memset(block, mark, grown);
                    size = grown;
                }
                live.push_back({block, size});
            } else if (!live.empty()) {
                release(random() % live.size());
            }
        }
        while (!live.empty())
            release(live.size() - 1);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(PoolCounts(8).inUse, before[0]);
    EXPECT_EQ(PoolCounts(512).inUse, before[1]);
    EXPECT_EQ(PoolCounts(16384).inUse, before[2]);
}

} // namespace
