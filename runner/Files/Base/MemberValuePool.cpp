#include "Files/Base/MemberValuePool.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Platform/MemoryManager_Bucket.h"

namespace {

// Constant-initialised, so members made by static initialisers find it ready.
CBucket<16, 1048576, 0> g_Pool;

// The main thread's list in front of the pool, linked through each cell's payload.
RValue* g_FreeHead = nullptr;
int64_t g_FreeCount = 0;
int64_t g_InUse = 0;

} // namespace

RValue* MemberValuePool_Alloc() {
    ++g_InUse;
    if (RValue* cell = g_FreeHead) {
        g_FreeHead = static_cast<RValue*>(cell->ptr);
        --g_FreeCount;
        return cell;
    }
    // A failed block ends the program through the memory manager's report.
    return static_cast<RValue*>(g_Pool.AllocBlock(false));
}

void MemberValuePool_Free(RValue* cell, GCHandBackLists* batch) {
    if (!cell) return;
    if (batch) {
        batch->AddCell(cell); // counted back when the main thread takes the chain
        return;
    }
    --g_InUse;
    cell->ptr = g_FreeHead;
    g_FreeHead = cell;
    ++g_FreeCount;
}

void MemberValuePool_ReturnChain(RValue* head, RValue* tail, int64_t count) {
    if (!head) return;
    tail->ptr = g_FreeHead;
    g_FreeHead = head;
    g_FreeCount += count;
    g_InUse -= count;
}

int64_t MemberValuePool_Stat() {
    uint32_t inUse = 0, free = 0;
    g_Pool.GetCounts(&inUse, &free);
    return (g_FreeCount + static_cast<int64_t>(free)) * 16;
}

int64_t MemberValuePool_InUse() { return g_InUse; }

bool MemberValuePool_Validate() {
    for (RValue* cell = g_FreeHead; cell; cell = static_cast<RValue*>(cell->ptr))
        if (!g_Pool.Owns(cell)) return false;
    return g_Pool.VerifyFreeList();
}
