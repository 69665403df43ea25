// The physics world: its update (sub-steps, pause, destroyed instances, sync, contact events),
// gravity, and the world built-ins.
#include <cmath>

#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "runner/Files/Physics/PhysicsFixture.h"

namespace {

TEST_F(PhysicsTest, SubStepsFollowTheUpdateSpeed) {
    struct Case {
        int32_t updateSpeed;
        std::vector<float> steps; // time steps of one frame at 60 frames per second
    } cases[] = {
        {60, {1.0f / 60}},
        {90, {1.0f / 90, 0.5f * (1.0f / 90)}},
        {120, {1.0f / 120, 1.0f / 120}},
        {30, {0.5f * (1.0f / 30)}},
        {0, {}},
    };
    for (const Case& c : cases) {
        CInstance* ball = Place(DefineObject("o_ball"), 100, 100);
        b2Body* body = AttachBox(ball, b2_dynamicBody);
        world->updateSpeed = c.updateSpeed;
        // The same body stepped by hand.
        b2World reference(b2Vec2(0, 10));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = body->GetPosition();
        b2Body* expected = reference.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.8f, 0.8f);
        expected->CreateFixture(&box, 1);
        for (float dt : c.steps) reference.Step(dt, 10, 10);
        PhysicsWorldUpdate(world, 60, false);
        EXPECT_EQ(body->GetPosition().y, expected->GetPosition().y) << c.updateSpeed;
        EXPECT_EQ(ball->y, expected->GetPosition().y / world->scale) << c.updateSpeed;
        EXPECT_EQ(ball->physicsBody->previousY, 10.0f) << "before the steps";
        ball->instanceFlags |= INSTANCE_DESTROYED;
        PhysicsWorldUpdate(world, 60, false);
    }
    EXPECT_EQ(Kit()->GetBodyCount(), 0);
    // A frame rate of 0 does nothing (no division).
    CInstance* still = Place(DefineObject("o_still"), 5, 5);
    b2Body* body = AttachBox(still, b2_dynamicBody);
    PhysicsWorldUpdate(world, 0, false);
    EXPECT_EQ(body->GetPosition().y, 0.5f);
}

TEST_F(PhysicsTest, PauseKeepsInstancesWhereTheyAre) {
    CInstance* ball = Place(DefineObject("o_ball"), 100, 100);
    AttachBox(ball, b2_dynamicBody);
    Call("physics_pause_enable", {1});
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_EQ(ball->y, 100.0f);
    Call("physics_pause_enable", {0});
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_GT(ball->y, 100.0f);
}

// Path followers move before the pause check: a static body on a path keeps following it, its
// body placed where the instance is, while the world stands still.
TEST_F(PhysicsTest, StaticBodyFollowsItsPathWhileTheWorldIsPaused) {
    const int32_t path = Path_Add();
    CPathAsset* asset = Path_GetByIndex(path);
    ASSERT_NE(asset, nullptr);
    asset->AddPoint(10, 20, 100);
    asset->AddPoint(210, 20, 100);
    asset->SetClosed(false);
    CInstance* lift = Place(DefineObject("o_lift"), 10, 20);
    b2Body* body = AttachBox(lift, b2_staticBody);
    CInstance* ball = Place(DefineObject("o_ball"), 100, 100);
    AttachBox(ball, b2_dynamicBody);
    lift->StartPath(path, 4, 1, 0, false, 0);
    Call("physics_pause_enable", {1});
    for (int32_t frame = 0; frame < 3; ++frame) PhysicsWorldUpdate(world, 60, true);
    EXPECT_NEAR(lift->x, 22.0f, 1e-3f) << "three steps of 4 pixels along the path";
    EXPECT_NEAR(body->GetPosition().x, lift->x * world->scale, 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, lift->y * world->scale, 1e-5f);
    EXPECT_EQ(ball->y, 100.0f) << "the world itself does not step";
    Call("physics_pause_enable", {0});
    Path_FreeAll();
}

TEST_F(PhysicsTest, DestroyedInstancesLoseTheirBodyBeforeTheStep) {
    int32_t object = DefineObject("o_box");
    CInstance* gone = Place(object, 100, 100);
    CInstance* kept = Place(object, 300, 100);
    AttachBox(gone, b2_dynamicBody);
    AttachBox(kept, b2_dynamicBody);
    gone->instanceFlags |= INSTANCE_DESTROYED;
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_EQ(gone->physicsBody, nullptr);
    EXPECT_EQ(gone->y, 100.0f) << "not synced";
    EXPECT_EQ(Kit()->GetBodyCount(), 1);
    EXPECT_EQ(Kit()->GetBodyList(), kept->physicsBody->body);
}

TEST_F(PhysicsTest, SyncRotatesTheOffsetByTheBodyAngle) {
    CInstance* arm = Place(DefineObject("o_arm"), 100, 50);
    b2Body* body = AttachBox(arm, b2_staticBody);
    arm->physicsBody->offsetX = 8;
    body->SetTransform(body->GetPosition(), b2_pi / 2);
    PhysicsWorldUpdate(world, 60, false);
    EXPECT_NEAR(arm->x, 100.0f, 1e-4f);
    EXPECT_NEAR(arm->y, 58.0f, 1e-4f);
    EXPECT_NEAR(arm->image_angle, -90.0f, 1e-3f) << "minus the kit angle, in degrees";
}

