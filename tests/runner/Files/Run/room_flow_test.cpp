// Room requests, restart and game end, seen through the events the instances receive.
#include "Files/Base/GC_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "runner/Files/Base/GCTestUtil.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class RoomFlowTest : public RunTest {
protected:
    int32_t obj = -1;
    void SetUp() override {
        RunTest::SetUp();
        // Creation, room start and end, game start and end are all watched.
        obj = Object_Define("obj_watch", {{14, 0, {}}, {0, 0, {}}, {7, 4, {}}, {7, 5, {}}, {7, 2, {}}, {7, 3, {}}});
    }
    void TearDown() override {
        Code_ClearCompiledGame(); // a test may register its own compiled code
        RunTest::TearDown();
    }
    void StartGame(const std::vector<std::vector<PlacedInstance>>& rooms) {
        DefineRooms(rooms);
        g_Running = true;
        Run_GameInit(false);
    }
};

} // namespace

TEST_F(RoomFlowTest, FirstRoomStartsWithCreationThenGameStartThenRoomStart) {
    StartGame({{{100000, obj}, {100001, obj}}});
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    std::vector<std::string> events;
    for (const std::string& t : trace)
        if (t.rfind("event", 0) == 0) events.push_back(t);
    EXPECT_EQ(events, (std::vector<std::string>{"event 14 0 100000", "event 0 0 100000", "event 14 0 100001",
                                                "event 0 0 100001", "event 7 2 100000", "event 7 2 100001",
                                                "event 7 4 100000", "event 7 4 100001"}));
    EXPECT_TRUE(g_RoomStarted);
}

TEST_F(RoomFlowTest, RoomRequestTable) {
    struct Case {
        int32_t request;
        bool ends;
        int32_t roomAfter;
        bool running;
        int32_t exitCode;
    };
    const Case cases[] = {
        {ROOM_REQUEST_NONE, false, 0, true, 0},   {1, false, 1, true, 0},
        {ROOM_REQUEST_END, true, 0, false, 0},    {ROOM_REQUEST_ERROR_END, true, 0, false, 1},
        {ROOM_REQUEST_RESTART, false, 0, true, 0}, {ROOM_REQUEST_LOAD, false, 0, true, 0},
    };
    for (const Case& c : cases) {
        ResetWorld();
        obj = Object_Define("obj_watch", {{7, 4, {}}, {7, 5, {}}, {7, 2, {}}, {7, 3, {}}});
        StartGame({{{100000, obj}}, {{100010, obj}}});
        trace.clear();
        g_NewRoomRequest = c.request;
        EXPECT_EQ(Run_HandleRoomRequest(), c.ends) << c.request;
        EXPECT_EQ(g_CurrentRoomIndex, c.roomAfter) << c.request;
        EXPECT_EQ(g_Running, c.running) << c.request;
        EXPECT_EQ(g_ExitCode, c.exitCode) << c.request << ": an end after an error is a failure";
        if (!c.ends) {
            EXPECT_EQ(g_NewRoomRequest, ROOM_REQUEST_NONE) << c.request << " leaves no request behind";
        }
    }
}

TEST_F(RoomFlowTest, RoomSwitchEndsTheOldRoomBeforeStartingTheNew) {
    StartGame({{{100000, obj}}, {{100010, obj}}});
    trace.clear();
    g_NewRoomRequest = 1;
    Run_HandleRoomRequest();
    size_t end = IndexOf("event 7 5 100000"), start = IndexOf("event 7 4 100010");
    ASSERT_LT(end, trace.size());
    ASSERT_LT(start, trace.size());
    EXPECT_LT(end, start);
    EXPECT_FALSE(Traced("event 7 2")) << "Game Start runs only in the first room";
    EXPECT_EQ(InstanceMap_Find(100000), nullptr) << "the old room's instances are gone";
}

TEST_F(RoomFlowTest, RestartEndsTheGameAndStartsTheFirstRoomAgain) {
    StartGame({{{100000, obj}}, {{100010, obj}}});
    g_NewRoomRequest = 1;
    Run_HandleRoomRequest();
    trace.clear();
    g_NewRoomRequest = ROOM_REQUEST_RESTART;
    EXPECT_FALSE(Run_HandleRoomRequest());
    EXPECT_LT(IndexOf("event 7 3 100010"), IndexOf("Run_StartRoom 0")) << "Game End in the old room first";
    EXPECT_TRUE(Traced("event 7 2 100000")) << "Game Start runs again";
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_TRUE(g_Running);
}

