#pragma once
// Stand-ins for script-runtime services the frame calls that are not built yet: the collector
// thread and the memory manager's frame. The collector thread's start is weak, so that the
// real one replaces it when it lands.
#include <cstdint>

void GC_StartCollectorThread();

// Named no-op: the memory manager keeps no per-frame state, but the frame marks where it
// would advance it.
void MemoryManager_AdvanceFrame();

// Deferred frees: 30 lists, one per object kind, of pooled objects waiting to be deleted.
// Release(1) deletes the node.
struct PooledObjectNode {
    virtual void Release(int how) = 0;
    PooledObjectNode* next = nullptr;
    PooledObjectNode* previous = nullptr;

protected:
    ~PooledObjectNode() = default;
};
constexpr int kDeferredFreeLists = 30;
extern PooledObjectNode* g_DeferredFreeLists[kDeferredFreeLists];