TEST_F(PhysicsTest, OnlyNonZeroGravityWakesBodies) {
    CInstance* a = Place(DefineObject("o_box"), 100, 100);
    b2Body* body = AttachBox(a, b2_dynamicBody);
    body->SetAwake(false);
    Call("physics_world_gravity", {0, 0});
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(Kit()->GetGravity().y, 0.0f);
    Call("physics_world_gravity", {0.5, 0});
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(Kit()->GetGravity().x, 0.5f) << "metres per second squared, unconverted";
}

TEST_F(PhysicsTest, ContactsRaiseOneCollisionPairPerFixturePair) {
    std::vector<std::string> seen;
    float normalX = 0, normalY = 0, otherNormalY = 0;
    int32_t points = 0, manifolds = 0;
    int32_t floorObject = -1;
    int32_t floorIndex = static_cast<int32_t>(test_objects::Definitions().size()) + 1;
    int32_t ballObject = Object_Define(
        "o_ball", {{4, floorIndex, [&](CInstance* self, CInstance* other) {
                        seen.push_back("ball:" + std::to_string(other->id));
                        points = world->GetCollisionPointCount(self);
                        manifolds = world->currentContact->manifoldCount;
                        world->GetCollisionNormal(self, 0, &normalX, &normalY);
                    }}});
    floorObject = Object_Define(
        "o_floor", {{4, ballObject, [&](CInstance* self, CInstance* other) {
                         seen.push_back("floor:" + std::to_string(other->id));
                         float x = 0;
                         world->GetCollisionNormal(self, 0, &x, &otherNormalY);
                     }}});
    BuildPairs();
    ASSERT_EQ(world->AssignCollisionCategory(ballObject), 0);
    ASSERT_EQ(world->AssignCollisionCategory(floorObject), 1);
    CInstance* ball = Place(ballObject, 100, 92.5f);
    CInstance* floor = Place(floorObject, 100, 108);
    AttachBox(ball, b2_dynamicBody);
    AttachBox(floor, b2_staticBody, 64, 8);
    world->updateSpeed = 120; // two kit steps (each recording one manifold or more), one event pair
    PhysicsWorldUpdate(world, 60, false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].substr(0, 5) == "ball:" ? seen[0] : seen[1], "ball:" + std::to_string(floor->id));
    EXPECT_GE(manifolds, 2);
    EXPECT_EQ(points, 2 * manifolds) << "face contacts of two points each";
    EXPECT_NEAR(normalX, 0.0f, 1e-3f);
    EXPECT_NEAR(normalY, 1.0f, 1e-3f) << "from the ball toward the floor";
    EXPECT_NEAR(otherNormalY, -1.0f, 1e-3f);
    EXPECT_EQ(world->currentContact, nullptr);
    EXPECT_EQ(world->GetCollisionPointCount(ball), 0) << "outside an event";
    EXPECT_EQ(world->contactStack.Count(), 0);
    EXPECT_EQ(floorObject, floorIndex);
}

TEST_F(PhysicsTest, WorldBuiltIns) {
    Call("physics_world_update_speed", {90});
    Call("physics_world_update_iterations", {4});
    EXPECT_EQ(world->updateSpeed, 90);
    EXPECT_EQ(world->iterations, 4);
    GameSpeed_SetFPS(50);
    Call("physics_world_create", {0.5});
    EXPECT_EQ(g_CurrentRoom->physicsWorld, world) << "the same world stays";
    EXPECT_EQ(world->scale, 0.5f);
    EXPECT_EQ(world->updateSpeed, 50);

    g_CurrentRoom->SetPhysicsWorld(nullptr);
    const char* noWorld = "The current room does not have a physics world representation";
    EXPECT_EQ(CallError("physics_world_gravity", {0, 1}), noWorld);
    EXPECT_EQ(CallError("physics_world_update_speed", {1}), noWorld);
    EXPECT_EQ(CallError("physics_world_update_iterations", {1}), noWorld);
    EXPECT_EQ(CallError("physics_pause_enable", {1}), std::string("physics_pause_enable() ") + noWorld);
    Call("physics_world_create", {0.2});
    ASSERT_NE(g_CurrentRoom->physicsWorld, nullptr);
    EXPECT_EQ(g_CurrentRoom->physicsWorld->scale, 0.2f);
    EXPECT_EQ(g_CurrentRoom->physicsWorld->World()->GetGravity().y, 10.0f);

    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    EXPECT_EQ(CallError("physics_world_create", {1}), "No room is available to create a physics world for");
    EXPECT_EQ(CallError("physics_world_gravity", {0, 1}), "No room is available to create a physics world for");
    EXPECT_EQ(CallError("physics_debug", {1}), "<no error>") << "needs no room";
    g_CurrentRoom = room;
}

TEST_F(PhysicsTest, KitAssertionsRaiseOnlyWhileDebugIsOn) {
    EXPECT_EQ(ErrorFrom([] { Physics_KitAssert(false, L"index<m_count && index>=0"); }), "<no error>");
    Call("physics_debug", {1});
    EXPECT_EQ(ErrorFrom([] { Physics_KitAssert(false, L"index<m_count && index>=0"); }), "index<m_count && index>=0");
    EXPECT_EQ(ErrorFrom([] { Physics_KitAssert(true, L"fine"); }), "<no error>");
    Call("physics_debug", {0});
    EXPECT_EQ(ErrorFrom([] { Physics_KitAssert(false, L"x"); }), "<no error>");
}

} // namespace
