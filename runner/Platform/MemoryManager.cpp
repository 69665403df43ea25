#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager_Bucket.h"
#include "Platform/Mutex.h"

// AddressSanitizer cannot see inside the pools' chunks on its own: to it a chunk is one
// live heap block. Free pool blocks are therefore poisoned by hand so that use after free
// and overflows into a free neighbour are still reported.
#if defined(__SANITIZE_ADDRESS__)
#define KW_MM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_MM_ASAN 1
#endif
#endif

#ifdef KW_MM_ASAN
#include <sanitizer/asan_interface.h>
#define KW_MM_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define KW_MM_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define KW_MM_POISON(address, bytes) ((void)(address), (void)(bytes))
#define KW_MM_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

// Recognising a block means reading words just before the pointer, which for a foreign
// block lies in the C runtime's bookkeeping and for a pool block in a (possibly free,
// poisoned, or concurrently used) neighbour. Those reads are deliberate.
#define KW_MM_PROBE __attribute__((no_sanitize("address", "thread")))

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DE;
constexpr uint32_t kGuard2 = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedDistanceBit = 0x80000000u;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kChunkHeaderBytes = 16; // next chunk, owning pool
constexpr unsigned char kChunkFill = 0x78;
constexpr uint32_t kChunkTableInitialCapacity = 16;
constexpr int kStripeCount = 32;
constexpr const char* kTag = "Platform/MemoryManager";

typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedU32;
typedef void* __attribute__((may_alias, aligned(1))) UnalignedPtr;

KW_MM_PROBE uint32_t ProbeU32(uintptr_t at) {
    return *reinterpret_cast<const UnalignedU32*>(at);
}
KW_MM_PROBE void* ProbeLink(const void* block) {
    return *static_cast<const UnalignedPtr*>(block);
}

void StoreU32(uintptr_t at, uint32_t value) {
    *reinterpret_cast<UnalignedU32*>(at) = value;
}

class ExclusiveGuard {
  public:
    explicit ExclusiveGuard(SRWLock* lock) : m_lock(lock) {
        if (m_lock) SRWLock_AcquireExclusive(m_lock);
    }
    ~ExclusiveGuard() {
        if (m_lock) SRWLock_ReleaseExclusive(m_lock);
    }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

  private:
    SRWLock* m_lock;
};

// ---- figures and locks -------------------------------------------------------------------

constinit std::atomic<bool> g_PoolsEnabled{false};
constinit std::atomic<SRWLock*> g_GlobalLock{nullptr};
constinit int64_t g_HeaderBytes = 0; // header-block bytes in use; under the global lock
constinit std::atomic<MemoryManagerHeapFailHook> g_HeapFailHook{nullptr};

constinit std::atomic<SRWLock*> g_Stripes[kStripeCount] = {};
constinit std::atomic<bool> g_StripesMade{false};
constinit std::mutex g_StripeMakeLock;

constinit std::atomic<Mutex*> g_MemoryManagerMutex{nullptr};

// Made with the C runtime so that it exists before anything can be allocated through us.
SRWLock* GlobalLock() {
    SRWLock* lock = g_GlobalLock.load(std::memory_order_acquire);
    if (lock) return lock;
    void* storage = std::malloc(sizeof(SRWLock));
    if (!storage) {
        std::fputs("Memory manager: cannot make its lock\n", stderr);
        std::abort();
    }
    SRWLock* fresh = new (storage) SRWLock;
    if (g_GlobalLock.compare_exchange_strong(lock, fresh, std::memory_order_acq_rel)) return fresh;
    fresh->~SRWLock();
    std::free(storage);
    return lock;
}

