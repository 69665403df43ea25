// The rollback frame driver and the built-ins on a small running game: creation and its
// argument rules, the managed-object lock before the start and during draws, the start event,
// the player objects, room changes inside a rollback frame, leaving and the reset, waiting
// frames on the virtual clock, the random streams of steps and draws, and the session events.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math.h"
#include "Files/Rollback/Rollback_Input.h"
#include "Files/Rollback/Rollback_Listener.h"
#include "Files/Rollback/Rollback_Main.h"
#include "Files/Rollback/Rollback_Prefs.h"
#include "Files/Rollback/Rollback_Session.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_RollbackSeam.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "common/TestFiles.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

int64_t g_Clock = 0;
int64_t ClockNow(void*) { return g_Clock; }
void ClockSleep(void*, int64_t microseconds) { g_Clock += microseconds > 0 ? microseconds : 0; }

class RollbackFrameTest : public RunTest {
protected:
    BuiltinCall call;
    int32_t player = -1, watcher = -1;
    // Filled by the watcher's events.
    std::vector<std::string> startEvents;
    std::vector<int64_t> rollbackEvents;
    int32_t steps = 0, draws = 0, playerSteps = 0;
    std::function<void(CInstance*)> onStep, onDraw;

    void SetUp() override {
        RunTest::SetUp();
        Layer_InitPools();
        int32_t id = -1;
        if (!Function_Find("rollback_create_game", &id)) Rollback_RegisterFunctions();
        if (!Function_Find("random_set_seed", &id)) Math_RegisterBuiltins();
        if (BuiltinVariable_Find("rollback_current_frame") < 0) Rollback_RegisterVariables();
        Rollback_ResetAllForTests();
        ForgetInputDefinition();
        VirtualClock clock{ClockNow, ClockSleep, nullptr};
        Timing_SetVirtualClock(&clock);
    }
    void TearDown() override {
        Rollback_ResetAllForTests();
        ForgetInputDefinition();
        Timing_SetVirtualClock(nullptr);
        RunTest::TearDown();
    }
    // A game's input definition outlives its session: each test starts without one.
    static void ForgetInputDefinition() {
        RollbackInput_Reset();
        g_RollbackInputDefinition.clear();
        g_RollbackInputSize = 0;
    }
    static bool Flag(VXObjectBase* object, const char* name) {
        RValue* v = object ? VXObjectBase_FindNamedMember(object, name) : nullptr;
        return v && RValue_ToReal(v) != 0;
    }
    static std::string Text(VXObjectBase* object, const char* name) {
        RValue* v = object ? VXObjectBase_FindNamedMember(object, name) : nullptr;
        if (!v) return "<none>";
        return RValue_Kind(v) == VALUE_STRING ? RValue_StringOrEmpty(v) : std::to_string(RValue_ToReal(v));
    }
    // Room 0 and room 1, each with a watcher that makes the "Instances" layer at room start; the
    // player object is managed.
    void StartGame() {
        TestObject p;
        p.name = "obj_player";
        p.managed = true;
        p.handlers = {{0, 0, {}}, {3, 0, [this](CInstance*, CInstance*) { ++playerSteps; }}};
        player = Object_Define(p);
        watcher = Object_Define(
            "obj_watcher",
            {{7, 4,
              [](CInstance*, CInstance*) {
                  if (!Layer_FindByName(g_CurrentRoom, "Instances")) Layer_Create(g_CurrentRoom, 0, "Instances", LAYER_KIND_ROOM);
              }},
             {7, 77,
              [this](CInstance*, CInstance*) {
                  VXObjectBase* e = g_Rollback.eventParam;
                  startEvents.push_back(Text(e, "num_players") + " " + Text(e, "player_id") + " " +
                                        (Flag(e, "first_start") ? "first" : "again") + " " +
                                        (Flag(e, "late_join") ? "late" : "on-time"));
              }},
             {7, 78, [this](CInstance*, CInstance*) { rollbackEvents.push_back(g_Rollback.eventId); }},
             {3, 0,
              [this](CInstance* self, CInstance*) {
                  ++steps;
                  if (onStep) onStep(self);
              }},
             {8, 0,
              [this](CInstance* self, CInstance*) {
                  ++draws;
                  if (onDraw) onDraw(self);
              }}});
        DefineRooms({{{100000, watcher}}, {{100010, watcher}}});
        g_Running = true;
        Run_GameInit(false);
        trace.clear();
    }
    // One main-loop frame as the runner runs it.
    void Frame() {
        Run_DoFrame();
        Run_HandleRoomRequest();
    }
    std::string Frames(int32_t n) {
        return testsupport::Captured([&] {
            for (int32_t k = 0; k < n; ++k) Frame();
        });
    }
    std::string Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        return ErrorFrom([&] { call.Run(name, std::move(args), self); });
    }
    static RValue Bool(bool b) {
        RValue v;
        v.flags = 0;
        RValue_InitBool(&v, b ? 1 : 0);
        return v;
    }
    static std::string Variable(const char* name) {
        Value v;
        if (!BuiltinVariable_Get(nullptr, BuiltinVariable_Find(name), INT_MIN, &v.v)) return "<fails>";
        if (RValue_Kind(&v.v) == VALUE_STRING) return RValue_StringOrEmpty(&v.v);
        if (RValue_Kind(&v.v) == VALUE_OBJECT) return v.v.obj ? "<object>" : "<no object>";
        return std::to_string(static_cast<int64_t>(RValue_ToReal(&v.v)));
    }
    std::vector<CInstance*> Players() const {
        std::vector<CInstance*> out;
        for (CInstance* i : g_CurrentRoom->active.ToVector())
            if (i->objectDef && i->objectDef->index == player && !(i->instanceFlags & INSTANCE_DESTROYED)) out.push_back(i);
        return out;
    }
    std::string CreateManaged() {
        return ErrorFrom([&] { Command_CreateInstanceLayerByName(player, 0, 0, "Instances", nullptr, nullptr); });
    }
};