TEST_F(RoomFlowTest, GameEndBeforeTheFirstRoom) {
    DefineRooms({{{100000, obj}}});
    g_Running = true;
    g_NewRoomRequest = ROOM_REQUEST_END;
    Run_GameInit(false);
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_FALSE(Traced("event"));
    EXPECT_EQ(g_ExitCode, 0);
}

TEST_F(RoomFlowTest, NoReachableFirstRoomEndsTheGame) {
    g_RoomOrder = {3}; // the header names a room the game does not have
    Run_Start();
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_ExitCode, 1) << "a game that cannot start fails";
}

TEST_F(RoomFlowTest, RoomGotoDuringTheFirstRoomStartIsTakenAtOnce) {
    DefineRooms({{{100000, obj}, {100001, obj}}, {}});
    onTrace = [](const std::string& line) {
        if (line == "event 0 0 100000") g_NewRoomRequest = 1;
    };
    g_Running = true;
    Run_GameInit(false);
    EXPECT_EQ(g_CurrentRoomIndex, 1) << "the pending change is taken right after the start";
}

TEST_F(RoomFlowTest, PersistentInstanceIsCarriedIntoTheNextRoom) {
    int32_t keeper = Object_Define("obj_keeper", {{7, 4, {}}}, true);
    StartGame({{{100000, keeper}, {100001, obj}}, {{100010, obj}}});
    g_NewRoomRequest = 1;
    trace.clear();
    Run_HandleRoomRequest();
    EXPECT_NE(InstanceMap_Find(100000), nullptr);
    EXPECT_EQ(InstanceMap_Find(100001), nullptr);
    EXPECT_TRUE(Traced("event 7 4 100000")) << "the carried instance gets Room Start in the new room";
    EXPECT_FALSE(Traced("event 0 0 100000")) << "and no Create";
}

TEST_F(RoomFlowTest, FirstBuildFollowsTheRecordsCreationOrderLaterBuildsRecordOrder) {
    DefineRooms({{{3, obj}, {9, obj}}, {{100010, obj}}});
    g_RoomTable[0]->creationOrder = {9, 3};
    auto creates = [&] {
        std::vector<std::string> seen;
        for (const std::string& t : trace)
            if (t.rfind("event 0 0 ", 0) == 0) seen.push_back(t.substr(10));
        trace.clear();
        return seen;
    };
    g_Running = true;
    Run_GameInit(false);
    EXPECT_EQ(creates(), (std::vector<std::string>{"9", "3"}));
    g_NewRoomRequest = 1;
    Run_HandleRoomRequest();
    trace.clear();
    g_NewRoomRequest = 0;
    Run_HandleRoomRequest();
    EXPECT_EQ(creates(), (std::vector<std::string>{"3", "9"})) << "a second build in the same run";
    g_NewRoomRequest = ROOM_REQUEST_RESTART;
    Run_HandleRoomRequest();
    EXPECT_EQ(creates(), (std::vector<std::string>{"9", "3"})) << "a restart starts over";
}

TEST_F(RoomFlowTest, FirstRoomWithoutCreationOrderGivesNoCreateEvents) {
    DefineRooms({{{3, obj}, {9, obj}}});
    g_RoomTable[0]->creationOrder.clear(); // a room stored before creation orders
    g_Running = true;
    Run_GameInit(false);
    EXPECT_FALSE(Traced("event 0 0"));
    EXPECT_NE(InstanceMap_Find(3), nullptr);
}

TEST_F(RoomFlowTest, PlacedRecordsGiveTheirLookAndInertOnesNoInstance) {
    PlacedInstance tinted{3, obj};
    tinted.colour = 0x80FF0000;
    tinted.xscale = 2;
    tinted.imageIndex = 4;
    PlacedInstance inert{4, -1};
    StartGame({{tinted, inert}});
    CInstance* i = InstanceMap_Find(3);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->image_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(i->image_alpha, 128.0f / 255.0f);
    EXPECT_EQ(i->image_xscale, 2.0f);
    EXPECT_EQ(i->image_index, 4.0f);
    EXPECT_EQ(InstanceMap_Find(4), nullptr);
}