// All 32 are made together. Made through the manager without a failure report, because the
// free path (which may run in destructors) must not raise; a stripe that cannot be made is
// simply not taken, the pool and global locks still guard the structures.
void EnsureStripes() {
    if (g_StripesMade.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> making(g_StripeMakeLock);
    if (g_StripesMade.load(std::memory_order_relaxed)) return;
    for (std::atomic<SRWLock*>& stripe : g_Stripes) {
        if (stripe.load(std::memory_order_relaxed)) continue;
        void* storage = MemoryManager_AllocRaw(sizeof(SRWLock), kTag, __LINE__, true);
        if (!storage) return;
        stripe.store(new (storage) SRWLock, std::memory_order_release);
    }
    g_StripesMade.store(true, std::memory_order_release);
}

SRWLock* StripeFor(const void* block) {
    uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    return g_Stripes[(((low >> 8) ^ low) * 7) & (kStripeCount - 1)].load(std::memory_order_acquire);
}

// ---- chunk table -------------------------------------------------------------------------

// Flat array of {first byte, last byte} pairs sorted by first byte, so a lower bound over all
// boundaries lands on a last byte exactly when the pointer is inside a chunk.
struct ChunkTable {
    uintptr_t* bounds = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    SRWLock lock;
    std::atomic<bool> made{false};
};
constinit ChunkTable g_ChunkTable;

bool ChunkTable_Ensure() {
    if (g_ChunkTable.made.load(std::memory_order_acquire)) return true;
    ExclusiveGuard guard(&g_ChunkTable.lock);
    if (g_ChunkTable.bounds) return true;
    auto* bounds = static_cast<uintptr_t*>(std::malloc(kChunkTableInitialCapacity * 2 * sizeof(uintptr_t)));
    if (!bounds) return false;
    g_ChunkTable.bounds = bounds;
    g_ChunkTable.capacity = kChunkTableInitialCapacity;
    g_ChunkTable.count = 0;
    g_ChunkTable.made.store(true, std::memory_order_release);
    return true;
}

bool ChunkTable_Add(uintptr_t first, uintptr_t last) {
    ExclusiveGuard guard(&g_ChunkTable.lock);
    ChunkTable& table = g_ChunkTable;
    if (table.count + 1 >= table.capacity) {
        uint32_t capacity = table.capacity * 3 / 2;
        auto* grown =
            static_cast<uintptr_t*>(std::realloc(table.bounds, size_t{capacity} * 2 * sizeof(uintptr_t)));
        if (!grown) return false;
        table.bounds = grown;
        table.capacity = capacity;
    }
    uint32_t at = 0;
    while (at < table.count && table.bounds[2 * at] < first)
        ++at;
    std::memmove(table.bounds + 2 * at + 2, table.bounds + 2 * at,
                 size_t{table.count - at} * 2 * sizeof(uintptr_t));
    table.bounds[2 * at] = first;
    table.bounds[2 * at + 1] = last;
    ++table.count;
    return true;
}

// The chunk holding the pointer, or null.
uint8_t* ChunkTable_Find(const void* block) {
    if (!g_ChunkTable.made.load(std::memory_order_acquire)) return nullptr;
    ExclusiveGuard guard(&g_ChunkTable.lock);
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    uintptr_t* begin = g_ChunkTable.bounds;
    uintptr_t* end = begin + size_t{g_ChunkTable.count} * 2;
    uintptr_t* bound = std::lower_bound(begin, end, key);
    if (bound == end || ((bound - begin) & 1) == 0) return nullptr;
    return reinterpret_cast<uint8_t*>(bound[-1]);
}

CBucketBase* ChunkOwner(const uint8_t* chunk) {
    CBucketBase* owner;
    std::memcpy(&owner, chunk + 8, sizeof owner);
    return owner;
}

// ---- header blocks -----------------------------------------------------------------------

bool GuardsMatch(uintptr_t header) {
    return ProbeU32(header + 12) == kGuard1 && ProbeU32(header + 16) == kGuard2;
}

// Whether the bytes [from, from + 8) can be read, given that the page of `known` is mapped.
// The C runtime may place a block at the very start of a mapping (large glibc blocks sit 16
// bytes into their own pages, sanitizer allocators pack blocks from a region's first byte), so
// the words before a foreign pointer can lie on a page that is missing or reserved without
// access. Only a probe that
// leaves the known page pays for the check: a copy by the kernel, which fails instead of
// faulting.
bool ProbeReadable(uintptr_t from, uintptr_t known) {
    static const uintptr_t pageMask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
    if ((from & pageMask) == (known & pageMask) && ((from + 7) & pageMask) == (known & pageMask)) return true;
    unsigned char copy[8];
    iovec local{copy, sizeof copy};
    iovec remote{reinterpret_cast<void*>(from), sizeof copy};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof copy))
        return true;
    if (errno == EFAULT) return false;
    // Where the copy is not allowed, a page that is not mapped at all is still ruled out.
    unsigned char resident;
    return mincore(reinterpret_cast<void*>(from & pageMask), 1, &resident) == 0 &&
           mincore(reinterpret_cast<void*>((from + 7) & pageMask), 1, &resident) == 0;
}

