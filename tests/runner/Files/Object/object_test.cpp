// Object definitions from OBJT, inheritance, dispatch and the event record.
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Object/Object_Lists.h"
#include "runner/Files/Run/RunFixture.h"

using datafile::Writer;
using ObjectEntry = Writer::ObjectEntry;

namespace {

void Nothing(CInstance*, CInstance*) {}
CompiledFunctionEntry g_Functions[2] = {{"kwl_Object_a_Step_0", {nullptr}, nullptr}, {"kwl_Object_a_Create_0", {nullptr}, nullptr}};

class ObjectTest : public RunTest {
public:
    std::string log;
    CRoom room;
    std::vector<CInstance*> made;

    void SetUp() override {
        RunTest::SetUp();
        g_Functions[0].event = g_Functions[1].event = Nothing;
        Code_RegisterCompiledFunctions(g_Functions, 2);
        ConsoleRouting_SetOverlaySink([](const char* text) { Log() += text; });
        Log().clear();
        g_CurrentRoom = &room;
    }
    void TearDown() override {
        // The test owns the instances it put into the room's lists.
        room.active.Clear();
        room.deactivated.Clear();
        for (CInstance* i : made) delete i;
        g_CurrentRoom = nullptr;
        ConsoleRouting_SetOverlaySink(nullptr);
        Code_ClearCompiledGame();
        RunTest::TearDown();
    }
    static std::string& Log() {
        static std::string text;
        return text;
    }
    std::vector<uint8_t> image;
    bool Load(Writer& w) {
        image = w.Build();
        return test_objects::LoadObjects(image, w.header.version);
    }
    size_t ObjtPayload() const {
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "OBJT", 4) == 0) return at + 8;
            at += 8 + length;
        }
        return 0;
    }
    uint32_t U32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, &image[at], 4);
        return v;
    }
    void PutU32(size_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }
    CInstance* Make(int32_t object, int32_t id) {
        auto* i = new CInstance(0, 0, id, object, true);
        made.push_back(i);
        return i;
    }
};

ObjectEntry Entry(const std::string& name, int32_t parent = -1, std::vector<Writer::ObjectEvent> events = {}) {
    ObjectEntry e;
    e.name = name;
    e.parent = parent;
    e.events = std::move(events);
    return e;
}

} // namespace

TEST_F(ObjectTest, RecordFieldsFollowTheFormatVersion) {
    for (uint8_t version : {5, 8, 9}) {
        SCOPED_TRACE(version);
        Writer w;
        w.header.version = version;
        ObjectEntry e = Entry("obj_a", -1, {{3, 0, 0, true}, {0, 0, 1, true}, {3, 2, -1, true}, {2, 1, 0, false}});
        e.sprite = static_cast<int32_t>(0x80000005u); // bit 31 alone is dropped
        e.solid = e.persistent = e.managed = true;
        e.visible = false;
        e.depth = -30;
        e.mask = 4;
        e.usesPhysics = true;
        e.density = 2.5f;
        e.points = {{1, 2}, {3, 4}};
        e.friction = 0.7f;
        e.awake = false;
        e.kinematic = true;
        w.Objects({e});
        ASSERT_TRUE(Load(w)) << Log();
        CObjectDef* o = Object_FindByIndex(0);
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(o->name, "obj_a");
        EXPECT_EQ(o->spriteIndex, 5);
        EXPECT_EQ(o->flags, OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED | OBJECT_MAY_BE_IN_TREES | OBJECT_COLLISIONS_WIDENED);
        EXPECT_EQ(o->depth, -30);
        EXPECT_EQ(o->maskIndex, 4);
        EXPECT_EQ(o->usesPhysics, version >= 6);
        if (version >= 6) {
            EXPECT_EQ(o->density, 2.5f);
            ASSERT_EQ(o->pointCount, 2);
            EXPECT_EQ(o->shapePoints[1].y, 4.0f);
            EXPECT_EQ(o->friction, version >= 9 ? 0.7f : 0.2f);
            EXPECT_EQ(o->awake, version < 9);
            EXPECT_EQ(o->kinematic, version >= 9);
        }
        ASSERT_NE(o->GetEvent(3, 0), nullptr);
        EXPECT_NE(o->GetEvent(3, 0)->code, nullptr);
        EXPECT_EQ(o->GetEvent(3, 2)->code, nullptr) << "code id -1";
        EXPECT_EQ(o->GetEvent(2, 1)->code, nullptr) << "no action record";
        EXPECT_EQ(o->GetEvent(3, 1), nullptr);
        EXPECT_EQ(g_ObjectCount, 2);
        EXPECT_STREQ(Object_GetName(1), "__VXInternalObject__1");
    }
}

