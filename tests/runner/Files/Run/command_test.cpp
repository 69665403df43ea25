// Instance, room and game commands.
#include "Files/Code/Code_Function.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Run/Run_RollbackSeam.h"
#include "runner/Files/Run/CommandFixture.h"

using Events = std::vector<std::string>;

TEST_F(CommandTest, CreatingRunsPreCreateThenCreate) {
    int32_t object = DefineObject("o_thing");
    CInstance* made = Command_CreateInstanceDepth(object, 3, 4, -10, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    std::string id = std::to_string(made->id);
    EXPECT_EQ(events, (Events{"14,0:" + id, "0,0:" + id}));
    EXPECT_TRUE(made->instanceFlags & INSTANCE_CREATED);
    EXPECT_EQ(made->x, 3.0f);
    EXPECT_EQ(made->depth, -10.0f);
    EXPECT_EQ(Instance_FindById(made->id), made);
    EXPECT_EQ(CountMatchingInstances(object), 1);

    CRoomLayer* layer = Layer_Create(g_CurrentRoom, 100, "Walls", LAYER_KIND_ROOM);
    CInstance* onLayer = Command_CreateInstanceLayerByName(object, 0, 0, "Walls", nullptr, nullptr);
    ASSERT_NE(onLayer, nullptr);
    EXPECT_EQ(onLayer->layer, layer->id);
    EXPECT_NE(onLayer->id, made->id);

    struct Failure {
        std::function<void()> call;
        std::string message;
    };
    const Failure failures[] = {
        {[&] { Command_CreateInstanceDepth(99, 0, 0, 0, nullptr, nullptr); }, "Creating instance for non-existing object: 99"},
        {[&] { Command_CreateInstanceLayer(object, 0, 0, 77, nullptr, nullptr); },
         "instance_create_layer :: specified layer (77) does not exist"},
        {[&] { Command_CreateInstanceLayerByName(object, 0, 0, "Nope", nullptr, nullptr); },
         "instance_create_layer :: specified layer \"Nope\" does not exist"},
    };
    for (const Failure& f : failures) EXPECT_EQ(ErrorFrom(f.call), f.message);
    ErrorSuppressed = true;
    EXPECT_EQ(Command_CreateInstanceLayer(object, 0, 0, 77, nullptr, nullptr), nullptr);
    ErrorSuppressed = false;

    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    EXPECT_EQ(Command_CreateInstanceDepth(object, 0, 0, 0, nullptr, nullptr), nullptr) << "no room";
    g_CurrentRoom = room;
}

TEST_F(CommandTest, VariableStructIsCopiedBeforeCreate) {
    int32_t slot = Variable_SlotForName("hp");
    int32_t seen = -1;
    int32_t object = Object_Define("o_hp", {{0, 0, [&](CInstance* self, CInstance*) {
                                                 RValue* hp = self->FindOwnMember(slot);
                                                 seen = hp ? static_cast<int32_t>(hp->real) : -2;
                                             }}});
    Value vars;
    RValue_NewPlainStruct(&vars.v);
    Value five;
    RValue_InitReal(&five.v, 5);
    Variable_SetOnObject(vars->obj, slot, ARRAY_INDEX_NONE, &five.v);
    // A method of the struct arrives bound to the instance.
    int32_t methodSlot = Variable_SlotForName("hit");
    Value method;
    RValue_InitMethod(&method.v, [](CInstance*, CInstance*, RValue& r, int, RValue**) -> RValue& { return r; }, vars->obj);
    Variable_SetOnObject(vars->obj, methodSlot, ARRAY_INDEX_NONE, &method.v);
    CInstance* made = Command_CreateInstanceDepth(object, 0, 0, 0, nullptr, vars->obj);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(seen, 5);
    RValue* copied = made->FindOwnMember(methodSlot);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(RValue_Kind(copied), VALUE_OBJECT);
    auto* bound = static_cast<CScriptRef*>(copied->obj);
    EXPECT_NE(bound, method->obj) << "a new method object";
    EXPECT_EQ(bound->m_boundSelf.obj, made);
    EXPECT_EQ(bound->m_compiledFunction, static_cast<CScriptRef*>(method->obj)->m_compiledFunction);
}

TEST_F(CommandTest, ChangingObjectRunsTheEventsAsAsked) {
    int32_t from = DefineObject("o_from");
    int32_t to = DefineObject("o_to");
    CInstance* i = Place(from, 0, 0);
    std::string id = std::to_string(i->id);

    Command_InstanceChange(i, from, true);
    EXPECT_TRUE(events.empty()) << "already that object";

    Command_InstanceChange(i, to, true);
    EXPECT_EQ(events, (Events{"1,0:" + id, "12,0:" + id, "14,0:" + id, "0,0:" + id}));
    EXPECT_EQ(i->object_index, to);

    events.clear();
    Command_InstanceChange(i, from, false);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(i->object_index, from);

    i->instanceFlags |= 0x80; // being destroyed: no Destroy or Clean Up of the old object
    Command_InstanceChange(i, to, true);
    EXPECT_EQ(events, (Events{"14,0:" + id, "0,0:" + id}));

    EXPECT_EQ(ErrorFrom([&] { Command_InstanceChange(i, 42, true); }), "Asking to change into non-existing object: 42");
    Value plain;
    RValue_NewPlainStruct(&plain.v);
    EXPECT_EQ(ErrorFrom([&] { Command_InstanceChange(plain->obj, to, true); }), "not an instance");
}

TEST_F(CommandTest, ChangeAndDestroyAtPositionHitOnlyCoveringInstances) {
    int32_t sprite = DefineSprite(0, 0, 9, 9);
    int32_t a = DefineObject("o_a", 0, sprite);
    int32_t b = DefineObject("o_b", 0, sprite);
    CInstance* near = Place(a, 0, 0);
    CInstance* far = Place(a, 50, 50);
    Instance_ChangeAtPosition(5, 5, b, false);
    EXPECT_EQ(near->object_index, b);
    EXPECT_EQ(far->object_index, a);
    Instance_DestroyAtPosition(55, 55);
    EXPECT_TRUE(far->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(near->instanceFlags & INSTANCE_DESTROYED);
}

TEST_F(CommandTest, DestroyingTwiceRunsDestroyOnce) {
    CInstance* i = Place(DefineObject("o"), 0, 0);
    std::string id = std::to_string(i->id);
    Command_DestroyInstance(i);
    Command_DestroyInstance(i);
    EXPECT_EQ(events, (Events{"1,0:" + id, "12,0:" + id}));
    EXPECT_TRUE(i->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(g_PendingDestroyCount, 1);
    EXPECT_EQ(CountMatchingInstances(SELECTOR_ALL), 0);
    g_CurrentRoom->RemoveDeadInstances(false);
    EXPECT_TRUE(g_CurrentRoom->active.empty());
}

TEST_F(CommandTest, DestroyingByTargetReachesThePendingActivationsAndNeverTheGlobalStruct) {
    int32_t o = DefineObject("o");
    CInstance* awake = Place(o, 0, 0);
    CInstance* woken = Place(o, 0, 0);
    woken->instanceFlags |= INSTANCE_DEACTIVATED;
    Run_QueueActivationChange(woken);
    UpdateActiveLists();
    woken->Activate(); // still in the deactivated list until the lists are brought up to date
    DestroyMatchingInstances(nullptr, nullptr, -5, true, false);
    EXPECT_TRUE(events.empty());
    DestroyMatchingInstances(nullptr, nullptr, o, false, false);
    EXPECT_EQ(events, (Events{"12,0:" + std::to_string(awake->id), "12,0:" + std::to_string(woken->id)}));
    EXPECT_EQ(g_PendingDestroyCount, 2);
}

// A managed instance destroyed while a rollback session runs keeps running until the confirmed
// frame passes the frame of the request; the room end (a flush) removes it at once.
TEST_F(CommandTest, ManagedInstancesAreDestroyedLateInARollbackSessionAndGuarded) {
    int32_t o = DefineObject("o_shared", OBJECT_MANAGED);
    CInstance* late = Place(o, 0, 0);
    CInstance* flushed = Place(o, 0, 0);
    CInstance* forced = Place(o, 0, 0);
    std::string id = std::to_string(late->id);
    Rollback_SetRunning(true);
    Rollback_SetConfirmedFrame(2);
    g_DeferredDestroyCount = 0;
    Rollback_SetFrame(3);
    for (CInstance* i : {late, late}) DestroyMatchingInstances(nullptr, nullptr, i->id, true, false);
    Rollback_SetFrame(5);
    DestroyMatchingInstances(nullptr, nullptr, flushed->id, true, false);
    DestroyMatchingInstances(forced, forced, -1, false, true);
    EXPECT_EQ(events, (Events{"12,0:" + std::to_string(forced->id)})) << "only the forced one at once";
    EXPECT_EQ(g_DeferredDestroyCount, 2) << "a second request changes nothing";
    EXPECT_EQ(late->destroyFrame, 3);
    EXPECT_TRUE(late->instanceFlags & INSTANCE_DESTROY_WITH_EVENT);
    events.clear();
    g_CurrentRoom->RemoveDeadInstances(false);
    EXPECT_TRUE(events.empty()) << "frame 3 is not confirmed yet";
    EXPECT_EQ(g_CurrentRoom->active.count, 2);
    Rollback_SetConfirmedFrame(4);
    g_CurrentRoom->RemoveDeadInstances(false);
    EXPECT_EQ(events, (Events{"1,0:" + id, "12,0:" + id}));
    ASSERT_EQ(g_CurrentRoom->active.count, 1);
    g_CurrentRoom->RemoveDeadInstances(true);
    EXPECT_TRUE(g_CurrentRoom->active.empty()) << "the flush of the room end";
    EXPECT_EQ(g_DeferredDestroyCount, 0);

    g_ManagedObjectGuard = 1;
    g_ManagedObjectReason = "drawing";
    CInstance* guarded = Place(DefineObject("o_plain"), 0, 0);
    EXPECT_EQ(ErrorFrom([&] { DestroyMatchingInstances(nullptr, nullptr, -3, true, false); }), "<no error>")
        << "unmanaged objects are not guarded";
    EXPECT_TRUE(guarded->instanceFlags & INSTANCE_DESTROYED);
    int32_t before = g_LastInstanceId;
    EXPECT_EQ(ErrorFrom([&] { g_CurrentRoom->CreateInstanceAtDepth(0, 0, 0, o); }),
              "Unable to create managed object during draw or destroy event and before the rollback start event. "
              "drawing");
    EXPECT_EQ(g_LastInstanceId, before + 1);
    CInstance* made = g_CurrentRoom->CreateInstance(0, 0, o);
    EXPECT_EQ(ErrorFrom([&] { DestroyMatchingInstances(nullptr, nullptr, made->id, true, false); }),
              "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
    EXPECT_FALSE(made->instanceFlags & INSTANCE_DESTROY_PENDING);
    g_ManagedObjectGuard = 0;
    g_ManagedObjectReason = "No error";
    Rollback_SetRunning(false);
    Rollback_SetFrame(0);
    Rollback_SetConfirmedFrame(0);
}

TEST_F(CommandTest, CountingFollowsTargetsAndChanges) {
    int32_t parent = DefineObject("par_enemy");
    int32_t child = DefineObject("o_bat", 0, -1, parent);
    int32_t other = DefineObject("o_rock");
    CInstance* bat = Place(child, 0, 0);
    Place(parent, 0, 0);
    CInstance* rock = Place(other, 0, 0);
    struct Case {
        int32_t target;
        int32_t count;
    };
    const Case cases[] = {{SELECTOR_ALL, 3}, {parent, 2}, {child, 1}, {other, 1}, {bat->id, 1}, {99, 0}, {999999, 0}};
    for (const Case& c : cases) EXPECT_EQ(CountMatchingInstances(c.target), c.count) << c.target;

    rock->ChangeObject(child); // listed as changed until the lists update
    EXPECT_EQ(CountMatchingInstances(child), 2);
    EXPECT_EQ(CountMatchingInstances(parent), 3);
    EXPECT_EQ(CountMatchingInstances(other), 0);
    bat->Deactivate();
    EXPECT_EQ(CountMatchingInstances(bat->id), 0);

    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    EXPECT_EQ(CountMatchingInstances(SELECTOR_ALL), 0);
    g_CurrentRoom = room;
}

TEST_F(CommandTest, NearestAndFurthestKeepTheFirstOfEqualDistances) {
    int32_t object = DefineObject("o");
    CInstance* left = Place(object, -10, 0);
    CInstance* right = Place(object, 10, 0);
    CInstance* far = Place(object, 0, 30);
    EXPECT_EQ(Instance_FindNearest(0, 0, object), left);
    EXPECT_EQ(Instance_FindNearest(9, 0, SELECTOR_ALL), right);
    EXPECT_EQ(Instance_FindFurthest(0, 0, object), far);
    EXPECT_EQ(Instance_FindNearest(0, 0, left->id), nullptr) << "an id is no candidate list";
    EXPECT_EQ(Instance_FindNearest(0, 0, 77), nullptr);
    far->instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(Instance_FindFurthest(0, 0, object), left);
}

TEST_F(CommandTest, RoomRequests) {
    for (int r = 0; r < 3; ++r) {
        g_RoomTable.push_back(new CRoom());
        g_RoomTable.back()->name = "rm_" + std::to_string(r);
    }
    g_RoomOrder = {0, 1, 2};
    struct Case {
        const char* what;
        int32_t currentRoom;
        int32_t requestBefore;
        std::function<void()> command;
        int32_t request;
        std::string error;
    };
    const Case cases[] = {
        {"goto", 0, -1, [] { Command_RoomGoto(2); }, 2, "<no error>"},
        {"goto a missing room", 0, -1, [] { Command_RoomGoto(9); }, -400, "Unexisting room number: 9"},
        {"next", 1, -1, [] { Command_RoomGotoNext(); }, 2, "<no error>"},
        {"next after the last", 2, -1, [] { Command_RoomGotoNext(); }, -400, "Moving to next room after the last room."},
        {"previous", 1, -1, [] { Command_RoomGotoPrevious(); }, 0, "<no error>"},
        {"previous before the first", 0, -1, [] { Command_RoomGotoPrevious(); }, -400,
         "Moving to previous room before the first room."},
        {"restart", 1, -1, [] { Command_GameRestart(); }, -200, "<no error>"},
        {"goto while ending", 0, -100, [] { Command_RoomGoto(1); }, -100, "<no error>"},
        {"goto after an error", 0, -400, [] { Command_RoomGoto(1); }, -400, "<no error>"},
        {"game end", 0, 2, [] { Command_GameEnd(); }, -100, "<no error>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_CurrentRoomIndex = c.currentRoom;
        g_NewRoomRequest = c.requestBefore;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ErrorFrom(c.command), c.error);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_NewRoomRequest, c.request);
        bool blocked = c.requestBefore == -100 || c.requestBefore == -400;
        EXPECT_EQ(log.find("Unable to change room when exiting the game\n") != std::string::npos, blocked) << log;
    }
    g_CurrentRoomIndex = 2;
    g_NewRoomRequest = -1;
    ErrorSuppressed = true;
    Command_RoomGotoNext();
    EXPECT_EQ(g_NewRoomRequest, -400) << "suppressed errors still end the game";
}

TEST_F(CommandTest, BuiltinsAreRegisteredAndCallable) {
    Function_FreeAll();
    InitFunctions_Interaction();
    InitFunctions_Game();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("instance_create_depth", &id));
    int32_t object = DefineObject("o");
    RValue args[4];
    for (RValue& a : args) {
        a.flags = 0;
        RValue_InitReal(&a, 0);
    }
    args[3].real = object;
    Value result;
    BuiltinFunction create;
    const char* name;
    int32_t argc;
    Function_GetInfo(id, &name, &create, &argc);
    create(result.v, nullptr, nullptr, 4, args);
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_REF);
    CInstance* made = Instance_FindById(Ref_Index(result->v64));
    ASSERT_NE(made, nullptr);

    ASSERT_TRUE(Function_Find("instance_number", &id));
    BuiltinFunction number;
    Function_GetInfo(id, &name, &number, &argc);
    args[0].real = object;
    number(result.v, nullptr, nullptr, 1, args);
    EXPECT_EQ(result->real, 1.0);

    ASSERT_TRUE(Function_Find("place_free", &id));
    BuiltinFunction placeFree;
    Function_GetInfo(id, &name, &placeFree, &argc);
    Value plain;
    RValue_NewPlainStruct(&plain.v);
    EXPECT_EQ(ErrorFrom([&] { placeFree(result.v, reinterpret_cast<CInstance*>(plain->obj), nullptr, 2, args); }),
              "current self is not an instance");
    for (const char* n : {"collision_line", "move_bounce_solid", "room_goto_next", "game_end", "position_empty"})
        EXPECT_TRUE(Function_Find(n, &id)) << n;
    Function_FreeAll();
}