// The header of one of our heap blocks (plain or marked aligned), or 0. Arithmetic is done on
// integers because a foreign pointer may sit anywhere.
uintptr_t FindHeader(const void* block, uint32_t* distanceOut) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    if (!ProbeReadable(at - 8, at)) return 0;
    uint32_t distance = 0;
    // A plain header has zeros 8 bytes before the pointer, so the marker is never misread.
    if (ProbeU32(at - 8) == kAlignedMarker) {
        uint32_t word = ProbeU32(at - 4);
        if (word & kAlignedDistanceBit) distance = word & ~kAlignedDistanceBit;
    }
    const uintptr_t header = at - distance - kHeaderBytes;
    if (!ProbeReadable(header + 12, at) || !GuardsMatch(header)) return 0;
    if (distanceOut) *distanceOut = distance;
    return header;
}

void WriteHeader(uint8_t* header, size_t size) {
    std::memset(header, 0, 8);
    const uintptr_t at = reinterpret_cast<uintptr_t>(header);
    StoreU32(at + 8, static_cast<uint32_t>(size));
    StoreU32(at + 12, kGuard1);
    StoreU32(at + 16, kGuard2);
    std::memset(header + 20, 0, 8);
}

void* HeapAlloc(size_t size, bool clear) {
    if (size > SIZE_MAX - kHeaderBytes) return nullptr;
    if (MemoryManagerHeapFailHook fails = g_HeapFailHook.load(std::memory_order_acquire);
        fails && fails(size))
        return nullptr;
    uint8_t* header;
    {
        ExclusiveGuard guard(GlobalLock());
        header = static_cast<uint8_t*>(std::malloc(size + kHeaderBytes));
        if (!header) return nullptr;
        WriteHeader(header, size);
        // The total moves by the recorded (32-bit) size both ways so that it cannot drift.
        g_HeaderBytes += static_cast<uint32_t>(size);
        HeapPeak_Raise(g_HeaderBytes);
    }
    uint8_t* block = header + kHeaderBytes;
    if (clear) std::memset(block, 0, size);
    return block;
}

// Resizes a plain header block through the C runtime, which grows it in place where it can
// (into free space behind it, or by remapping the pages of a large block) and copies only
// otherwise. Null, with the block untouched, when the heap refuses.
uint8_t* HeapResize(uintptr_t header, size_t size) {
    if (size > SIZE_MAX - kHeaderBytes) return nullptr;
    if (MemoryManagerHeapFailHook fails = g_HeapFailHook.load(std::memory_order_acquire);
        fails && fails(size))
        return nullptr;
    const uint32_t oldRecorded = ProbeU32(header + 8);
    // Outside the global lock: a copy of a large block must not hold up other threads' heap
    // requests. The block itself is the caller's alone.
    auto* resized = static_cast<uint8_t*>(std::realloc(reinterpret_cast<void*>(header), size + kHeaderBytes));
    if (!resized) return nullptr;
    StoreU32(reinterpret_cast<uintptr_t>(resized) + 8, static_cast<uint32_t>(size));
    {
        ExclusiveGuard guard(GlobalLock());
        g_HeaderBytes += static_cast<int64_t>(static_cast<uint32_t>(size)) - oldRecorded;
        HeapPeak_Raise(g_HeaderBytes);
    }
    return resized + kHeaderBytes;
}

void HeapFree(void* block) {
    ExclusiveGuard guard(GlobalLock());
    if (uintptr_t header = FindHeader(block, nullptr)) {
        g_HeaderBytes -= ProbeU32(header + 8);
        std::free(reinterpret_cast<void*>(header));
    } else {
        std::free(block);
    }
}

// ---- pools -------------------------------------------------------------------------------

constinit CBucket<8, 131072, 1> g_Pool8;
constinit CBucket<16, 262144, 1> g_Pool16;
constinit CBucket<32, 262144, 1> g_Pool32;
constinit CBucket<64, 524288, 1> g_Pool64;
constinit CBucket<128, 524288, 1> g_Pool128;
constinit CBucket<256, 1048576, 1> g_Pool256;
constinit CBucket<512, 2097152, 1> g_Pool512;
constinit CBucket<16384, 262144, 1> g_Pool16384;
CBucketBase* const g_Pools[] = {&g_Pool8,   &g_Pool16,  &g_Pool32,  &g_Pool64,
                                &g_Pool128, &g_Pool256, &g_Pool512, &g_Pool16384};