TEST_F(RollbackFrameTest, CreateGameArguments) {
    struct Case {
        std::vector<double> args;
        int32_t sessionType;
        std::string error;
    } cases[] = {
        {{2}, ROLLBACK_SYNC_TEST, "<no error>"},
        {{1, 0}, ROLLBACK_SINGLE_PLAYER, "<no error>"},
        {{2, 1}, ROLLBACK_SYNC_TEST, "<no error>"},
        {{3, 0}, ROLLBACK_MULTIPLAYER, "Multiplayer rollback is only supported in the haldengx target."},
        {{0}, ROLLBACK_NO_SESSION, "rollback_create_game, number of players set to 0 but must be in the range 1 to 4."},
        {{5}, ROLLBACK_NO_SESSION, "rollback_create_game, number of players set to 5 but must be in the range 1 to 4."},
    };
    StartGame();
    for (const Case& c : cases) {
        Rollback_ResetAllForTests();
        std::vector<RValue> args;
        for (size_t k = 0; k < c.args.size(); ++k) args.push_back(k == 1 ? Bool(c.args[k] != 0) : Real(c.args[k]));
        std::string out = testsupport::Captured([&] { EXPECT_EQ(Call("rollback_create_game", std::move(args)), c.error); });
        EXPECT_EQ(g_Rollback.sessionType, c.sessionType) << c.args[0];
        EXPECT_TRUE(g_Rollback.sessionDefined) << "the runner flags are set before any check";
        EXPECT_TRUE(ManagedObjectsActive);
        EXPECT_EQ(RandomSeedReadOnly, 1);
        bool created = c.error == "<no error>";
        EXPECT_EQ(g_Rollback.session != nullptr, created);
        if (c.sessionType == ROLLBACK_SYNC_TEST) {
            EXPECT_NE(out.find("Starting in local synctest mode, all events will fire twice.\n"), std::string::npos);
            EXPECT_NE(dynamic_cast<SyncTestBackend*>(g_Rollback.session->GetBackend()), nullptr);
            EXPECT_TRUE(Rollback_IsRunning());
            ASSERT_EQ(g_Rollback.playerInfo.size(), 2u);
            EXPECT_FALSE(g_Rollback.playerInfo[0].guest);
            EXPECT_TRUE(g_Rollback.playerInfo[1].guest);
            EXPECT_EQ(g_Rollback.playerInfo[1].name, "player 1");
            EXPECT_EQ(g_Rollback.playerInfo[1].state, "JOINED");
        }
        if (c.sessionType == ROLLBACK_SINGLE_PLAYER) {
            EXPECT_NE(out.find("Starting in single player mode.\n"), std::string::npos);
            EXPECT_NE(dynamic_cast<SinglePlayerBackend*>(g_Rollback.session->GetBackend()), nullptr);
            EXPECT_FALSE(Rollback_IsRunning()) << "single player destroys at once";
        }
    }
    // A call from an instance that is not managed is warned about.
    Rollback_ResetAllForTests();
    CInstance* self = InstanceMap_Find(100000);
    std::string out = testsupport::Captured([&] { Call("rollback_create_game", {Real(1), Bool(false)}, self); });
    EXPECT_NE(out.find("Warning: Function rollback_create_game is called from an unmanaged instance.\n"),
              std::string::npos);
    // Joining only warns.
    Rollback_ResetAllForTests();
    out = testsupport::Captured([&] { call.Run("rollback_join_game", {}); });
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_BOOL);
    EXPECT_EQ(RValue_ToReal(&call.result), 0);
    EXPECT_NE(out.find("Warning: You can only join multiplayer games in the haldengx target.\n"), std::string::npos);
    EXPECT_TRUE(g_Rollback.sessionDefined);
    EXPECT_EQ(g_Rollback.session, nullptr);
}

