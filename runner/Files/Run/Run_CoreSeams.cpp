#include "Files/Run/Run_CoreSeams.h"

PooledObjectNode* g_DeferredFreeLists[kDeferredFreeLists] = {};

__attribute__((weak)) void GC_StartCollectorThread() {}

void MemoryManager_AdvanceFrame() {}