constinit std::atomic<CBucketBase*> g_InterpreterPool{nullptr};

// 1..8 -> 0, 9..16 -> 1, ... 257..512 -> 6, exactly 16384 -> 7; -1 for no pool.
int PoolIndexFor(size_t size) {
    if (size == 16384) return 7;
    if (size == 0 || size > 512) return -1;
    return std::max(0, static_cast<int>(std::bit_width(size - 1)) - 3);
}

// The pool a new block of this size comes from, or null for a header block. Until start-up
// (and until some pool has made the chunk table) everything is a header block, so allocations
// made before the runner is ready need no pool state.
CBucketBase* PoolFor(size_t size) {
    const int pool = PoolIndexFor(size);
    if (pool < 0) return nullptr;
    if (!g_PoolsEnabled.load(std::memory_order_acquire) && !g_ChunkTable.made.load(std::memory_order_acquire))
        return nullptr;
    return g_Pools[pool];
}

void PrintFigures(int64_t used, int64_t freeBytes, int64_t peak) {
    constexpr double kMiB = 1048576.0;
    if (used != 0)
        g_OutputConsole.Output("Total memory used = %lld (0x%08llx) bytes %.2fMB\n",
                               static_cast<long long>(used), static_cast<unsigned long long>(used),
                               static_cast<double>(used) / kMiB);
    if (freeBytes != 0)
        g_OutputConsole.Output("Free memory = %lld (0x%08llx) bytes %.2fMB\n",
                               static_cast<long long>(freeBytes), static_cast<unsigned long long>(freeBytes),
                               static_cast<double>(freeBytes) / kMiB);
    if (peak != 0)
        g_OutputConsole.Output("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n",
                               static_cast<long long>(peak), static_cast<unsigned long long>(peak),
                               static_cast<double>(peak) / kMiB);
}

// The heap is measured without the global lock: the measurement reads every pool's count
// under that pool's lock, and a pool takes the global lock while it holds its own (adding a
// chunk), so holding the global lock here could deadlock. The heap reading itself is safe to
// run beside other threads' allocations.
void MeasureHeap(int64_t* used, int64_t* freeBytes, int64_t* peak) {
    Memory_GetHeapUsage(used, freeBytes, peak);
}

// A failure on another thread waits here (its size; 0 none) for the main thread.
constinit std::atomic<size_t> g_PendingFailureSize{0};

void RaiseFailure(size_t size) {
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    RaiseRuntimeError("%s", text);
}

// The error path (error form, audio shut-down, process end) belongs to the main thread: run on
// an engine, job, collector or decoder thread it would end the process under that thread's
// feet or wait forever on the thread itself. There the failure is logged, the caller gets its
// null, and the error is left for the main thread's next frame.
void ReportAllocationFailure(size_t size) {
    int64_t used, freeBytes, peak;
    MeasureHeap(&used, &freeBytes, &peak);
    PrintFigures(used, freeBytes, peak);
    if (IsMainThread()) {
        RaiseFailure(size);
        return;
    }
    g_OutputConsole.Output("Memory allocation failed off the main thread: Attempting to allocate %llu bytes\n",
                           static_cast<unsigned long long>(size));
    size_t none = 0;
    g_PendingFailureSize.compare_exchange_strong(none, size, std::memory_order_acq_rel);
}

Mutex* MemoryManagerMutex() {
    Mutex* mutex = g_MemoryManagerMutex.load(std::memory_order_acquire);
    if (mutex) return mutex;
    // On the C heap and never deleted: string reference counts may be lowered under it
    // while globals are being destroyed.
    void* storage = std::malloc(sizeof(Mutex));
    if (!storage) {
        std::fputs("Memory manager: cannot make MemoryManagerMutex\n", stderr);
        std::abort();
    }
    Mutex* fresh = new (storage) Mutex("MemoryManagerMutex");
    if (g_MemoryManagerMutex.compare_exchange_strong(mutex, fresh, std::memory_order_acq_rel)) return fresh;
    fresh->~Mutex();
    std::free(storage);
    return mutex;
}

} // namespace