TEST_F(RollbackFrameTest, ManagedObjectsLockedBeforeTheStartAndDuringDraws) {
    StartGame();
    // The lock as the events see it (an error raised inside an event would end the frame).
    auto lock = [] {
        EXPECT_EQ(g_ManagedObjectGuard, ManagedReadOnlyDepth) << "one lock for creating, destroying and changing";
        return g_ManagedObjectGuard > 0 ? std::string(g_ManagedObjectReason) : std::string("unlocked");
    };
    std::vector<std::string> stepLocks, drawLocks;
    onStep = [&](CInstance*) { stepLocks.push_back(lock()); };
    onDraw = [&](CInstance*) { drawLocks.push_back(lock()); };
    Call("rollback_use_manual_start", {});
    Call("rollback_create_game", {Real(1), Bool(false)});
    Frames(2);
    EXPECT_FALSE(g_Rollback.gameRunning) << "manual start waits for rollback_start_game";
    EXPECT_TRUE(startEvents.empty());
    EXPECT_EQ(stepLocks, std::vector<std::string>(2, "Managed object can't be changed before the game has started"));
    EXPECT_EQ(drawLocks, std::vector<std::string>(2, "Managed object can't be changed during the draw event"));
    Call("rollback_start_game", {});
    stepLocks.clear();
    drawLocks.clear();
    Frames(1);
    EXPECT_TRUE(g_Rollback.gameRunning);
    EXPECT_EQ(Variable("rollback_game_running"), "1");
    EXPECT_EQ(stepLocks, std::vector<std::string>{"unlocked"});
    EXPECT_EQ(drawLocks, std::vector<std::string>{"Managed object can't be changed during the draw event"});
    EXPECT_EQ(lock(), "unlocked") << "down again outside the rollback frame";
    // What the lock refuses, with the reason it quotes.
    Rollback_LockManaged("Managed object can't be changed during the draw event");
    EXPECT_EQ(CreateManaged(), "Unable to create managed object during draw or destroy event and before the rollback "
                               "start event. Managed object can't be changed during the draw event");
    Rollback_UnlockManaged();
    EXPECT_EQ(CreateManaged(), "<no error>");
}

