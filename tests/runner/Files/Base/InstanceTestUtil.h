#pragma once
// Fixture for tests of real instances: objects, sprites and paths of the stand-in tables,
// instances registered in the instance-id map, all forgotten after each test.
#include <cmath>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "tests/common/TestSprites.h"
#include "Files/Path/Path_Main.h"
#include "runner/Files/Path/TestPaths.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "runner/Files/Object/TestObjects.h"
#include "runner/RuntimeFixture.h"

class InstanceTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        KeepAllCollisions = false;
        g_ActiveListsChanged = g_ActivationChanged = false;
        g_PassCounter = 0;
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        g_InstanceMap.Clear();
        test_objects::Reset();
        Sprite_FreeAll();
        Path_FreeAll();
        g_CurrentRoom = nullptr;
    }
    // An object with the given stand-in fields.
    static int32_t DefineObject(const char* name, uint32_t flags = 0, int32_t parent = -1, int32_t sprite = -1) {
        TestObject spec = TestObject::WithFlags(name, flags, parent, sprite);
        return Object_Define(std::move(spec));
    }
    // A new instance in its object's lists and the instance-id map.
    static CInstance* NewInstance(int32_t id, int32_t objectIndex, float x = 0, float y = 0) {
        auto* instance = new CInstance(x, y, id, objectIndex, true);
        g_InstanceMap.Add(instance);
        return instance;
    }
};