// ---- CBucketBase -------------------------------------------------------------------------

void* CBucketBase::AllocBlock(bool clear) {
    if (!ChunkTable_Ensure()) return nullptr;
    ExclusiveGuard guard(&m_lock);
    if (!m_freeList && !AddChunk()) return nullptr;
    void* block = m_freeList;
    KW_MM_UNPOISON(block, m_blockSize);
    m_freeList = *static_cast<void**>(block);
    --m_free;
    ++m_inUse;
    if (clear) std::memset(block, 0, m_blockSize);
    return block;
}

// Under the pool's lock. The chunk comes from the heap path (global lock) and is registered
// (chunk table lock) before any of its blocks can be handed out.
bool CBucketBase::AddChunk() {
    const size_t allocation = m_chunkBytes + m_blockSize + kChunkHeaderBytes;
    auto* chunk = static_cast<uint8_t*>(MemoryManager_AllocRaw(allocation, kTag, __LINE__, true));
    if (!chunk) return false;
    std::memset(chunk + kChunkHeaderBytes, kChunkFill, allocation - kChunkHeaderBytes);
    CBucketBase* self = this;
    std::memcpy(chunk, &m_chunks, sizeof m_chunks);
    std::memcpy(chunk + 8, &self, sizeof self);
    const uintptr_t start = reinterpret_cast<uintptr_t>(chunk);
    if (!ChunkTable_Add(start, start + allocation - 1)) {
        HeapFree(chunk);
        return false;
    }
    m_chunks = chunk;

    // Blocks go on the list in address order, so a fresh chunk is handed out front to back.
    auto* first = reinterpret_cast<uint8_t*>((start + kChunkHeaderBytes + m_blockSize) & ~(m_blockSize - 1));
    const size_t blocks = m_chunkBytes / m_blockSize - 1;
    for (size_t i = 0; i + 1 < blocks; ++i)
        *reinterpret_cast<void**>(first + i * m_blockSize) = first + (i + 1) * m_blockSize;
    *reinterpret_cast<void**>(first + (blocks - 1) * m_blockSize) = m_freeList;
    m_freeList = first;
    m_free += static_cast<uint32_t>(blocks);
    // The slack around the blocks is never handed out either.
    KW_MM_POISON(chunk + kChunkHeaderBytes, allocation - kChunkHeaderBytes);
    return true;
}

void CBucketBase::PushFree(void* block) {
    ExclusiveGuard guard(&m_lock);
    *static_cast<void**>(block) = m_freeList; // a block freed twice is poisoned: reported here
    m_freeList = block;
    ++m_free;
    --m_inUse;
    KW_MM_POISON(block, m_blockSize);
}

void CBucketBase::GetCounts(uint32_t* inUse, uint32_t* freeCount) {
    ExclusiveGuard guard(&m_lock);
    if (inUse) *inUse = m_inUse;
    if (freeCount) *freeCount = m_free;
}

int64_t CBucketBase::FreeBytes() {
    ExclusiveGuard guard(&m_lock);
    return static_cast<int64_t>(m_free) * static_cast<int64_t>(m_blockSize);
}

bool CBucketBase::Owns(const void* block) {
    ExclusiveGuard guard(&m_lock);
    return OwnsLocked(block);
}

bool CBucketBase::OwnsLocked(const void* block) const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const size_t allocation = m_chunkBytes + m_blockSize + kChunkHeaderBytes;
    for (uint8_t* chunk = m_chunks; chunk; chunk = static_cast<uint8_t*>(ProbeLink(chunk))) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(chunk);
        if (at >= start && at - start < allocation) return true;
    }
    return false;
}

bool CBucketBase::VerifyFreeListImpl() {
    ExclusiveGuard guard(&m_lock);
    uint32_t seen = 0;
    // Bounded so that a corrupted (cyclic) list ends the walk.
    for (void* block = m_freeList; block; block = ProbeLink(block)) {
        if (seen == m_free || !OwnsLocked(block)) return false;
        ++seen;
    }
    return seen == m_free;
}

void MemoryManager_SetInterpreterPool(CBucketBase* pool) {
    g_InterpreterPool.store(pool, std::memory_order_release);
}

// ---- entry points ------------------------------------------------------------------------

