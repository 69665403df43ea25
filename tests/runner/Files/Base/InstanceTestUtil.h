#pragma once
// Fixture for tests of real instances: objects, sprites and paths of the stand-in tables,
// instances registered in the instance-id map, all forgotten after each test.
#include <cmath>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "runner/RuntimeFixture.h"

class InstanceTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        KeepAllCollisions = false;
        g_CollisionUpdateCount = 0;
        g_ActiveListsChanged = g_ActivationChanged = false;
        g_StepCounter = 0;
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        g_InstanceMap.Clear();
        Object_FreeAll();
        Sprite_FreeAll();
        Path_FreeAll();
        g_CurrentRoom = nullptr;
    }
    // An object with the given stand-in fields.
    static int32_t DefineObject(const char* name, uint32_t flags = 0, int32_t parent = -1, int32_t sprite = -1) {
        int32_t index = Object_Define(name, {});
        CObjectDef* object = Object_FindByIndex(index);
        object->flags = flags;
        object->parent = parent;
        object->spriteIndex = sprite;
        return index;
    }
    // A new instance in its object's lists and the instance-id map.
    static CInstance* NewInstance(int32_t id, int32_t objectIndex, float x = 0, float y = 0) {
        auto* instance = new CInstance(x, y, id, objectIndex, true);
        g_InstanceMap.Add(instance);
        return instance;
    }
};
