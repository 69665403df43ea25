#pragma once
// All runner memory comes from here: fixed-size pools for small blocks (and exactly 16384
// bytes), the C heap with a 32-byte guarded header for everything else. The source tag and
// line are accepted everywhere and passed along but not recorded.
#include <cstddef>
#include <cstdint>

// Null for size 0. On failure prints the heap figures and raises
// "Memory allocation failed: Attempting to allocate %llu bytes\n" as a runtime error; when that
// returns (errors suppressed) the answer is null.
void* MemoryManager_Alloc(size_t size, const char* tag, int line, bool clear);
// A pool block or a header block; null when the heap refuses. Reports nothing.
void* MemoryManager_AllocRaw(size_t size, const char* tag, int line, bool clear);
// Never cleared; alignment is a power of two. Null for size 0 or failure, without a report.
void* MemoryManager_AllocAligned(size_t size, size_t alignment, const char* tag, int line);
// Resizes where the block can stay: a pool block while its size class still fits the new size,
// a header block (not an aligned one) through the C runtime, which grows it in place where it
// can. Anything else moves. With clear, only the bytes past the old size are zeroed. Keeps the
// old block when the new allocation fails. Aborts on a pointer the manager did not make.
void* MemoryManager_Realloc(void* block, size_t size, const char* tag, int line, bool clear);
void MemoryManager_ReallocInPlace(void*& block, size_t size, const char* tag, int line);
// stripeHeld: the caller already holds the pointer's stripe lock.
void MemoryManager_Free(void* block, bool stripeHeld = false);
// True for header blocks and marked aligned blocks; false for pool blocks and foreign blocks.
bool MemoryManager_IsOwnBlock(const void* block);

// Called with ("totalUsed" | "free" | "peakUsage", figure) for each figure that is not 0.
using MemoryStatsCallback = int64_t (*)(void* context, const char* key, int64_t value);
int64_t MemoryManager_DumpStats(MemoryStatsCallback callback, void* context, bool quiet);
// Bytes held free in the pools (the eight general pools and the interpreter's 32768-byte pool).
int64_t MemoryManager_PoolBytes();
// Enables the pools; the first call also makes the global lock.
void MemoryManager_Startup();

// Figures for diagnostics and tests: the counts of one general pool (block size 8 .. 512 or
// 16384); false for a size without a pool.
bool MemoryManager_GetPoolCounts(size_t blockSize, uint32_t* inUse, uint32_t* freeCount);
// The peak figure (HeapPeakUsage): raised to the header-block total by every header
// allocation and to the measured usage by every heap measurement; it never falls.
int64_t MemoryManager_PeakBytes();
// Named no-op: the memory manager keeps no per-frame state, but the frame marks where it
// would advance it.
void MemoryManager_AdvanceFrame();

// An allocation that fails on a thread other than the main one is logged and answers null; the
// first such failure is kept, and this call, on the main thread once a frame, raises its error
// there. False when none was waiting.
bool MemoryManager_RaisePendingFailure();

// Test hook: while set, a heap request of a size for which it answers true fails as if the C
// runtime had refused it (pool chunks included). Null restores normal behaviour.
using MemoryManagerHeapFailHook = bool (*)(size_t size);
void MemoryManager_SetHeapFailHook(MemoryManagerHeapFailHook fails);

// The named lock "MemoryManagerMutex" that string reference counts are lowered under.
void MemoryManager_CreateMutex();
void MemoryManager_Lock();
void MemoryManager_Unlock();

// Fixed-tag wrappers.
void* GlobalNew(size_t size);
void GlobalDelete(void* block);
void* Runtime_Alloc(size_t size);
void* Runtime_AllocNoThrow(size_t size);
void Runtime_Free(void* block);
void* MemoryManager_AllocUncleared(size_t size);
void* MemoryManager_AllocArray(size_t count, size_t size);
char* MemoryManager_Strdup(const char* text);
void* GrowableArray_Realloc(void* block, size_t bytes);

// The debugger link's byte buffer.
struct GrowableBytes {
    uint8_t* data;
    uint32_t capacity;
    uint32_t used;
};
void GrowableBytes_Reserve(GrowableBytes* buffer, uint32_t extra);

// Heap usage figure: bytes in use (less the pools' free bytes, which count as overhead),
// the overhead, and the highest usage computed so far.
void Memory_GetHeapUsage(int64_t* usage, int64_t* overhead, int64_t* peak);
extern int64_t HeapPeakUsage;
// Raises HeapPeakUsage to the figure when that is higher; safe from any thread.
void HeapPeak_Raise(int64_t figure);
extern int64_t HeapPoolBytes;
extern int64_t HeapMemberPoolBytes;