TEST_F(RollbackFrameTest, FirstRunningFrameStartsAndCreatesThePlayer) {
    StartGame();
    Call("rollback_define_player", {Real(player)});
    Call("rollback_create_game", {Real(1), Bool(false)});
    EXPECT_EQ(Variable("rollback_event_param"), "<no object>");
    std::string out = Frames(1);
    EXPECT_EQ(startEvents, std::vector<std::string>{"1.000000 0.000000 first on-time"});
    EXPECT_TRUE(rollbackEvents.empty()) << "Running never reaches the scripts";
    EXPECT_EQ(Variable("rollback_event_id"), "0");
    EXPECT_EQ(Variable("rollback_event_param"), "<object>");
    EXPECT_NE(out.find("Game is running! You are player 0.\n"), std::string::npos);
    EXPECT_NE(out.find("Creating 1 player objects in room.\nCreating player object for player 0.\n"), std::string::npos);
    std::vector<CInstance*> players = Players();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(Text(players[0], "player_name"), "player 0");
    EXPECT_TRUE(Flag(players[0], "player_local"));
    EXPECT_EQ(Text(players[0], "player_type"), "User");
    EXPECT_EQ(RValue_Kind(VXObjectBase_FindNamedMember(players[0], "player_prefs")), VALUE_UNDEFINED);
    EXPECT_TRUE(Traced("event 0 0 " + std::to_string(players[0]->id))) << "its Create event ran";
    EXPECT_EQ(Variable("rollback_current_frame"), "1");
    EXPECT_EQ(Variable("rollback_confirmed_frame"), "0");
    Frames(2);
    EXPECT_EQ(startEvents.size(), 1u) << "the first start happens once";
    EXPECT_EQ(Variable("rollback_current_frame"), "3");
    EXPECT_EQ(Players().size(), 1u);
}

TEST_F(RollbackFrameTest, ThreePlayersOfTheSyncTest) {
    StartGame();
    Call("rollback_define_player", {Real(player)});
    Call("rollback_create_game", {Real(3)});
    Frames(1);
    std::vector<CInstance*> players = Players();
    ASSERT_EQ(players.size(), 3u);
    for (int32_t k = 0; k < 3; ++k) {
        CInstance* p = players[static_cast<size_t>(k)];
        EXPECT_EQ(Text(p, "player_id"), std::to_string(k) + ".000000");
        EXPECT_EQ(Text(p, "player_name"), "player " + std::to_string(k));
        EXPECT_EQ(Flag(p, "player_local"), k == 0);
        EXPECT_EQ(Text(p, "player_type"), k == 0 ? "User" : "Guest");
        EXPECT_EQ(Text(p, "player_user_id"), "");
    }
    // rollback_get_info reads the same entries.
    call.Run("rollback_get_info", {Real(2)});
    EXPECT_EQ(Text(call.result.obj, "player_type"), "Guest");
    EXPECT_EQ(Call("rollback_get_info", {Real(3)}), "Info player_id 3 is out of range.");
    // Without an argument the caller's own player_id is read; an instance without one fails.
    call.Run("rollback_get_info", {}, players[1]);
    EXPECT_EQ(Text(call.result.obj, "player_name"), "player 1");
    EXPECT_EQ(Call("rollback_get_input", {}, InstanceMap_Find(100000)),
              "Could not find player_id on this instance, you need to pass it in to rollback_get_input().");
}

TEST_F(RollbackFrameTest, WithoutADefinedPlayerOnlyTheHintIsPrinted) {
    StartGame();
    Call("rollback_create_game", {Real(3)});
    std::string out = Frames(1);
    std::string hint = "If player objects are created manually, make sure they are managed or multiplayer may not work "
                       "correctly.\n";
    size_t count = 0;
    for (size_t at = out.find(hint); at != std::string::npos; at = out.find(hint, at + 1)) ++count;
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(Players().empty());
}

TEST_F(RollbackFrameTest, RoomChangeInsideARollbackFrame) {
    StartGame();
    Call("rollback_define_player", {Real(player)});
    Call("rollback_create_game", {Real(1), Bool(false)});
    Frames(2);
    onStep = [&](CInstance*) {
        if (g_CurrentRoomIndex == 0) Command_RoomGoto(1);
    };
    std::string out = Frames(1);
    EXPECT_NE(out.find("Success sync_on_frame: 2, change room to 1.\n"), std::string::npos) << out;
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(Variable("rollback_current_frame"), "3") << "the frame counts";
    EXPECT_EQ(startEvents.back(), "1.000000 0.000000 again on-time");
    EXPECT_EQ(Players().size(), 1u) << "the player object is made again in the new room";
}

