#pragma once
// Tests of the commands, shape tests and collision queries: a current room of the stand-in
// tables, objects whose events are recorded as "<type>,<number>:<id>", and sprites with a
// mask box (and optionally a mask bitmap).
#include <string>
#include <vector>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "tests/common/TestSprites.h"
#include "runner/Files/Object/TestObjects.h"
#include "runner/RuntimeFixture.h"

class CommandTest : public RuntimeTest {
protected:
    std::vector<std::string> events;

    void SetUp() override {
        RuntimeTest::SetUp();
        // The stand-in room is not a collector root.
        GCEnabled = false;
        GC_CreateGlobalObject(16);
        Reset();
        g_CurrentRoom = new CRoom();
        g_CurrentRoomIndex = 0;
    }
    void TearDown() override {
        delete g_CurrentRoom;
        g_CurrentRoom = nullptr;
        Reset();
        RuntimeTest::TearDown();
    }
    static void Reset() {
        CollisionTrees_Free();
        InstanceMap_Clear();
        g_InstanceMap.Clear();
        test_objects::Reset();
        Sprite_FreeAll();
        Room_FreeAll();
        Room_SetLastInstanceId(99999); // instance ids from 100000, above every object index
        g_PendingDestroyCount = 0;
        g_NewRoomRequest = ROOM_REQUEST_NONE;
        g_CurrentRoomIndex = -1;
        CollisionRoundedMode = false;
        g_CollisionExclusionMask = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_IN_TREE | INSTANCE_DESTROY_PENDING;
        g_RollbackGameActive = false;
        KeepAllCollisions = false;
    }
    // An object whose Create, Destroy, Clean Up and Pre-Create events are recorded.
    int32_t DefineObject(const char* name, uint32_t flags = 0, int32_t sprite = -1, int32_t parent = -1) {
        std::vector<TestHandler> handlers;
        for (int32_t type : {0, 1, 12, 14})
            handlers.push_back({type, 0, [this, type](CInstance* self, CInstance*) {
                                    events.push_back(std::to_string(type) + ",0:" + std::to_string(self->id));
                                }});
        TestObject spec = TestObject::WithFlags(name, flags, parent, sprite);
        spec.handlers = std::move(handlers);
        return Object_Define(std::move(spec));
    }
    // A sprite whose mask box is (l, t, r, b) with origin (ox, oy).
    static int32_t DefineSprite(float l, float t, float r, float b, int32_t ox = 0, int32_t oy = 0, int32_t kind = 0,
                                int32_t frames = 1) {
        TestSprite s;
        s.width = static_cast<int32_t>(r) + 1;
        s.height = static_cast<int32_t>(b) + 1;
        s.xOrigin = ox;
        s.yOrigin = oy;
        s.bboxLeft = l;
        s.bboxTop = t;
        s.bboxRight = r;
        s.bboxBottom = b;
        s.collisionKind = kind;
        s.frameCount = frames;
        return Sprite_Add(s);
    }
    // A new instance in the current room; its events are not run.
    static CInstance* Place(int32_t object, float x, float y) {
        CInstance* i = g_CurrentRoom->CreateInstance(x, y, object);
        // As if its Create event had run: Clean Up reaches only created instances.
        if (i) i->instanceFlags |= INSTANCE_CREATED;
        return i;
    }
    static void ExpectBox(CInstance* i, float l, float t, float r, float b, float tolerance = 1e-4f) {
        i->EnsureBoundingBox(false);
        EXPECT_NEAR(i->bbox_left, l, tolerance);
        EXPECT_NEAR(i->bbox_top, t, tolerance);
        EXPECT_NEAR(i->bbox_right, r, tolerance);
        EXPECT_NEAR(i->bbox_bottom, b, tolerance);
    }
};
