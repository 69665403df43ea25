// The room object on the room table: run-time room editing, building live rooms, the instance
// lists (removal of the dead, activation changes) and teardown with its Clean Up events.
#include "Files/Run/Run_Command.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class RoomCoreTest : public RunTest {
protected:
    int32_t obj = -1;
    void SetUp() override {
        RunTest::SetUp();
        obj = Object_Define("obj_watch", {{14, 0, {}}, {0, 0, {}}, {12, 0, {}}});
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }
    static std::vector<int32_t> Ids(const RoomInstanceList& list) {
        std::vector<int32_t> ids;
        for (const CInstance* i : list) ids.push_back(i->id);
        return ids;
    }
};

TEST_F(RoomCoreTest, RoomEditingAddsDuplicatesAndAssignsRooms) {
    DefineRooms({{{100000, obj, 10, 20}, {100001, obj}}, {}});
    g_LastInstanceId = 100001;
    EXPECT_EQ(Room_Add(), 2);
    EXPECT_EQ(Room_Add(), 3);
    EXPECT_STREQ(Room_GetName(3), "__newroom3");
    EXPECT_EQ(Room_Next(3), -1) << "added rooms are outside the room order";

    // room_instance_add on the first room before its first build joins its creation order.
    CRoom* first = Room_GetByIndex(0);
    EXPECT_EQ(first->AddInstanceRecord(5.9f, -2.5f, obj), 100002);
    ASSERT_EQ(first->instanceRecords->size(), 3u);
    const RoomInstanceRecord& added = first->instanceRecords->back();
    EXPECT_EQ(added.x, 5);
    EXPECT_EQ(added.y, -2);
    EXPECT_EQ(added.colour, 0xFFFFFFFFu);
    EXPECT_EQ((*first->instanceRecords)[0].x, 10) << "earlier records unchanged";
    EXPECT_EQ(first->creationOrder.back(), 100002);

    int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 4);
    EXPECT_EQ(Room_Duplicate(9), -1);
    CRoom* dup = Room_GetByIndex(copy);
    EXPECT_NE(dup->instanceRecords, first->instanceRecords) << "a private copy of the records";
    EXPECT_EQ(dup->instanceRecords->size(), 3u);
    EXPECT_FALSE(Room_IsFirstRoom(dup));
    EXPECT_TRUE(dup->active.empty());
    first->ClearInstanceRecords();
    EXPECT_EQ(dup->instanceRecords->size(), 3u);

    EXPECT_FALSE(Room_Assign(1, 9));
    EXPECT_FALSE(Room_Assign(7, 0));
    EXPECT_TRUE(Room_Assign(1, copy));
    EXPECT_STREQ(Room_GetName(1), "rm_1") << "the index keeps its name";
    EXPECT_EQ(Room_GetByIndex(1)->active.count, 3) << "room_assign makes the source's placed instances";
    EXPECT_NE(InstanceMap_Find(100002), nullptr);
}

TEST_F(RoomCoreTest, EnteringARoomSkipsRecordsOfCarriedInstances) {
    int32_t keeper = Object_Define("obj_keeper", {{0, 0, {}}}, true);
    DefineRooms({{{7, keeper}}, {{5, obj}, {7, keeper}}});
    g_Running = true;
    Run_GameInit(false);
    CInstance* carried = InstanceMap_Find(7);
    ASSERT_NE(carried, nullptr);
    g_NewRoomRequest = 1;
    trace.clear();
    Run_HandleRoomRequest();
    EXPECT_EQ(InstanceMap_Find(7), carried) << "the carried instance stands for its record";
    EXPECT_EQ(Count("event 0 0 5"), 1);
    EXPECT_EQ(Count("event 0 0 7"), 0);
    EXPECT_EQ(g_CurrentRoom->active.count, 2);
}