TEST_F(RollbackFrameTest, LeavingResetsOnTheNextFrame) {
    StartGame();
    Call("rollback_create_game", {Real(1), Bool(false)});
    Frames(1);
    EXPECT_EQ(Call("rollback_use_manual_start", {}),
              "rollback_use_manual_start must be called before rollback_create_game and rollback_join_game.");
    Call("rollback_leave_game", {});
    EXPECT_FALSE(ManagedObjectsActive);
    int32_t stepsBefore = steps, drawsBefore = draws;
    std::string out = Frames(1);
    EXPECT_NE(out.find("Resetting the game state\n"), std::string::npos);
    EXPECT_EQ(steps, stepsBefore) << "the reset frame has no step";
    EXPECT_EQ(draws, drawsBefore) << "and no draw";
    EXPECT_EQ(g_Rollback.session, nullptr);
    EXPECT_EQ(g_Rollback.sessionType, ROLLBACK_NO_SESSION);
    EXPECT_EQ(Variable("rollback_confirmed_frame"), "-1");
    EXPECT_EQ(Variable("rollback_current_frame"), "0");
    EXPECT_EQ(Call("rollback_use_manual_start", {}), "<no error>");
    EXPECT_TRUE(g_Rollback.manualStart) << "kept by the next reset";
    Frames(1);
    EXPECT_EQ(steps, stepsBefore + 1) << "the normal frame runs again";
    EXPECT_EQ(draws, drawsBefore + 1);
}

TEST_F(RollbackFrameTest, LeavingWithoutAGameResetsTheNextGame) {
    StartGame();
    Call("rollback_leave_game", {});
    Frames(1);
    EXPECT_TRUE(g_Rollback.resetRequested) << "no frame function acts on it";
    Call("rollback_create_game", {Real(1), Bool(false)});
    int32_t stepsBefore = steps;
    std::string out = Frames(1);
    EXPECT_NE(out.find("Resetting the game state\n"), std::string::npos);
    EXPECT_EQ(steps, stepsBefore);
    EXPECT_EQ(g_Rollback.session, nullptr);
}

TEST_F(RollbackFrameTest, WaitFramesSkipsInputStepAndDrawForTheirTime) {
    StartGame();
    Call("rollback_create_game", {Real(1), Bool(false)});
    Frames(1);
    SessionEvent wait;
    wait.code = EventWaitFrames;
    wait.a = 6; // 6 frames at 60 per second: 100000 microseconds
    Rollback_GetListener()->OnEvent(wait);
    EXPECT_TRUE(rollbackEvents.empty()) << "WaitFrames is not a script event";
    int32_t stepsBefore = steps, drawsBefore = draws;
    g_Clock += 99999;
    Frames(1);
    EXPECT_EQ(steps, stepsBefore);
    EXPECT_EQ(draws, drawsBefore);
    g_Clock += 1;
    Frames(1);
    EXPECT_EQ(steps, stepsBefore + 1);
    EXPECT_EQ(draws, drawsBefore + 1);
    EXPECT_EQ(g_Rollback.waitUntil, 0);
}

TEST_F(RollbackFrameTest, DrawsUseTheOutsideRandomStream) {
    // The game's stream after three frames, with and without draws that draw numbers.
    auto run = [&](bool drawRandom) {
        Rollback_ResetAllForTests();
        ResetWorld();
        steps = draws = 0;
        StartGame();
        Random_SetSeedShifted(5);
        std::vector<int> drawLocked, stepLocked;
        onDraw = [&, drawRandom](CInstance*) {
            if (drawRandom)
                for (int k = 0; k < 4; ++k) Random_Next32();
            drawLocked.push_back(RandomSeedReadOnly);
        };
        onStep = [&](CInstance*) {
            Random_Next32();
            stepLocked.push_back(RandomSeedReadOnly);
        };
        Call("rollback_create_game", {Real(1), Bool(false)});
        Frames(3);
        onDraw = nullptr;
        onStep = nullptr;
        EXPECT_EQ(stepLocked, std::vector<int>(3, 1)) << "random_set_seed and randomize refuse during steps";
        EXPECT_EQ(drawLocked, std::vector<int>(3, 0)) << "the seed is free during draws";
        return g_Rollback.gameRandom;
    };
    RandomState quiet = run(false);
    RandomState noisy = run(true);
    EXPECT_EQ(std::memcmp(&quiet, &noisy, sizeof quiet), 0) << "draws never move the game's stream";
    EXPECT_EQ(RandomSeedReadOnly, 0) << "the seed is free again outside the frame";
    // So a state saved after such frames is the same bytes with or without the draws.
    auto saved = [&](bool drawRandom) {
        run(drawRandom);
        uint8_t* bytes = nullptr;
        uint8_t* ids = nullptr;
        int32_t size = 0, idSize = 0;
        Random_RestoreState(&g_Rollback.gameRandom); // as inside a frame
        EXPECT_TRUE(Rollback_GetListener()->SaveState(&bytes, &size, &ids, &idSize));
        std::vector<uint8_t> copy(bytes, bytes + size);
        Rollback_GetListener()->Release(bytes);
        Rollback_GetListener()->Release(ids);
        return copy;
    };
    EXPECT_EQ(saved(false), saved(true));
}

