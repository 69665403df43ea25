// Joints: the creators, the registry, the value table, motors and deletion.
#include <box2d/box2d.h>

#include <cmath>

#include "Files/Physics/PhysicsJoint.h"
#include "runner/Files/Physics/PhysicsFixture.h"

namespace {

class JointTest : public PhysicsTest {
protected:
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    void SetUp() override {
        PhysicsTest::SetUp();
        a = Place(DefineObject("o_anchor"), 100, 100);
        b = Place(DefineObject("o_weight"), 164, 100);
        AttachBox(a, b2_staticBody);
        AttachBox(b, b2_dynamicBody);
    }
    double Value(double joint, int n) { return Call("physics_joint_get_value", {joint, double(n)}); }
    void SetValue(double joint, int n, double v) { Call("physics_joint_set_value", {joint, double(n), v}); }
    double Revolute(double lower, double upper, double limit) {
        return Call("physics_joint_revolute_create",
                    {double(a->id), double(b->id), 132, 100, lower, upper, limit, 0, 0, 0, 0});
    }
    double Distance() {
        return Call("physics_joint_distance_create", {double(a->id), double(b->id), 100, 100, 164, 100, 0});
    }
};

TEST_F(JointTest, RevoluteLimitsReadInDegreesAndTheAngleInRadians) {
    double j = Revolute(-45, 45, 1);
    EXPECT_GE(j, 1);
    EXPECT_NEAR(Value(j, 19), -45, 1e-4);
    EXPECT_NEAR(Value(j, 20), 45, 1e-4);
    EXPECT_EQ(Value(j, 21), 1);
    EXPECT_EQ(Value(j, 8), 0) << "right after creation";
    SetValue(j, 19, -10);
    SetValue(j, 20, 30);
    SetValue(j, 21, 0.4);
    EXPECT_NEAR(Value(j, 19), -10, 1e-4);
    EXPECT_NEAR(Value(j, 20), 30, 1e-4);
    EXPECT_EQ(Value(j, 21), 0);
    EXPECT_NEAR(Value(j, 0), 132, 1e-3);
    EXPECT_NEAR(Value(j, 3), 100, 1e-3);
    EXPECT_EQ(Value(j, 22), 0) << "a rope's value";
    EXPECT_EQ(Value(j, 99), 0);
}

TEST_F(JointTest, DistanceRestLengthReadsInPixelsAndIsSetInMetres) {
    double j = Distance();
    EXPECT_NEAR(Value(j, 15), 64, 1e-3);
    SetValue(j, 7, 5);
    EXPECT_EQ(Value(j, 7), 0) << "a distance joint has no motor";
    SetValue(j, 15, 64);
    EXPECT_NEAR(Value(j, 15), 640, 1e-2);
    auto* kit = static_cast<b2DistanceJoint*>(PhysicsJoint_Find(int32_t(j))->joint);
    EXPECT_EQ(kit->GetMinLength(), 64.0f) << "still rigid";
    EXPECT_EQ(kit->GetMaxLength(), 64.0f);
    // A frequency makes a spring free of limits; 0 makes it rigid again.
    SetValue(j, 18, 4);
    SetValue(j, 17, 0.5);
    EXPECT_EQ(Value(j, 18), 4);
    EXPECT_EQ(Value(j, 17), 0.5);
    EXPECT_GT(kit->GetStiffness(), 0);
    EXPECT_LT(kit->GetMinLength(), 1.0f);
    SetValue(j, 18, 0);
    EXPECT_EQ(kit->GetStiffness(), 0);
    EXPECT_EQ(kit->GetMinLength(), kit->GetMaxLength());
}

TEST_F(JointTest, EachKindAnswersItsOwnValues) {
    double rope = Call("physics_joint_rope_create", {double(a->id), double(b->id), 100, 100, 164, 100, 80, 0});
    EXPECT_NEAR(Value(rope, 22), 80, 1e-3);
    SetValue(rope, 22, 3);
    EXPECT_NEAR(Value(rope, 22), 30, 1e-3);
    EXPECT_EQ(Value(rope, 15), 0);

    double wheel = Call("physics_joint_wheel_create",
                        {double(a->id), double(b->id), 164, 100, 0, 1, 1, 20, 3, 2.5, 0.3, 0});
    EXPECT_EQ(Value(wheel, 7), 3);
    EXPECT_EQ(Value(wheel, 10), 20);
    EXPECT_FLOAT_EQ(Value(wheel, 18), 2.5);
    EXPECT_FLOAT_EQ(Value(wheel, 17), 0.3);
    SetValue(wheel, 7, -2);
    SetValue(wheel, 10, 7);
    EXPECT_EQ(Value(wheel, 7), -2);
    EXPECT_EQ(Value(wheel, 10), 7);

    double weld = Call("physics_joint_weld_create", {double(a->id), double(b->id), 132, 100, 90, 0, 0, 0});
    EXPECT_NEAR(Value(weld, 8), -M_PI / 2, 1e-6) << "the reference angle is negated";

    double prismatic = Call("physics_joint_prismatic_create",
                            {double(a->id), double(b->id), 164, 100, 1, 0, -10, 10, 1, 50, 2, 1, 0});
    EXPECT_EQ(Value(prismatic, 14), 50);
    EXPECT_EQ(Value(prismatic, 7), 2);
    EXPECT_NEAR(Value(prismatic, 11), 0, 1e-4);

    double pulley = Call("physics_joint_pulley_create",
                         {double(a->id), double(b->id), 100, 50, 164, 30, 0, 0, 0, 0, 1, 0});
    EXPECT_NEAR(Value(pulley, 15), 50, 1e-3);
    EXPECT_NEAR(Value(pulley, 16), 70, 1e-3);
}

TEST_F(JointTest, WhatTheKitWouldAbortOnIsRefusedThroughTheAssertionHook) {
    double friction = Call("physics_joint_friction_create", {double(a->id), double(b->id), 132, 100, 5, 6, 0});
    EXPECT_EQ(Value(friction, 24), 5);
    EXPECT_EQ(Value(friction, 23), 6);
    SetValue(friction, 24, 8);
    EXPECT_EQ(Value(friction, 24), 8);
    double revolute = Revolute(-10, 10, 1);
    double ia = a->id, ib = b->id;
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* kitText;
    } cases[] = {
        {"physics_joint_set_value", {friction, 23, -1}, "b2IsValid(force) && force >= 0.0f"},
        {"physics_joint_set_value", {friction, 24, NAN}, "b2IsValid(force) && force >= 0.0f"},
        {"physics_joint_set_value", {friction, 24, INFINITY}, "b2IsValid(force) && force >= 0.0f"},
        {"physics_joint_set_value", {revolute, 19, 20}, "lower <= upper"},
        {"physics_joint_set_value", {revolute, 20, -20}, "lower <= upper"},
        {"physics_joint_distance_create", {ib, ib, 0, 0, 10, 0, 0}, "def->bodyA != def->bodyB"},
        {"physics_joint_prismatic_create", {ia, ib, 0, 0, 1, 0, 10, -10, 1, 0, 0, 0, 0},
         "m_lowerTranslation <= m_upperTranslation"},
        {"physics_joint_pulley_create", {ia, ib, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0}, "ratio > b2_epsilon"},
    };
    // Quiet without physics_debug, an error with the kit's text with it; nothing changes either way.
    int32_t joints = Kit()->GetJointCount();
    for (bool debug : {false, true}) {
        Call("physics_debug", {double(debug)});
        for (const Case& c : cases) {
            auto call = [&] {
                std::vector<RValue> args(c.args.size());
                for (size_t k = 0; k < args.size(); ++k) args[k].flags = 0, RValue_InitReal(&args[k], c.args[k]);
                int32_t id = -1;
                Function_Find(c.name, &id);
                RValue result;
                result.flags = 0;
                RValue_InitUndefined(&result);
                g_BuiltinFunctions[id].implementation(result, nullptr, nullptr, int(args.size()), args.data());
                if (RValue_Kind(&result) == VALUE_REAL && std::string(c.name) != "physics_joint_set_value") {
                    EXPECT_EQ(result.real, -1) << c.name;
                }
            };
            EXPECT_EQ(ErrorFrom(call), debug ? c.kitText : "<no error>") << c.kitText;
        }
    }
    EXPECT_EQ(Kit()->GetJointCount(), joints);
    EXPECT_EQ(Value(friction, 23), 6);
    EXPECT_EQ(Value(friction, 24), 8);
    EXPECT_NEAR(Value(revolute, 19), -10, 1e-4);
    EXPECT_NEAR(Value(revolute, 20), 10, 1e-4);
}