void* MemoryManager_AllocRaw(size_t size, const char*, int, bool clear) {
    if (CBucketBase* pool = PoolFor(size)) return pool->AllocBlock(clear);
    return HeapAlloc(size, clear);
}

void* MemoryManager_Alloc(size_t size, const char* tag, int line, bool clear) {
    if (size == 0) return nullptr;
    void* block = MemoryManager_AllocRaw(size, tag, line, clear);
    if (!block) ReportAllocationFailure(size);
    return block;
}

void* MemoryManager_AllocAligned(size_t size, size_t alignment, const char* tag, int line) {
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    // The distance must fit the marker's 31 bits.
    if (!std::has_single_bit(alignment) || alignment > kAlignedDistanceBit) return nullptr;
    if (size > SIZE_MAX - (alignment - 1)) return nullptr;
    auto* raw = static_cast<uint8_t*>(MemoryManager_AllocRaw(size + alignment - 1, tag, line, false));
    if (!raw) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
    // Pool blocks are aligned to their own (power-of-two, large enough) size and never move;
    // a heap block is at least 16-aligned, so a move leaves room for the two marker words.
    if (aligned != start) {
        StoreU32(aligned - 8, kAlignedMarker);
        StoreU32(aligned - 4, static_cast<uint32_t>(aligned - start) | kAlignedDistanceBit);
    }
    return reinterpret_cast<void*>(aligned);
}

void* MemoryManager_Realloc(void* block, size_t size, const char* tag, int line, bool clear) {
    if (!block) return MemoryManager_Alloc(size, tag, line, clear);
    EnsureStripes();

    size_t oldSize;
    CBucketBase* oldPool = nullptr;
    uintptr_t header = 0;
    uint32_t distance = 0;
    if (uint8_t* chunk = ChunkTable_Find(block)) {
        oldPool = ChunkOwner(chunk);
        oldSize = oldPool->BlockSize();
    } else {
        header = FindHeader(block, &distance);
        if (!header) {
            g_DebugConsole.Output("Why are we reallocing a block that we didn't alloc?!\n");
            std::abort();
        }
        oldSize = ProbeU32(header + 8) - distance;
    }

    if (oldSize == size) return block;
    if (size == 0) {
        MemoryManager_Free(block, true);
        return nullptr;
    }

    // Where the block can stay, it stays: a pool block whose size class still fits the new size,
    // a header block that stays one (an aligned block moves, its alignment is not kept by the heap).
    CBucketBase* newPool = PoolFor(size);
    if (oldPool) {
        if (newPool && newPool->BlockSize() == oldSize) return block;
    } else if (!newPool && distance == 0) {
        uint8_t* resized = HeapResize(header, size);
        if (!resized) {
            ReportAllocationFailure(size);
            return nullptr;
        }
        if (clear && size > oldSize) std::memset(resized + oldSize, 0, size - oldSize);
        return resized;
    }

    // Each byte of the new block is written once: the kept bytes copied, the rest (to the end of
    // a pool block, which may later grow in place) cleared when asked.
    auto* fresh = static_cast<uint8_t*>(MemoryManager_Alloc(size, tag, line, false));
    if (!fresh) return nullptr;
    const size_t kept = std::min(size, oldSize);
    std::memcpy(fresh, block, kept);
    if (clear) std::memset(fresh + kept, 0, (newPool ? newPool->BlockSize() : size) - kept);
    MemoryManager_Free(block, true);
    return fresh;
}

void MemoryManager_ReallocInPlace(void*& block, size_t size, const char* tag, int line) {
    block = MemoryManager_Realloc(block, size, tag, line, true);
}

void MemoryManager_Free(void* block, bool stripeHeld) {
    if (!block) return;
    SRWLock* stripe = nullptr;
    if (!stripeHeld) {
        EnsureStripes();
        stripe = StripeFor(block);
    }
    ExclusiveGuard stripeGuard(stripe);
    if (uint8_t* chunk = ChunkTable_Find(block)) {
        if (ChunkOwner(chunk)->FreeBlock(block)) return;
    }
    HeapFree(block);
}

bool MemoryManager_IsOwnBlock(const void* block) {
    if (!block) return false;
    // A pool block's neighbour could hold anything, so pool blocks are ruled out by their chunk
    // rather than by the chance content of the words before them.
    if (ChunkTable_Find(block)) return false;
    ExclusiveGuard guard(GlobalLock());
    return FindHeader(block, nullptr) != 0;
}

