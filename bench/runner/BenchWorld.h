#pragma once
// The runtime set up once for the benchmarks that run instances: main thread, memory manager,
// collector on, the global object, and one 16 x 16 sprite with a full mask.
#include <cstdint>

#include "Files/Base/GC_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "runner/Files/Object/TestObjects.h"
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

// Drops the room, the collision trees, the object lists and the test objects, and collects: the
// next run starts from an empty world.
inline void BenchWorld_Free() {
    delete g_CurrentRoom;
    g_CurrentRoom = new CRoom();
    CollisionTrees_Free();
    ObjectLists_Free();
    test_objects::Reset();
    GC_Collect(-1);
}
