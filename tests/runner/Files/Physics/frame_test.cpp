// Through the frame: a data file's room with a physics world gives its objects' instances bodies
// from their physics settings; the frame moves them from their bodies and raises their Collision
// events from the world's contacts.
#include <box2d/b2_body.h>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "datafile/RoomWriter.h"
#include "datafile/SpriteWriter.h"
#include "runner/Files/Runner/LoadFixture.h"

namespace {

std::vector<std::string> g_Collisions;

void BallHitsFloor(CInstance* self, CInstance* other) {
    g_Collisions.push_back("ball:" + std::to_string(self->id) + ">" + std::to_string(other->id));
}
void FloorHitBy(CInstance* self, CInstance* other) {
    g_Collisions.push_back("floor:" + std::to_string(self->id) + ">" + std::to_string(other->id));
}

CompiledFunctionEntry g_Code[] = {{"kwl_Object_obj_ball_Collision_obj_floor", {BallHitsFloor}, nullptr},
                                  {"kwl_Object_obj_floor_Collision_obj_ball", {FloorHitBy}, nullptr}};

class PhysicsFrameTest : public LoadTest {
protected:
    void TearDown() override {
        g_Running = false;
        LoadTest::TearDown();
    }
};

TEST_F(PhysicsFrameTest, BodiesMoveInstancesAndContactsRaiseCollisionEvents) {
    Code_RegisterCompiledFunctions(g_Code, 2);
    g_Collisions.clear();
    datafile::Writer w;
    w.header.roomOrder = {0};
    w.header.lastInstanceId = 100002;
    // A sprite with a box mask: the ordinary collision pass would see the two overlap.
    datafile::SpriteEntry block;
    block.name = "spr_block";
    block.width = block.height = 16;
    block.bboxRight = block.bboxBottom = 15;
    block.xOrigin = block.yOrigin = 8;
    datafile::Writer::PageItemEntry item;
    item.sourceWidth = item.sourceHeight = 16;
    item.targetWidth = item.targetHeight = 16;
    item.boundingWidth = item.boundingHeight = 16;
    item.label = w.NewLabel();
    block.frames = {item.label};
    datafile::WriteSprites(w, {block});
    w.PageItems({item});
    datafile::Writer::ObjectEntry ball, floor;
    ball.name = "obj_ball";
    ball.sprite = 0;
    ball.usesPhysics = true;
    ball.shape = 1;
    ball.density = 1;
    ball.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    ball.events = {{4, 1, 0, true}};
    floor = ball;
    floor.name = "obj_floor";
    floor.density = 0;
    floor.points = {{-100, -8}, {100, -8}, {100, 8}, {-100, 8}};
    floor.events = {{4, 0, 1, true}};
    w.Objects({ball, floor});
    datafile::RoomEntry room;
    room.name = "rm_world";
    room.physicsWorld = true;
    room.gravityY = 10;
    room.pixToMeters = 0.1f;
    datafile::RoomInstance a, b;
    a.object = 0, a.id = 100001, a.x = 100, a.y = 100;
    b.object = 1, b.id = 100002, b.x = 100, b.y = 200;
    room.instances = {a, b};
    room.creationOrder = {100001, 100002};
    datafile::RoomLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.kind = datafile::LayerKind::Instances;
    layer.instances = {100001, 100002};
    room.layers = {layer};
    datafile::WriteRooms(w, {room});
    Use(w);
    ASSERT_EQ(PreScan(), "<no error>");
    ASSERT_TRUE(Load());
    // Game start builds the object pairs that decide the collision categories, then the room.
    g_Running = true;
    ASSERT_TRUE(Run_GameInit(false));
    ASSERT_NE(g_CurrentRoom, nullptr);
    ASSERT_NE(g_CurrentRoom->physicsWorld, nullptr);
    CInstance* dropped = Instance_FindById(100001);
    CInstance* ground = Instance_FindById(100002);
    ASSERT_TRUE(dropped && ground);
    ASSERT_TRUE(dropped->physicsBody && ground->physicsBody);
    EXPECT_EQ(dropped->physicsBody->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(ground->physicsBody->body->GetType(), b2_staticBody);

    float lastY = dropped->y;
    Run_Update();
    EXPECT_GT(dropped->y, lastY) << "moved from its body";
    EXPECT_TRUE(g_Collisions.empty());
    for (int frame = 0; frame < 120 && g_Collisions.empty(); ++frame) Run_Update();
    ASSERT_EQ(g_Collisions.size(), 2u) << "one event pair for the one touching fixture pair";
    EXPECT_EQ(g_Collisions[0], "ball:100001>100002");
    EXPECT_EQ(g_Collisions[1], "floor:100002>100001");
    for (int frame = 0; frame < 60; ++frame) Run_Update();
    EXPECT_NEAR(dropped->y, 184, 0.5) << "resting on the floor";
    EXPECT_EQ(ground->y, 200);
}

} // namespace