TEST_F(ObjectTest, NearestAncestorHandlerWinsAndKeepsItsOwner) {
    int32_t seen = -2;
    TestObject g;
    g.name = "grand";
    g.handlers = {{3, 0, [&](CInstance*, CInstance*) { seen = g_EventObject; }}, {0, 0, {}}};
    int32_t grand = Object_Define(g);
    TestObject p;
    p.name = "parent";
    p.parent = grand;
    p.handlers = {{3, 0, [&](CInstance*, CInstance*) { seen = g_EventObject; }}};
    int32_t parent = Object_Define(p);
    TestObject c;
    c.name = "child";
    c.parent = parent;
    c.handlers = {{0, 0, {}}};
    int32_t child = Object_Define(c);

    CObjectDef* co = Object_FindByIndex(child);
    EXPECT_EQ(co->GetEvent(3, 0), Object_FindByIndex(parent)->GetEvent(3, 0)) << "the ancestor's record is shared";
    EXPECT_EQ(co->GetEvent(0, 0)->owner, child) << "own handlers are never replaced";
    CInstance* i = Make(child, 100001);
    EXPECT_TRUE(PerformEvent(i, i, child, 3, 0, false));
    EXPECT_EQ(seen, parent);
    EXPECT_EQ(g_EventObject, -1) << "restored after the handler";
    EXPECT_TRUE(Object_IsAncestor(co, grand));
    EXPECT_FALSE(Object_IsAncestor(co, child)) << "the object itself is not compared";
}

TEST_F(ObjectTest, CollisionHandlersWidenToDescendantsUnlessANearerOneExists) {
    Writer w;
    // 0 A (handlers for P and for C), 1 P, 2 C child of P, 3 D child of C, 4 E child of P, 5 B child of A.
    w.Objects({Entry("A", -1, {{4, 1, 0, true}, {4, 2, 1, true}}), Entry("P"), Entry("C", 1), Entry("D", 2), Entry("E", 1),
               Entry("B", 0)});
    ASSERT_TRUE(Load(w));
    CObjectDef* a = Object_FindByIndex(0);
    CEvent* forP = a->GetEvent(4, 1);
    CEvent* forC = a->GetEvent(4, 2);
    EXPECT_EQ(a->GetEvent(4, 4), forP) << "E inherits the handler for its parent P";
    EXPECT_EQ(a->GetEvent(4, 3), forC) << "D takes the handler of its nearer ancestor C";
    CObjectDef* b = Object_FindByIndex(5);
    EXPECT_EQ(b->GetEvent(4, 3), forC) << "widened entries reach the children of A";
    EXPECT_EQ(b->GetEvent(4, 4), forP);
    EXPECT_TRUE(a->flags & OBJECT_COLLISIONS_WIDENED);
    EXPECT_NE(Log().find("Collision Event time(microsecs)="), std::string::npos);
}

TEST_F(ObjectTest, IdsComeInTableOrderWithoutUnnamedOrInternalObjects) {
    Writer w;
    std::vector<ObjectEntry> entries;
    for (int i = 0; i < 600; ++i) entries.push_back(Entry("o" + std::to_string(i)));
    entries[3].name = "";
    entries[4].name = "__VXInternalObject__old";
    entries[7].present = false;
    w.Objects(entries);
    ASSERT_TRUE(Load(w));
    std::vector<int32_t> ids;
    Object_GetIds(&ids);
    ASSERT_EQ(ids.size(), 597u);
    EXPECT_EQ((std::vector<int32_t>(ids.begin(), ids.begin() + 6)), (std::vector<int32_t>{0, 512, 1, 513, 2, 514}));
    EXPECT_EQ(ids[6], 515) << "3 has no name, 4 is internal";
    EXPECT_EQ(Object_Find("o599"), 599);
    EXPECT_EQ(Object_Find("__VXInternalObject__600"), 600);
    EXPECT_EQ(g_InternalObjectIndex, 600);
    EXPECT_FALSE(Object_Exists(7));
    EXPECT_STREQ(Object_GetName(7), "<undefined>");
    EXPECT_EQ(Object_GetName(3), nullptr);
}