TEST_F(RoomCoreTest, PersistentRoomIsKeptWithItsStateAndNotBuiltAgain) {
    DefineRooms({{{100000, obj}}, {{100010, obj}}});
    Room_GetByIndex(0)->persistent = true;
    g_Running = true;
    Run_GameInit(false);
    CRoom* kept = g_CurrentRoom;
    InstanceMap_Find(100000)->x = 42;
    g_NewRoomRequest = 1;
    Run_HandleRoomRequest();
    EXPECT_EQ(InstanceMap_Find(100000), nullptr) << "out of the id map while away";
    trace.clear();
    g_NewRoomRequest = 0;
    Run_HandleRoomRequest();
    EXPECT_EQ(g_CurrentRoom, kept);
    EXPECT_FALSE(Traced("Room_Build"));
    EXPECT_EQ(Count("event 0 0 100000"), 0) << "no second creation";
    ASSERT_NE(InstanceMap_Find(100000), nullptr);
    EXPECT_EQ(InstanceMap_Find(100000)->x, 42.0f);
}

TEST_F(RoomCoreTest, DeadInstancesLeaveTheListsInOrderAndTheTreesKeepTheSurvivors) {
    for (int dead : {250, 251, 300}) {
        SCOPED_TRACE(dead);
        CRoom room;
        g_CurrentRoom = &room;
        std::vector<CInstance*> made;
        for (int k = 0; k < 400; ++k) made.push_back(room.CreateInstance(static_cast<float>(k), 0, obj));
        Collision_ResetTrees(true);
        for (int k = 0; k < dead; ++k) Command_DestroyInstance(made[static_cast<size_t>(k * 400 / dead)], false);
        EXPECT_EQ(g_PendingDestroyCount, dead);
        room.RemoveDeadInstances(false);
        EXPECT_EQ(g_PendingDestroyCount, 0);
        std::vector<int32_t> survivors = Ids(room.active);
        ASSERT_EQ(room.active.count, 400 - dead);
        ASSERT_EQ(survivors.size(), static_cast<size_t>(400 - dead)) << "the links agree with the count";
        EXPECT_TRUE(std::is_sorted(survivors.begin(), survivors.end()));
        CInstance* survivor = room.active.first;
        EXPECT_EQ(InstanceMap_Find(survivor->id), survivor);
        EXPECT_EQ(Command_CollisionPoint(nullptr, survivor->x, 0, obj, false, false, nullptr), nullptr)
            << "no mask: nothing to hit, but the query walks the rebuilt trees safely";
        g_CurrentRoom = nullptr;
    }
}