TEST_F(RollbackFrameTest, BuiltinOrderRules) {
    StartGame();
    EXPECT_EQ(Variable("rollback_confirmed_frame"), "-1");
    call.Run("rollback_sync_on_frame", {});
    EXPECT_EQ(RValue_ToReal(&call.result), 0);
    Call("rollback_define_player", {Real(player)});
    Call("rollback_use_player_prefs", {});
    Call("rollback_create_game", {Real(2)});
    EXPECT_EQ(Call("rollback_define_player", {Real(player)}), "<no error>");
    EXPECT_EQ(Call("rollback_define_player", {Real(watcher)}),
              "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
    for (const char* name : {"rollback_use_late_join", "rollback_use_player_prefs", "rollback_define_input",
                             "rollback_define_mock_input", "rollback_use_manual_start"})
        EXPECT_EQ(Call(name, {}), std::string(name) + " must be called before rollback_create_game and rollback_join_game.");
    call.Run("rollback_sync_on_frame", {});
    EXPECT_EQ(RValue_ToReal(&call.result), 1);
    EXPECT_EQ(Call("rollback_get_input", {Real(0)}),
              "Do not read player input before the game has started. Call to rollback_get_input().");
    EXPECT_EQ(Call("rollback_get_info", {Real(0)}),
              "Do not read player info before the game has started. Call to rollback_get_info().");
    call.Run("rollback_get_player_prefs", {Real(1)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_UNDEFINED) << "no preferences arrived";
    Rollback_ResetAllForTests();
    EXPECT_EQ(Call("rollback_get_player_prefs", {}),
              "rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    EXPECT_EQ(Call("rollback_set_player_prefs", {Real(1)}),
              "rollback_use_player_prefs must be called before rollback_set_player_prefs.");
}

TEST_F(RollbackFrameTest, ApiServerFromTheProgramArguments) {
    ParseCommandLine("runner api_envx api_env=play.example.test");
    EXPECT_EQ(Variable("rollback_api_server"), "https://play.example.test");
    ParseCommandLine("runner api_env");
    EXPECT_EQ(Variable("rollback_api_server"), "https://localhost");
    ParseCommandLine(nullptr);
    EXPECT_EQ(GetCommandLineValue("api_env"), "");
}

TEST_F(RollbackFrameTest, SessionEventsReachScriptsAndPlayers) {
    StartGame();
    Call("rollback_define_player", {Real(player)});
    Call("rollback_create_game", {Real(2)});
    Frames(1);
    struct Case {
        SessionEvent event;
        std::string line;
        std::string state; // of player 1 afterwards
    };
    auto event = [](int32_t code, int32_t a, int32_t b) {
        SessionEvent e;
        e.code = code;
        e.a = a;
        e.b = b;
        return e;
    };
    SessionEvent chat = event(EventChatReceived, 0, -1);
    std::snprintf(chat.text, sizeof chat.text, "hello");
    SessionEvent direct = event(EventChatReceived, 1, 0);
    std::snprintf(direct.text, sizeof direct.text, "psst");
    Case cases[] = {
        {chat, "Received chat message from player 0 to everyone: \"hello\".\n", "JOINED"},
        {direct, "Received chat message from player 1 to 0: \"psst\".\n", "JOINED"},
        {event(EventConnectionInterrupted, 1, 900), "Connection to player 1 interrupted, timeout: 900\n", "INTERRUPTED"},
        {event(EventConnectionResumed, 1, 0), "Connection to player 1 resumed.\n", "RESUMED"},
        {event(EventDisconnected, 1, 0), "Disconnected from player 1.\n", "DISCONNECTED"},
    };
    for (Case& c : cases) {
        rollbackEvents.clear();
        std::string out = testsupport::Captured([&] { Rollback_GetListener()->OnEvent(c.event); });
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(rollbackEvents, std::vector<int64_t>{c.event.code});
        EXPECT_EQ(g_Rollback.playerInfo[1].state, c.state);
    }
    // The chat struct and the disconnected player's object, destroyed deferred.
    Rollback_GetListener()->OnEvent(chat);
    EXPECT_EQ(Text(g_Rollback.eventParam, "message"), "hello");
    EXPECT_EQ(Text(g_Rollback.eventParam, "to"), "-1.000000");
    EXPECT_EQ(g_Rollback.playerObjects.count(1), 0u);
    // Events that end the session ask for the reset.
    Rollback_GetListener()->OnEvent(event(EventGameFull, 0, 0));
    EXPECT_TRUE(g_Rollback.resetRequested);
    EXPECT_FALSE(g_Rollback.gameRunning);
}

TEST_F(RollbackFrameTest, LogStateWritesNoFile) {
    std::filesystem::path file = std::filesystem::current_path() / "state-rollback.log";
    std::filesystem::remove(file);
    uint8_t bytes[40] = {};
    std::string out = testsupport::Captured([&] {
        EXPECT_FALSE(Rollback_GetListener()->LogState("state-rollback.log", bytes, 40));
    });
    EXPECT_EQ(out.rfind("--------------------------\n** state summary **\n", 0), 0u) << out;
    EXPECT_NE(out.find("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"
                       "00 00 00 00 00 00 00 00 \n--------------------------\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RollbackFrameTest, InputWiderThanASessionCarriesIsRefused) {
    StartGame();
    // Two 32-bit and two 14-bit mouse coordinates and 200 one-bit keys: 37 bytes a player.
    Value definition;
    VXObjectBase* keys = Rollback_NewStruct(&definition.v);
    const int32_t wide[] = {ROLLBACK_KEY_MOUSE_X, ROLLBACK_KEY_MOUSE_Y, ROLLBACK_KEY_WINDOW_MOUSE_X,
                            ROLLBACK_KEY_WINDOW_MOUSE_Y};
    for (int k = 0; k < 4; ++k) keys->AddNamedReal(("m" + std::to_string(k)).c_str(), wide[k], MEMBER_ATTRIBUTES_DATA);
    for (int k = 0; k < 200; ++k)
        keys->AddNamedReal(("k" + std::to_string(k)).c_str(), 10 + k, MEMBER_ATTRIBUTES_DATA);
    RValue arg;
    arg.flags = 0;
    RValue_InitUndefined(&arg);
    RValue_Assign(&arg, &definition.v);
    EXPECT_EQ(Call("rollback_define_input", {arg}), "<no error>");
    std::string error = Call("rollback_create_game", {Real(2)});
    EXPECT_NE(error.find("37"), std::string::npos) << error;
    EXPECT_NE(error.find("30"), std::string::npos) << error;
    EXPECT_EQ(g_Rollback.session, nullptr) << "no game is created";
}

TEST_F(RollbackFrameTest, SaveReleasesItsBufferWhenTheWriterRaises) {
    StartGame();
    CInstance* managed = g_CurrentRoom->CreateInstanceOnLayer(0, 0, Layer_FindByName(g_CurrentRoom, "Instances"), player);
    ASSERT_NE(managed, nullptr);
    Value chain;
    VXObjectBase* link = Rollback_NewStruct(&chain.v);
    for (int k = 0; k < ROLLBACK_STATE_MAX_DEPTH + 10; ++k) {
        Value next;
        Rollback_NewStruct(&next.v);
        link->AddNamedValue("next", &next.v, MEMBER_ATTRIBUTES_DATA);
        link = next.v.obj;
    }
    managed->AddNamedValue("deep", &chain.v, MEMBER_ATTRIBUTES_DATA);
    int32_t highest = 0, slots = 0;
    int32_t live = Buffer_CountLive(&highest, &slots);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(1);
    uint8_t* ids = reinterpret_cast<uint8_t*>(1);
    int32_t size = -1, idSize = -1;
    std::string error = ErrorFrom([&] { Rollback_GetListener()->SaveState(&bytes, &size, &ids, &idSize); });
    EXPECT_NE(error, "<no error>");
    EXPECT_EQ(Buffer_CountLive(&highest, &slots), live) << "the temporary buffer went away";
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(ids, nullptr);
}

TEST_F(RollbackFrameTest, StateSummaryOfTwoInstances) {
    StartGame();
    CRoomLayer* layer = Layer_FindByName(g_CurrentRoom, "Instances");
    g_CurrentRoom->CreateInstanceOnLayer(12, 34, layer, player);
    g_CurrentRoom->CreateInstanceOnLayer(56, 78, layer, player);
    RollbackInput_SetDefaultDefinition();
    RollbackInput_ResizeBuffers(2);
    Random_SetSeedShifted(7);
    uint8_t* bytes = nullptr;
    uint8_t* ids = nullptr;
    int32_t size = 0, idSize = 0;
    ASSERT_TRUE(Rollback_GetListener()->SaveState(&bytes, &size, &ids, &idSize));
    std::string out = testsupport::Captured([&] { Rollback_PrintStateSummary(bytes, size); });
    EXPECT_NE(out.find("** state summary **\ncurrent frame: 0, current room: 0\nsize: " + std::to_string(size) +
                       " bytes\n\nnumber of instances: 2\n- obj_player, x: 12.000000, y: 34.000000\n"
                       "- obj_player, x: 56.000000, y: 78.000000\n\n\ninput data:\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("random state:\nseed: 7\nindex: 0\nstate: "), std::string::npos) << out;
    // Loading it back into the same room keeps both instances.
    ASSERT_TRUE(Rollback_GetListener()->LoadState(bytes, size, ids, idSize));
    EXPECT_EQ(Players().size(), 2u);
    Rollback_GetListener()->Release(bytes);
    Rollback_GetListener()->Release(ids);
}

TEST_F(RollbackFrameTest, CreatingAgainInsideAFrameKeepsTheRunningBackend) {
    StartGame();
    Call("rollback_create_game", {Real(2)});
    Frames(2);
    int32_t calls = 0;
    // The sync test's re-simulation runs inside the old backend: replacing the session there
    // must leave that backend alive until the frame is over.
    onStep = [&](CInstance*) {
        if (++calls == 2) call.Run("rollback_create_game", {Real(2)});
    };
    Frames(3);
    EXPECT_GE(calls, 2);
    ASSERT_NE(g_Rollback.session, nullptr);
    EXPECT_NE(dynamic_cast<SyncTestBackend*>(g_Rollback.session->GetBackend()), nullptr);
}

TEST_F(RollbackFrameTest, CompressedStatesComeBack) {
    std::vector<uint8_t> state(3000);
    for (size_t k = 0; k < state.size(); ++k) state[k] = static_cast<uint8_t>(k % 7);
    Rollback::KWSessionListener* listener = Rollback_GetListener();
    uint8_t* packed = nullptr;
    int32_t packedSize = 0;
    ASSERT_TRUE(listener->CompressState(state.data(), 3000, &packed, &packedSize));
    EXPECT_LT(packedSize, 3000);
    uint8_t* unpacked = nullptr;
    int32_t unpackedSize = 0;
    ASSERT_TRUE(listener->DecompressState(packed, packedSize, &unpacked, &unpackedSize));
    EXPECT_EQ(std::vector<uint8_t>(unpacked, unpacked + unpackedSize), state);
    listener->Release(packed);
    listener->Release(unpacked);
    // Bytes that are no compressed stream give nothing back.
    EXPECT_FALSE(listener->DecompressState(state.data(), 100, &unpacked, &unpackedSize));
}

} // namespace
