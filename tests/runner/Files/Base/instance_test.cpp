// Instances: creation from an object, flags, setters, activation, copying and saved state.
#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "runner/Files/Base/InstanceTestUtil.h"

TEST_F(InstanceTest, NewInstanceTakesTheObjectsFlagsAndDefaults) {
    int32_t object = DefineObject("o_wall", OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT);
    Object_FindByIndex(object)->depth = -7;
    g_PassCounter = 42;
    CInstance* i = NewInstance(100001, object, 3, 4);
    EXPECT_EQ(i->m_objectKind, OBJECT_KIND_INSTANCE);
    EXPECT_EQ(i->instanceFlags, INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_SOLID | INSTANCE_VISIBLE | INSTANCE_PERSISTENT |
                                    INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(i->IsLive());
    EXPECT_EQ(i->sprite_index, -1);
    EXPECT_EQ(i->image_index, 0.0f);
    EXPECT_EQ(i->depth, -7.0f);
    EXPECT_EQ(i->createdStep, 42);
    EXPECT_EQ(i->gravity_direction, 270.0f);
    EXPECT_EQ(i->xstart, 3.0f);
    EXPECT_EQ(i->yprevious, 4.0f);
    EXPECT_EQ(i->GetAlarm(11), -1);
    ASSERT_NE(i->m_prototype, nullptr);
    EXPECT_STREQ(i->m_prototype->m_className, "[[Instance]]");
    EXPECT_EQ(NewInstance(100002, object)->m_prototype, i->m_prototype) << "one shared prototype";
    EXPECT_EQ(Object_FindByIndex(object)->instances.count, 2u);

    CInstance* orphan = NewInstance(100003, -1);
    EXPECT_EQ(orphan->object_index, 0) << "-1 is stored as 0";
    EXPECT_EQ(orphan->objectDef, nullptr);
    EXPECT_EQ(orphan->instanceFlags, INSTANCE_DRAWN_BY_SEQUENCE);
}

TEST_F(InstanceTest, ImageSettersQueueOnlyOnChange) {
    int32_t sprite = Sprite_Define(4);
    int32_t object = DefineObject("o_enemy", OBJECT_COLLISION_EVENTS, -1, sprite);
    CInstance* i = NewInstance(100001, object);
    EXPECT_EQ(i->sprite_index, sprite);
    auto queued = [i] {
        bool linked = i->pendingBoxLink.next != &i->pendingBoxLink;
        Collision_FlushPendingUpdates();
        return linked;
    };
    queued();
    i->SetImageXScale(1);
    EXPECT_FALSE(queued()) << "same value: no update";
    i->SetImageXScale(2);
    EXPECT_TRUE(queued());
    EXPECT_FALSE(i->instanceFlags & INSTANCE_SIMPLE_DRAW);
    i->SetImageXScale(1);
    EXPECT_TRUE(i->instanceFlags & INSTANCE_SIMPLE_DRAW);
    i->SetImageXScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(i->pendingBoxLink.next != &i->pendingBoxLink) << "NaN never equals";
    i->RemoveFromCollision();

    EXPECT_EQ(ErrorFrom([&] { i->SetImageAngle(std::nanf("")); }), "Attempting to set image angle to NaN");
    ErrorSuppressed = true;
    i->SetImageAngle(std::nanf(""));
    EXPECT_TRUE(std::isnan(i->image_angle)) << "stored when errors are suppressed";
    ErrorSuppressed = false;

    int32_t small = Sprite_Define(2), big = Sprite_Define(10);
    i->image_index = 3;
    i->SetSpriteIndex(big);
    EXPECT_EQ(i->image_index, 3.0f);
    i->SetSpriteIndex(small);
    EXPECT_EQ(i->image_index, 0.0f);
    EXPECT_EQ(i->GetImageNumber(), 2.0f);
}

TEST_F(InstanceTest, AlarmsAndDrawDepth) {
    CInstance* i = NewInstance(100001, -1);
    i->SetAlarm(0, 5);
    i->SetAlarm(11, 6);
    i->SetAlarm(12, 7);
    i->SetAlarm(-1, 8);
    EXPECT_EQ(i->GetAlarm(0), 5);
    EXPECT_EQ(i->GetAlarm(11), 6);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
    i->depth = 12;
    EXPECT_EQ(i->GetDrawDepth(), 12.0f);
}

TEST_F(InstanceTest, ActivationUsesThePendingSet) {
    CInstance* i = NewInstance(100001, -1);
    i->Deactivate();
    EXPECT_TRUE(i->instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(i->IsLive());
    EXPECT_FALSE(i->IsDead());
    EXPECT_TRUE(g_ActiveListsChanged);
    ASSERT_EQ(Instance_PendingActivationSet().size(), 1u);
    g_ActiveListsChanged = false;
    i->Deactivate();
    EXPECT_FALSE(g_ActiveListsChanged) << "no change, no marker";
    i->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
    Instance_PendingActivationSet().clear();
    i->Activate();
    EXPECT_TRUE(i->IsLive());
    EXPECT_EQ(Instance_PendingActivationSet().size(), 1u);
    i->SetDeactivatedFlag(true);
    EXPECT_EQ(Instance_PendingActivationSet().size(), 1u) << "the flag setter leaves the set alone";
    delete i;
    EXPECT_TRUE(Instance_PendingActivationSet().empty()) << "a deleted instance leaves the set";
    EXPECT_EQ(Instance_FindById(100001), nullptr) << "and the id map";
}

TEST_F(InstanceTest, ChangeObjectDefersTheListMove) {
    int32_t a = DefineObject("o_a", OBJECT_VISIBLE), b = DefineObject("o_b", OBJECT_SOLID);
    CInstance* i = NewInstance(100001, a);
    i->depth = 3;
    i->ChangeObject(b);
    i->ChangeObject(b);
    EXPECT_EQ(Instance_ChangedObjectList().size(), 1u);
    EXPECT_TRUE(i->instanceFlags & INSTANCE_OBJECT_CHANGED);
    EXPECT_EQ(i->object_index, b);
    EXPECT_EQ(i->depth, 3.0f) << "depth is kept";
    EXPECT_TRUE(i->instanceFlags & INSTANCE_SOLID);
    EXPECT_FALSE(i->instanceFlags & INSTANCE_VISIBLE);
    EXPECT_EQ(Object_FindByIndex(a)->instances.count, 1u) << "still listed under the old object";
    i->MoveToObjectList();
    EXPECT_TRUE(Object_FindByIndex(a)->instances.count == 0);
    EXPECT_EQ(Object_FindByIndex(b)->instances.count, 1u);
}

TEST_F(InstanceTest, CopyTakesStateButCallersKeepTheirId) {
    int32_t object = DefineObject("o_copy", OBJECT_VISIBLE);
    CInstance* source = NewInstance(100001, object, 7, 8);
    source->SetAlarm(2, 30);
    source->SetPathSpeed(3);
    source->SetTimelineIndex(4);
    source->instanceFlags |= INSTANCE_TIMELINE_LOOP;
    source->AddNamedReal("hp", 12, MEMBER_ATTRIBUTES_DATA);
    CInstance* copy = NewInstance(100002, -1);
    copy->CopyFrom(source, true);
    copy->id = 100002;
    EXPECT_EQ(copy->x, 7.0f);
    EXPECT_EQ(copy->GetAlarm(2), 30);
    EXPECT_EQ(copy->instanceFlags, source->instanceFlags);
    ASSERT_NE(copy->pathState, nullptr);
    EXPECT_EQ(copy->pathState->speed, 3.0f);
    EXPECT_EQ(copy->pathState->timelineIndex, 4);
    EXPECT_EQ(VXObjectBase_FindNamedMember(copy, "hp")->real, 12.0);
    EXPECT_EQ(Object_FindByIndex(object)->instances.count, 2u);
}

namespace {
struct BufferFixture {
    IBuffer buffer{64, eBuffer_Grow, 1};
    int32_t ReadS32At(int32_t offset) {
        int32_t v;
        std::memcpy(&v, buffer.m_pData + offset, 4);
        return v;
    }
};
} // namespace

TEST_F(InstanceTest, SavedRecordRoundTrips) {
    int32_t object = DefineObject("o_saved", OBJECT_VISIBLE);
    CInstance* i = NewInstance(100001, object, 10, 20);
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY; // a current box
    i->SetDirection(90);
    i->SetSpeed(2);
    i->SetAlarm(3, 9);
    i->layer = 5;
    i->AddNamedReal("hp", 3.5, MEMBER_ATTRIBUTES_DATA);
    i->AddNamedString("name", "bob", MEMBER_ATTRIBUTES_DATA);
    BufferFixture b;
    i->SaveToBuffer(&b.buffer);
    EXPECT_EQ(b.ReadS32At(0), 100001);
    // 14 fixed values, 13 motion and 4 box values, 2 flags and 12 alarms come before the path flag.
    int32_t pathFlagAt = 4 * (1 + 1 + 1 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 13 + 4 + 2 + 12);
    EXPECT_EQ(b.ReadS32At(pathFlagAt), 0) << "no path state: presence 0 and nothing of the path";
    EXPECT_EQ(b.ReadS32At(pathFlagAt + 4), 5) << "layer follows";
    EXPECT_EQ(b.ReadS32At(pathFlagAt + 8), 2) << "two members";

    b.buffer.Seek(0, 0);
    CInstance* loaded = NewInstance(100050, -1);
    loaded->instanceFlags |= INSTANCE_ON_LAYER;
    ASSERT_TRUE(loaded->LoadFromBuffer(&b.buffer, true));
    EXPECT_EQ(loaded->id, 100001);
    EXPECT_EQ(loaded->object_index, object);
    EXPECT_EQ(loaded->vspeed, -2.0f);
    EXPECT_EQ(loaded->GetAlarm(3), 9);
    EXPECT_EQ(loaded->layer, 5);
    EXPECT_TRUE(loaded->instanceFlags & INSTANCE_ON_LAYER) << "the on-a-layer flag is kept";
    EXPECT_TRUE(loaded->instanceFlags & INSTANCE_VISIBLE);
    EXPECT_EQ(VXObjectBase_FindNamedMember(loaded, "hp")->real, 3.5);
    EXPECT_STREQ(RValue_StringOrEmpty(VXObjectBase_FindNamedMember(loaded, "name")), "bob");

    // With a path state the record carries it through the setters.
    i->SetPathIndex(2);
    i->SetPathOriginX(44);
    BufferFixture c;
    i->SaveToBuffer(&c.buffer);
    EXPECT_EQ(c.ReadS32At(pathFlagAt), 1);
    c.buffer.Seek(0, 0);
    CInstance* again = NewInstance(100051, -1);
    ASSERT_TRUE(again->LoadFromBuffer(&c.buffer, false));
    ASSERT_NE(again->pathState, nullptr);
    EXPECT_EQ(again->pathState->pathIndex, 2);
    EXPECT_EQ(again->pathState->originX, 44.0f);
}

TEST_F(InstanceTest, CutShortOrCorruptRecordsFailCleanly) {
    CInstance* i = NewInstance(100001, -1);
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    i->AddNamedReal("hp", 1, MEMBER_ATTRIBUTES_DATA);
    BufferFixture b;
    i->SaveToBuffer(&b.buffer);
    int32_t full = b.buffer.m_UsedSize;
    for (int32_t cut : {0, 3, 40, full - 20, full - 13}) {
        IBuffer part(cut > 0 ? cut : 1, eBuffer_Fixed, 1);
        std::memcpy(part.m_pData, b.buffer.m_pData, static_cast<size_t>(cut));
        part.m_Size = cut;
        CInstance* target = new CInstance(0, 0, 100100, -1, false);
        EXPECT_FALSE(target->LoadFromBuffer(&part, false)) << "cut at " << cut;
        delete target;
    }
    // A negative member slot is refused.
    int32_t memberAt = full - 16; // slot, then a real (u32 kind + f64)
    int32_t bad = -1;
    std::memcpy(b.buffer.m_pData + memberAt, &bad, 4);
    b.buffer.Seek(0, 0);
    CInstance* target = NewInstance(100101, -1);
    EXPECT_FALSE(target->LoadFromBuffer(&b.buffer, false));
}

TEST_F(InstanceTest, InstancesOutlivingTheirObjectsEndCleanly) {
    int32_t a = DefineObject("o_gone"), b = DefineObject("o_also_gone");
    CInstance* kept = NewInstance(100001, a);
    CInstance* changed = NewInstance(100002, a);
    changed->ChangeObject(b);
    Object_FreeAll(); // shutdown frees the objects between two collections
    EXPECT_EQ(kept->objectDef, nullptr);
    EXPECT_EQ(changed->objectDef, nullptr);
    EXPECT_EQ(changed->previousObjectDef, nullptr);
    delete kept;
    delete changed;
    Instances_DeleteAll();
    EXPECT_EQ(g_InstanceMap.count, 0);
}

TEST_F(InstanceTest, DeleteAllEmptiesTheIdMap) {
    for (int32_t id = 100000; id < 100600; id += 7) NewInstance(id, -1);
    EXPECT_GT(g_InstanceMap.count, 80);
    Instances_DeleteAll();
    EXPECT_EQ(g_InstanceMap.count, 0);
    EXPECT_EQ(Instance_FindById(100007), nullptr);
}

TEST_F(InstanceTest, FreeingAChangedInstanceLeavesBothObjectsLists) {
    int32_t a = DefineObject("o_before"), b = DefineObject("o_after");
    CInstance* i = NewInstance(100001, a);
    i->ChangeObject(b); // the old object's lists still hold it
    i->Detach();
    EXPECT_TRUE(Object_FindByIndex(a)->instancesWithDescendants.count == 0);
    EXPECT_TRUE(Object_FindByIndex(b)->instancesWithDescendants.count == 0);
    EXPECT_TRUE(Instance_ChangedObjectList().empty());
    delete i;
}

TEST_F(InstanceTest, CirclePhysicsShapesCheckTheirScale) {
    int32_t sprite = Sprite_Define(1);
    int32_t object = DefineObject("o_ball", 0, -1, sprite);
    CObjectDef* def = Object_FindByIndex(object);
    def->usesPhysics = true;
    def->shape = 0;
    def->pointCount = 2;
    def->shapePoints = new ShapePoint[2]{{0, 0}, {8, 0}};
    CRoom room;
    room.SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    CInstance* i = NewInstance(100001, object);
    i->image_xscale = 2;
    i->image_yscale = 2.00005f;
    EXPECT_EQ(ErrorFrom([&] { i->CreatePhysicsBody(&room); }), "<no error>") << "below 0.0001 apart";
    ASSERT_NE(i->physicsBody, nullptr);
    // Another room's world: the body goes with it.
    delete i->physicsBody;
    i->physicsBody = nullptr;
    i->image_yscale = 3;
    EXPECT_EQ(ErrorFrom([&] { i->CreatePhysicsBody(&room); }),
              "Image scale for physics object using circle collision should not vary across axes: o_ball\n");
    def->pointCount = 1;
    EXPECT_EQ(ErrorFrom([&] { i->CreatePhysicsBody(&room); }), "Corrupt shape data for o_ball\n");
    room.SetPhysicsWorld(nullptr);
    EXPECT_EQ(ErrorFrom([&] { i->CreatePhysicsBody(&room); }), "<no error>") << "no world: nothing is checked";
    EXPECT_EQ(i->physicsBody, nullptr);
}