TEST_F(JointTest, GearsJoinRevoluteOrPrismaticJointsOnly) {
    double d1 = Distance(), d2 = Distance();
    int32_t joints = Kit()->GetJointCount();
    EXPECT_EQ(Call("physics_joint_gear_create", {double(a->id), double(b->id), d1, d2, 1}), -1);
    EXPECT_EQ(Kit()->GetJointCount(), joints);
    EXPECT_EQ(CallError("physics_joint_gear_create", {double(a->id), double(b->id), d1, 9999, 1}),
              "A joint does not exist");
    CInstance* wheel = Place(DefineObject("o_wheel"), 200, 100);
    AttachBox(wheel, b2_dynamicBody);
    double r1 = Revolute(0, 0, 0);
    double r2 = Call("physics_joint_revolute_create",
                     {double(a->id), double(wheel->id), 200, 100, 0, 0, 0, 0, 0, 0, 0});
    double gear = Call("physics_joint_gear_create", {double(b->id), double(wheel->id), r1, r2, 2});
    EXPECT_GT(gear, r2);
    EXPECT_EQ(Kit()->GetJointCount(), joints + 3);
    // Deleting a geared joint leaves the gear as the kit has it, and steps go on.
    Call("physics_joint_delete", {r1});
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_NE(PhysicsJoint_Find(int32_t(gear)), nullptr);
}