int64_t MemoryManager_DumpStats(MemoryStatsCallback callback, void* context, bool quiet) {
    int64_t used, freeBytes, peak;
    MeasureHeap(&used, &freeBytes, &peak);
    int64_t result = 0;
    if (callback) {
        if (used != 0) result = callback(context, "totalUsed", used);
        if (freeBytes != 0) result = callback(context, "free", freeBytes);
        if (peak != 0) result = callback(context, "peakUsage", peak);
    }
    if (!quiet) PrintFigures(used, freeBytes, peak);
    return result;
}

int64_t MemoryManager_PoolBytes() {
    int64_t bytes = 0;
    for (CBucketBase* pool : g_Pools)
        bytes += pool->FreeBytes();
    if (CBucketBase* interpreter = g_InterpreterPool.load(std::memory_order_acquire))
        bytes += interpreter->FreeBytes();
    return bytes;
}

void MemoryManager_Startup() {
    GlobalLock();
    g_PoolsEnabled.store(true, std::memory_order_release);
}

bool MemoryManager_GetPoolCounts(size_t blockSize, uint32_t* inUse, uint32_t* freeCount) {
    const int pool = PoolIndexFor(blockSize);
    if (pool < 0 || g_Pools[pool]->BlockSize() != blockSize) return false;
    g_Pools[pool]->GetCounts(inUse, freeCount);
    return true;
}

bool MemoryManager_RaisePendingFailure() {
    const size_t size = g_PendingFailureSize.exchange(0, std::memory_order_acq_rel);
    if (size == 0) return false;
    RaiseFailure(size);
    return true;
}

void MemoryManager_SetHeapFailHook(MemoryManagerHeapFailHook fails) {
    g_HeapFailHook.store(fails, std::memory_order_release);
}

void MemoryManager_CreateMutex() {
    MemoryManagerMutex();
}
void MemoryManager_Lock() {
    MemoryManagerMutex()->Lock();
}
void MemoryManager_Unlock() {
    MemoryManagerMutex()->Unlock();
}

// ---- fixed-tag wrappers ------------------------------------------------------------------

void* GlobalNew(size_t size) {
    return MemoryManager_Alloc(size, "GlobalNew", 0, true);
}
void GlobalDelete(void* block) {
    MemoryManager_Free(block, false);
}
void* Runtime_Alloc(size_t size) {
    return MemoryManager_Alloc(size, "Runtime_Alloc", 0, true);
}
void* Runtime_AllocNoThrow(size_t size) {
    return MemoryManager_Alloc(size, "Runtime_AllocNoThrow", 0, true);
}
void Runtime_Free(void* block) {
    MemoryManager_Free(block, false);
}
void* MemoryManager_AllocUncleared(size_t size) {
    return MemoryManager_Alloc(size, kTag, __LINE__, false);
}

void* MemoryManager_AllocArray(size_t count, size_t size) {
    size_t bytes;
    // An overflowing product asks for more than the heap can give, so it fails with the report.
    if (__builtin_mul_overflow(count, size, &bytes)) bytes = SIZE_MAX;
    return MemoryManager_Alloc(bytes, kTag, __LINE__, true);
}

char* MemoryManager_Strdup(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager_Alloc(length + 1, kTag, __LINE__, true));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

void* GrowableArray_Realloc(void* block, size_t bytes) {
    return MemoryManager_Realloc(block, bytes, "GrowableArray", 0, true);
}

void GrowableBytes_Reserve(GrowableBytes* buffer, uint32_t extra) {
    const uint64_t base = buffer->capacity != 0 ? buffer->capacity : extra;
    uint64_t capacity = base * 3 / 2;
    const uint64_t needed = (uint64_t{buffer->used} + extra) * 3 / 2;
    if (needed > capacity) capacity = needed;
    capacity = std::min<uint64_t>(capacity, UINT32_MAX);
    // The debugger link's buffers live on the C heap, outside the manager.
    auto* data = static_cast<uint8_t*>(std::malloc(capacity));
    if (!data) return;
    if (buffer->data) {
        std::memcpy(data, buffer->data, buffer->capacity);
        std::free(buffer->data);
    }
    buffer->data = data;
    buffer->capacity = static_cast<uint32_t>(capacity);
}