TEST_F(ObjectTest, DamagedChunksFailNamingObjectAndField) {
    struct Case {
        const char* what;
        size_t (*field)(ObjectTest&, size_t record); // position of the word to spoil
        const char* message;
    };
    // Record layout at version 17: 9 words, 9 physics words + 3, T, then T list offsets.
    const Case cases[] = {
        {"name", [](ObjectTest&, size_t r) { return r; }, "OBJT: object 0 (<no name>): name lies outside the file"},
        {"shape points", [](ObjectTest&, size_t r) { return r + 68; }, "OBJT: object 0 (obj): shape points lies outside"},
        {"event types", [](ObjectTest&, size_t r) { return r + 84; }, "OBJT: object 0 (obj): event lists lies outside"},
        {"event list", [](ObjectTest&, size_t r) { return r + 88 + 12; }, "OBJT: object 0 (obj): event list lies outside"},
        {"entry count", [](ObjectTest& t, size_t r) { return static_cast<size_t>(t.U32(r + 88 + 12)); },
         "OBJT: object 0 (obj): event list lies outside"},
        {"entry", [](ObjectTest& t, size_t r) { return static_cast<size_t>(t.U32(r + 88 + 12)) + 4; },
         "OBJT: object 0 (obj): event entry lies outside"},
        {"action", [](ObjectTest& t, size_t r) { return static_cast<size_t>(t.U32(t.U32(r + 88 + 12) + 4)) + 8; },
         "OBJT: object 0 (obj): action record lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer w;
        w.Objects({Entry("obj", -1, {{3, 0, 0, true}})});
        image = w.Build();
        size_t payload = ObjtPayload();
        size_t record = U32(payload + 4);
        PutU32(c.field(*this, record), 0x7FFFFFF0u);
        Log().clear();
        EXPECT_FALSE(test_objects::LoadObjects(image, 17));
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    }
    Writer w;
    w.Objects({Entry("obj")});
    image = w.Build();
    PutU32(ObjtPayload(), 1000); // more offsets than the chunk holds
    EXPECT_FALSE(test_objects::LoadObjects(image, 17));
}

TEST_F(ObjectTest, LoopingParentsFailAndOddOffsetsAreLenient) {
    Writer w;
    w.Objects({Entry("first", 1), Entry("second", 0)});
    EXPECT_FALSE(Load(w));
    EXPECT_NE(Log().find("OBJT: object 0 (first): parent chain loops"), std::string::npos) << Log();

    Writer lenient;
    lenient.Objects({Entry("obj", -1, {{3, 0, 7, true}, {3, 1, 0, true}})});
    image = lenient.Build();
    size_t record = U32(ObjtPayload() + 4);
    PutU32(record + 88 + 8, 0); // the Alarm list: offset 0 is an empty list
    ASSERT_TRUE(test_objects::LoadObjects(image, 17));
    CObjectDef* o = Object_FindByIndex(0);
    EXPECT_EQ(o->GetEvent(3, 0)->code, nullptr) << "code id past the compiled-function table";
    EXPECT_NE(o->GetEvent(3, 1)->code, nullptr);
}

TEST_F(ObjectTest, RoomChangeAndCleanUpRulesDecideWhatIsDispatched) {
    std::vector<std::string> ran;
    auto note = [&](const char* what) { return [&ran, what](CInstance*, CInstance*) { ran.push_back(what); }; };
    int32_t obj = Object_Define("obj", {{3, 0, note("step")}, {1, 0, note("destroy")}, {7, 10, note("user")},
                                        {2, 0, note("alarm")}, {8, 0, note("draw")}, {12, 0, note("cleanup")}});
    CInstance* plain = Make(obj, 100001);
    CInstance* keeper = Make(obj, 100002);
    keeper->instanceFlags |= INSTANCE_PERSISTENT;
    CInstance* ui = Make(obj, 100003);
    ui->instanceFlags |= INSTANCE_COLLISION_SPACE_1;

    g_NewRoomRequest = 2;
    struct Row {
        CInstance* self;
        int32_t type, number;
        bool force, expected;
    };
    const Row rows[] = {
        {plain, 3, 0, false, false}, {plain, 1, 0, false, false}, {plain, 3, 0, true, true},
        {keeper, 2, 0, false, true}, {keeper, 8, 0, false, false}, {keeper, 7, 10, false, true},
        {keeper, 1, 0, false, true}, {ui, 8, 0, false, true},
    };
    for (const Row& r : rows) {
        ran.clear();
        PerformEvent(r.self, r.self, obj, r.type, r.number, r.force);
        EXPECT_EQ(!ran.empty(), r.expected) << r.self->id << " " << r.type;
    }
    room.persistent = true;
    ran.clear();
    PerformEvent(plain, plain, obj, 1, 0, false);
    EXPECT_EQ(ran.size(), 1u) << "in a persistent room every instance outlives the change";
    g_NewRoomRequest = -1;

    ran.clear();
    EXPECT_FALSE(PerformEvent(plain, plain, obj, 12, 0, true)) << "Create never dispatched";
    plain->instanceFlags |= INSTANCE_CREATED;
    EXPECT_TRUE(PerformEvent(plain, plain, obj, 12, 0, false));
    EXPECT_EQ(ran, std::vector<std::string>{"cleanup"});
    EXPECT_TRUE(PerformEvent(plain, plain, obj, 9, 4, false)) << "no handler is not an error";
    g_CurrentRoom = nullptr;
    EXPECT_FALSE(PerformEvent(plain, plain, obj, 3, 0, false));
}

TEST_F(ObjectTest, NestingStopsAtThirtyTwoAndTheRecordSurvivesExceptions) {
    int32_t deepest = 0;
    std::string error;
    int32_t obj = Object_Define("obj", {{7, 10, [&](CInstance* self, CInstance*) {
                                              deepest = std::max(deepest, g_EventDepth);
                                              std::string e = ErrorFrom([&] {
                                                  PerformEvent(self, self, self->object_index, 7, 10, false);
                                              });
                                              if (error.empty() && e != "<no error>") error = e;
                                          }},
                                         {3, 0, [](CInstance*, CInstance*) { RaiseRuntimeError("boom"); }}});
    CInstance* i = Make(obj, 100001);
    PerformEvent(i, i, obj, 7, 10, false);
    EXPECT_EQ(deepest, 32);
    EXPECT_EQ(error, "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(g_EventDepth, 0);

    g_EventType = 5;
    g_EventNumber = 6;
    g_EventObject = 7;
    EXPECT_THROW(PerformEvent(i, i, obj, 3, 0, false), VXKWLException);
    EXPECT_EQ(g_EventDepth, 0);
    EXPECT_EQ(g_EventType, 5);
    EXPECT_EQ(g_EventNumber, 6);
    EXPECT_EQ(g_EventObject, 7);
    g_EventType = g_EventNumber = 0;
    g_EventObject = -1;

    Value plain;
    RValue_NewPlainStruct(&plain.v);
    EXPECT_EQ(ErrorFrom([&] { PerformEvent(reinterpret_cast<CInstance*>(plain->obj), i, obj, 3, 0, false); }),
              "Attempt to dispatch event on non-instance object");
}

TEST_F(ObjectTest, EventNamesForMessages) {
    Object_Define("obj_wall", {});
    EXPECT_STREQ(Event_GetName(4, 0), " Step Eventobj_wall");
    EXPECT_STREQ(Event_GetName(5, 37), "Keyboard Event for <Left> Key");
    EXPECT_STREQ(Event_GetName(7, 80), "Async Event: Audio Playback Ended");
    EXPECT_STREQ(Event_GetName(7, 12), "Other Event: User Defined 2");
    EXPECT_STREQ(Event_GetName(6, 23), "Mouse Event for Joystick 1 Button 3");
    EXPECT_STREQ(Event_GetName(9, 65), "Key Press Event for A-key Key");
    EXPECT_STREQ(Event_GetName(10, 100), "Key Release Event for Keypad-4 Key");
    EXPECT_STREQ(Event_GetName(2, 3), "Alarm Event for alarm 3");
    EXPECT_STREQ(Event_GetName(11, 0), "<Unknown Event>");
    EXPECT_STREQ(Event_GetKeyName(115), "F4");
    EXPECT_STREQ(Event_GetKeyName(200), "<unknown>");
}