TEST_F(JointTest, CreatorsReportMissingInstancesAndBodies) {
    int32_t empty = DefineObject("o_empty");
    CInstance* plain = Place(DefineObject("o_plain"), 0, 0);
    struct Case {
        std::vector<double> instances;
        const char* error;
    } cases[] = {
        {{double(empty), double(b->id)}, "Unable to find instance: %d"},
        {{double(a->id), 123456}, "Unable to find instance: 123456"},
        {{double(plain->id), double(b->id)},
         "physics_joint_distance_create: An instance does not have an associated physics representation"},
    };
    for (const Case& c : cases) {
        std::string expected = c.error;
        if (expected.find("%d") != std::string::npos) expected = "Unable to find instance: " + std::to_string(empty);
        EXPECT_EQ(ErrorFrom([&] {
                      Call("physics_joint_distance_create", {c.instances[0], c.instances[1], 0, 0, 1, 1, 0});
                  }),
                  expected);
    }
    // -1 is self.
    EXPECT_GE(Call("physics_joint_distance_create", {-1, double(b->id), 100, 100, 100, 100, 0}, a), 1);
    EXPECT_EQ(CallError("physics_joint_get_value", {4242, 0}), "A joint does not exist");
    EXPECT_EQ(CallError("physics_joint_enable_motor", {4242, 1}), "A joint does not exist");
}

TEST_F(JointTest, MotorsSwitchOnlyOnJointsThatHaveThem) {
    double r = Revolute(0, 0, 0);
    Call("physics_joint_enable_motor", {r, 1});
    EXPECT_TRUE(static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(int32_t(r))->joint)->IsMotorEnabled());
    double d = Distance();
    Call("physics_joint_enable_motor", {d, 1}); // nothing to switch
    SetValue(r, 10, 100);
    SetValue(r, 7, 3);
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_NE(Value(r, 9), 0) << "the motor works against the distance joint";
}

TEST_F(JointTest, JointsGoWithTheirBodiesAndTheirWorld) {
    double j = Revolute(0, 0, 0);
    CInstance* c = Place(DefineObject("o_third"), 300, 100);
    AttachBox(c, b2_dynamicBody);
    double tied = Call("physics_joint_distance_create", {double(c->id), -1, 300, 100, 164, 100, 0}, b);
    b->instanceFlags |= INSTANCE_DESTROYED;
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_EQ(CallError("physics_joint_get_value", {j, 0}), "A joint does not exist");
    EXPECT_EQ(PhysicsJoint_Find(int32_t(tied)), nullptr);
    EXPECT_EQ(Kit()->GetJointCount(), 0);

    // A world that is not the current room's still takes its joints' ids with it.
    auto* other = new CPhysicsWorld(0.1f, 60);
    b2BodyDef def;
    b2Body* x = other->World()->CreateBody(&def);
    b2Body* y = other->World()->CreateBody(&def);
    int32_t id = other->CreateDistanceJoint(x, y, 0, 0, 1, 0, false);
    delete other;
    EXPECT_EQ(PhysicsJoint_Find(id), nullptr);
    EXPECT_EQ(CallError("physics_joint_delete", {double(id)}), "<no error>") << "an unknown id does nothing";
}

TEST_F(JointTest, JointBuiltInsWithoutAWorld) {
    double j = Distance();
    g_CurrentRoom->SetPhysicsWorld(nullptr);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(j)), nullptr);
    EXPECT_EQ(a->physicsBody, nullptr) << "freed with the world";
    EXPECT_EQ(CallError("physics_joint_revolute_create", {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, a),
              "The current room does not have a physics world representation");
    EXPECT_EQ(CallError("physics_joint_delete", {1}), "The current room does not have a physics world representation");
}

} // namespace
