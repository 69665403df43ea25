#pragma once
// Tests of the physics world: a current room of the stand-in tables with a world of 0.1 metres
// per pixel stepping at 60 per second, the physics built-ins registered, and a caller of them.
#include <box2d/box2d.h>

#include <initializer_list>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "runner/Files/Run/CommandFixture.h"

class PhysicsTest : public CommandTest {
protected:
    CPhysicsWorld* world = nullptr;

    void SetUp() override {
        CommandTest::SetUp();
        InitFunctions_Physics();
        g_CurrentRoom->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
        world = g_CurrentRoom->physicsWorld;
    }
    void TearDown() override {
        Physics_SetKitAssertions(false);
        CPhysicsFixture_ClearTable();
        ObjectLists_Free();
        CommandTest::TearDown();
    }
    b2World* Kit() const { return world->World(); }
    // The object-pair list from the objects defined so far, as game start builds it.
    static void BuildPairs() {
        ObjectLists_Free();
        ObjectLists_Build();
    }

    // A body for the instance: a box of half size (hw, hh) pixels, dynamic with density 1 or static.
    b2Body* AttachBox(CInstance* instance, b2BodyType type, float hw = 8, float hh = 8) {
        CPhysicsFixture* def = CPhysicsFixture_Create();
        def->SetBoxShape(hw * world->scale, hh * world->scale);
        def->density = type == b2_dynamicBody ? 1.0f : 0.0f;
        world->CreateBody(def, instance, 0, 0, false);
        CPhysicsFixture_Delete(def->id);
        return instance->physicsBody->body;
    }

    // Calls the built-in by name with real arguments, as self; the result is released.
    double Call(const char* name, std::initializer_list<double> values, CInstance* self = nullptr) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        if (id < 0) return -12345;
        std::vector<RValue> args(values.size());
        size_t k = 0;
        for (double v : values) {
            args[k].flags = 0;
            RValue_InitReal(&args[k++], v);
        }
        RValue result;
        result.flags = 0;
        RValue_InitUndefined(&result);
        g_BuiltinFunctions[id].implementation(result, self, self, static_cast<int>(args.size()), args.data());
        double out = RValue_Kind(&result) == VALUE_REAL ? result.real : -12345;
        RValue_Release(&result);
        return out;
    }
    std::string CallError(const char* name, std::initializer_list<double> values, CInstance* self = nullptr) {
        return ErrorFrom([&] { Call(name, values, self); });
    }
};
