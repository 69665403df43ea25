#include <malloc.h>

#include <atomic>

#include "Files/Base/MemberValuePool.h"
#include "Platform/MemoryManager.h"

// Sanitizer builds replace malloc with their own allocator, which glibc's figures do not see;
// that allocator reports its own bytes in use.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KW_HEAP_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KW_HEAP_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef KW_HEAP_SANITIZER_ALLOCATOR
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

int64_t HeapPeakUsage = 0;
int64_t HeapPoolBytes = 0;
int64_t HeapMemberPoolBytes = 0;

void HeapPeak_Raise(int64_t figure) {
    std::atomic_ref<int64_t> peak(HeapPeakUsage);
    int64_t seen = peak.load(std::memory_order_relaxed);
    while (figure > seen && !peak.compare_exchange_weak(seen, figure, std::memory_order_relaxed)) {
    }
}

int64_t MemoryManager_PeakBytes() {
    return std::atomic_ref<int64_t>(HeapPeakUsage).load(std::memory_order_relaxed);
}

void MemoryManager_AdvanceFrame() {}

// Bytes of every C runtime block in use. glibc has no heap walk; mallinfo2's uordblks is the
// total of the arena blocks handed out and not yet freed, and hblkhd that of the large blocks
// glibc maps on their own pages, which uordblks leaves out. Together they are what summing the
// in-use entries of a walk gives.
static int64_t HeapBytesInUse() {
#ifdef KW_HEAP_SANITIZER_ALLOCATOR
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

void Memory_GetHeapUsage(int64_t* usage, int64_t* overhead, int64_t* peak) {
    int64_t used = 0;
    int64_t spare = 0;
    int64_t highest = MemoryManager_PeakBytes();
    used += HeapBytesInUse();
    // Free pool blocks sit inside live heap blocks (the chunks) but hold nothing.
    HeapPoolBytes = MemoryManager_PoolBytes();
    used -= HeapPoolBytes;
    spare += HeapPoolBytes;
    HeapMemberPoolBytes = MemberValuePool_Stat();
    used -= HeapMemberPoolBytes;
    spare += HeapMemberPoolBytes;
    if (used > highest) {
        HeapPeak_Raise(used);
        highest = used;
    }
    *usage = used;
    *overhead = spare;
    *peak = highest;
}