namespace {

// What the room's creation code saw as self and other.
VXObjectBase* g_RoomCodeSelf = nullptr;
VXObjectBase* g_RoomCodeOther = nullptr;

void RoomCreationCode(CInstance* self, CInstance* other) {
    g_RoomCodeSelf = self;
    g_RoomCodeOther = other;
    RunTrace("room code");
}

CompiledFunctionEntry g_RoomCodeTable[] = {{"kwl_RoomCC_rm_0_Create", {RoomCreationCode}, nullptr}};

} // namespace

TEST_F(RoomFlowTest, RoomCreationCodeRunsOnItsBuildWithANewPlainStructAsSelf) {
    Code_RegisterCompiledFunctions(g_RoomCodeTable, 1);
    g_RoomCodeSelf = g_RoomCodeOther = nullptr;
    DefineRooms({{{100000, obj}}, {{100010, obj}}});
    g_RoomTable[0]->persistent = true;
    g_RoomTable[0]->creationCode = Room_CreationCodeUnit(0);
    g_Running = true;
    Run_GameInit(false);
    size_t code = IndexOf("room code");
    ASSERT_LT(code, trace.size());
    EXPECT_LT(IndexOf("event 0 0 100000"), code);
    EXPECT_LT(IndexOf("event 7 2 100000"), code) << "after Game Start";
    EXPECT_LT(code, IndexOf("event 7 4 100000")) << "before Room Start";
    ASSERT_NE(g_RoomCodeSelf, nullptr);
    EXPECT_EQ(g_RoomCodeSelf, g_RoomCodeOther);
    EXPECT_EQ(g_RoomCodeSelf->m_objectKind, OBJECT_KIND_STRUCT) << "not an instance of the room";
    GC_Collect(4);
    EXPECT_FALSE(InTable(g_RoomCodeSelf)) << "the struct is not kept once the code has run";

    // A kept room entered again is not built again: its creation code does not run again.
    g_NewRoomRequest = 1;
    Run_HandleRoomRequest();
    g_NewRoomRequest = 0;
    trace.clear();
    Run_HandleRoomRequest();
    EXPECT_FALSE(Traced("room code"));
}

// The collector runs between frames as the game forces it to: only what the rooms released
// goes; the instances of a kept room (out of the id map while it is away) and a carried
// persistent instance stay.
TEST_F(RoomFlowTest, CollectionsForcedBetweenFramesFreeOnlyRemovedInstances) {
    int32_t keeper = Object_Define("obj_keeper", {{0, 0, {}}}, true);
    DefineRooms({{{100000, obj}, {100001, obj}, {100002, keeper}}, {{100010, obj}}});
    g_RoomTable[0]->persistent = true;
    g_Running = true;
    Run_GameInit(false);
    CInstance* a = InstanceMap_Find(100000);
    CInstance* doomed = InstanceMap_Find(100001);
    CInstance* carried = InstanceMap_Find(100002);
    ASSERT_TRUE(a && doomed && carried);
    a->x = 42;
    Command_DestroyInstance(doomed);
    Run_DoFrame();
    GC_Collect(4);
    EXPECT_FALSE(InTable(doomed));
    EXPECT_TRUE(InTable(a) && InTable(carried));
    EXPECT_EQ(g_CurrentRoom->active.count, 2);
    Run_DoFrame();
    GC_Collect(4);

    g_NewRoomRequest = 1;
    Run_HandleRoomRequest();
    CInstance* other = InstanceMap_Find(100010);
    ASSERT_NE(other, nullptr);
    Run_DoFrame();
    GC_Collect(4);
    EXPECT_TRUE(InTable(a)) << "held by the kept room while it is away";
    EXPECT_EQ(InstanceMap_Find(100000), nullptr);
    EXPECT_EQ(InstanceMap_Find(100002), carried);
    EXPECT_EQ(g_CurrentRoom->active.count, 2) << "the room's own instance and the carried one";

    g_NewRoomRequest = 0;
    Run_HandleRoomRequest();
    GC_Collect(4);
    EXPECT_FALSE(InTable(other)) << "its room was not kept";
    ASSERT_EQ(InstanceMap_Find(100000), a);
    EXPECT_EQ(a->x, 42.0f);
    EXPECT_EQ(InstanceMap_Find(100002), carried);
    Run_DoFrame();
    GC_Collect(4);
    std::vector<int32_t> ids;
    for (CInstance* i : g_CurrentRoom->active) ids.push_back(i->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100002}));
}
