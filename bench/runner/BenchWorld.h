#pragma once
// The runtime set up once for the benchmarks that run instances: main thread, memory manager,
// collector on, the global object, and one 16 x 16 sprite with a full mask.
#include <cstdint>

#include "Files/Base/GC_Main.h"
#include "tests/common/TestSprites.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

// The sprite's index; the set-up runs at the first call only.
inline int32_t BenchWorld_Start() {
    static const int32_t sprite = [] {
        MarkMainThread();
        MemoryManager_Startup();
        GCEnabled = true;
        GC_CreateGlobalObject(16);
        TestSprite s;
        s.width = s.height = 16;
        s.bboxRight = s.bboxBottom = 15;
        return Sprite_Add(s);
    }();
    return sprite;
}