TEST_F(RoomCoreTest, ActivationChangesKeepOrderAndUndoneChangesKeepTheirPlace) {
    CRoom room;
    g_CurrentRoom = &room;
    CInstance* a = room.CreateInstance(0, 0, obj);
    CInstance* b = room.CreateInstance(0, 0, obj);
    CInstance* c = room.CreateInstance(0, 0, obj);
    for (CInstance* i : {a, b}) {
        i->instanceFlags |= INSTANCE_DEACTIVATED;
        Run_QueueActivationChange(i);
    }
    c->instanceFlags |= INSTANCE_DEACTIVATED;
    Run_QueueActivationChange(c);
    c->instanceFlags &= ~INSTANCE_DEACTIVATED;
    UpdateActiveLists();
    EXPECT_EQ(Ids(room.deactivated), (std::vector<int32_t>{a->id, b->id}));
    EXPECT_EQ(Ids(room.active), (std::vector<int32_t>{c->id}));
    EXPECT_TRUE(a->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
    b->instanceFlags &= ~INSTANCE_DEACTIVATED;
    Run_QueueActivationChange(b);
    UpdateActiveLists();
    EXPECT_EQ(Ids(room.active), (std::vector<int32_t>{c->id, b->id}));
    EXPECT_FALSE(b->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
    g_CurrentRoom = nullptr;
}

TEST_F(RoomCoreTest, DeletingARoomCleansUpOnlyWhatDoesNotOutliveIt) {
    CRoom* room = new CRoom();
    g_CurrentRoom = room;
    CInstance* plain = room->CreateInstance(0, 0, obj);
    CInstance* persistent = room->CreateInstance(0, 0, obj);
    persistent->instanceFlags |= INSTANCE_PERSISTENT;
    CInstance* ui = room->CreateInstance(0, 0, obj);
    ui->instanceFlags |= INSTANCE_UI_SPACE;
    CInstance* dead = room->CreateInstance(0, 0, obj);
    dead->instanceFlags |= INSTANCE_DESTROYED;
    for (CInstance* i : {plain, persistent, ui, dead}) i->instanceFlags |= INSTANCE_CREATED; // Clean Up needs it
    std::vector<std::string> ids = {std::to_string(plain->id), std::to_string(persistent->id), std::to_string(ui->id),
                                    std::to_string(dead->id)};
    room->RunGameEndCleanUp();
    EXPECT_EQ(Count("event 12 0 " + ids[1]), 1) << "game end: the persistent instance";
    trace.clear();
    delete room;
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_EQ(Count("event 12 0 " + ids[0]), 1);
    for (size_t k = 1; k < ids.size(); ++k) EXPECT_EQ(Count("event 12 0 " + ids[k]), 0) << ids[k];
    EXPECT_EQ(InstanceMap_Find(std::stoi(ids[0])), nullptr);
}

TEST_F(RoomCoreTest, InstanceListsLinkThroughTheInstancesAndSurviveUnlinkingDuringAWalk) {
    CInstance a(100001), b(100002), c(100003), d(100004);
    RoomInstanceList active, deactivated;
    for (CInstance* i : {&a, &b, &c}) active.Append(i);
    deactivated.Append(&d);
    std::vector<int32_t> walked;
    for (CInstance* i : active) {
        walked.push_back(i->id);
        if (i == &a) active.Unlink(&a); // the walk already holds the next one
    }
    EXPECT_EQ(walked, (std::vector<int32_t>{100001, 100002, 100003}));
    EXPECT_EQ(Ids(active), (std::vector<int32_t>{100002, 100003}));
    EXPECT_TRUE(a.roomNext == nullptr && a.roomPrev == nullptr) << "out of every list";
    EXPECT_FALSE(active.Remove(&d)) << "held by the other list";
    EXPECT_FALSE(active.Remove(&a)) << "held by none";
    EXPECT_TRUE(deactivated.Contains(&d));
    EXPECT_EQ(active.count, 2);
    EXPECT_TRUE(active.Remove(&c));
    EXPECT_EQ(active.last, &b);
    EXPECT_EQ(active.At(0), &b);
    EXPECT_EQ(active.At(1), nullptr);
    active.Clear();
    deactivated.Clear();
    EXPECT_TRUE(active.empty() && b.roomNext == nullptr && b.roomPrev == nullptr);
}

TEST_F(RoomCoreTest, CreatingOnNoLayerUsesNoId) {
    CRoom room;
    g_CurrentRoom = &room;
    int32_t before = g_LastInstanceId;
    EXPECT_EQ(room.CreateInstanceOnLayer(0, 0, nullptr, obj), nullptr);
    EXPECT_EQ(g_LastInstanceId, before);
    EXPECT_EQ(room.CreateInstanceAtDepth(0, 0, -5, obj)->id, before + 1);
    g_CurrentRoom = nullptr;
}

TEST_F(RoomCoreTest, EffectAndSequenceIdListsIgnoreRepeatsAndMisses) {
    CRoom room;
    room.AddEffectLayer(3);
    room.AddEffectLayer(3);
    room.AddEffectLayer(4);
    room.RemoveEffectLayer(9);
    EXPECT_EQ(room.effectLayerIds, (std::vector<int32_t>{3, 4}));
    room.AddSequenceElement(1);
    room.AddSequenceElement(2);
    room.AddSequenceElement(5);
    room.RemoveSequenceElement(1);
    EXPECT_EQ(room.sequenceElementIds, (std::vector<int32_t>{5, 2})) << "the last entry takes the removed one's place";
}

} // namespace
