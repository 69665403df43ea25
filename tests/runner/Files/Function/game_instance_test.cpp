// The instance life-cycle built-ins, called through the registry as scripts call them.
#include <initializer_list>

#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Game.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_RollbackSeam.h"
#include "runner/Files/Function/GameFixture.h"

namespace {

using Events = std::vector<std::string>;

class GameInstanceTest : public GameBuiltinTest {
protected:
    void TearDown() override {
        g_AllowDeprecatedFunctions = true;
        g_ManagedObjectGuard = 0;
        Rollback_SetRunning(false);
        GameBuiltinTest::TearDown();
    }
};

TEST_F(GameInstanceTest, CreatingChecksCountAndStruct) {
    int32_t object = DefineObject("o_made");
    RValue x = Real(1), y = Real(2), depth = Real(0), obj = Real(object), five = Real(5);
    Value plain;
    RValue_NewPlainStruct(&plain.v);

    EXPECT_EQ(ErrorFrom([&] { Call("instance_create_depth", nullptr, {&x, &y, &depth}); }),
              "Insufficient arguments for instance_create_depth");
    EXPECT_EQ(ErrorFrom([&] { Call("instance_create_layer", nullptr, {&x, &y, &depth}); }),
              "Insufficient arguments for instance_create_layer");
    EXPECT_EQ(ErrorFrom([&] { Call("instance_create_depth", nullptr, {&x, &y, &depth, &obj, &five}); }),
              "argument 5 needs to be a struct");
    EXPECT_TRUE(events.empty()) << "nothing was created";

    ErrorSuppressed = true;
    Call("instance_create_depth", nullptr, {&x, &y, &depth});
    EXPECT_EQ(ResultInstance(), -1);
    Call("instance_create_layer", nullptr, {&x, &y, &depth});
    EXPECT_EQ(ResultInstance(), -1);
    Call("instance_create_depth", nullptr, {&x, &y, &depth, &obj, &five});
    CInstance* made = Instance_FindById(ResultInstance());
    ASSERT_NE(made, nullptr) << "a bad struct is dropped, the creation goes on";
    EXPECT_EQ(made->x, 1.0f);

    RValue missingLayer;
    missingLayer.flags = 0;
    RValue_InitString(&missingLayer, "Nope");
    Call("instance_create_layer", nullptr, {&x, &y, &missingLayer, &obj});
    EXPECT_EQ(ResultInstance(), SELECTOR_NOONE);
    RValue_Release(&missingLayer);

    RValue undefined;
    undefined.flags = 0;
    RValue_InitUndefined(&undefined);
    RValue strukt = Object(plain->obj);
    for (const RValue* fifth : {&undefined, &strukt}) {
        Call("instance_create_depth", nullptr, {&x, &y, &depth, &obj, fifth});
        EXPECT_NE(Instance_FindById(ResultInstance()), nullptr);
    }
    g_CurrentRoom->active.Clear();
}

TEST_F(GameInstanceTest, DestroyingRunsEventsOnceAndDefersManagedInstances) {
    int32_t object = DefineObject("o_d");
    CInstance* a = Place(object, 0, 0);
    CInstance* b = Place(object, 0, 0);
    CInstance* c = Place(object, 0, 0);
    std::string ida = std::to_string(a->id), idb = std::to_string(b->id);

    Call("instance_destroy", a, {});
    Call("instance_destroy", a, {});
    EXPECT_EQ(events, (Events{"1,0:" + ida, "12,0:" + ida})) << "no argument: self with events, once";

    events.clear();
    RValue bValue = Object(b), no = Real(0);
    Call("instance_destroy", nullptr, {&bValue, &no});
    EXPECT_EQ(events, (Events{"12,0:" + idb})) << "an instance value names it; false skips Destroy";

    // A managed instance in a running rollback game waits for the room to finish it.
    c->instanceFlags |= INSTANCE_MANAGED;
    Rollback_SetRunning(true);
    events.clear();
    RValue cid = Real(c->id);
    RValue* fastArgs[] = {&cid};
    Fast_instance_destroy(nullptr, nullptr, 1, fastArgs);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(c->instanceFlags & INSTANCE_DESTROY_PENDING);
    EXPECT_TRUE(c->instanceFlags & INSTANCE_DESTROY_WITH_EVENT);
    EXPECT_TRUE(g_CurrentRoom->active.Contains(c));
    Call("instance_exists", nullptr, {&cid});
    EXPECT_EQ(ResultReal(), 0.0);
}

TEST_F(GameInstanceTest, ExistsReadsEveryKindOfTarget) {
    int32_t object = DefineObject("o_e");
    int32_t emptyObject = DefineObject("o_none");
    CInstance* i = Place(object, 0, 0);
    CInstance* dead = Place(object, 0, 0);
    dead->instanceFlags |= INSTANCE_DESTROYED;
    Value plain, array;
    RValue_NewPlainStruct(&plain.v);
    RValue_NewArrayFromValues(&array.v, nullptr, 0);
    RValue undefined;
    undefined.flags = 0;
    RValue_InitUndefined(&undefined);
    struct Case {
        const char* what;
        RValue target;
        double exists;
    };
    const Case cases[] = {
        {"instance value", Object(i), 1},
        {"destroyed instance value", Object(dead), 0},
        {"struct", Object(plain->obj), 0},
        {"instance reference", RefValue(REFTAG_INSTANCE, i->id), 1},
        {"object reference", RefValue(REFTAG_OBJECT, object), 1},
        {"object reference without instances", RefValue(REFTAG_OBJECT, emptyObject), 0},
        {"other reference kind", RefValue(0x1000004, object), 0},
        {"undefined", undefined, 0},
        {"array", array.v, 0},
        {"id", Real(i->id), 1},
        {"destroyed id", Real(dead->id), 0},
        {"object index", Real(object), 1},
        {"no-one", Real(SELECTOR_NOONE), 0},
        {"self", Real(SELECTOR_SELF), 1},
        {"other (none)", Real(SELECTOR_OTHER), 0},
    };
    for (const Case& c : cases) {
        Call("instance_exists", i, {&c.target});
        EXPECT_EQ(ResultReal(), c.exists) << c.what;
    }

    RValue self = Real(SELECTOR_SELF), other = Real(SELECTOR_OTHER), all = Real(SELECTOR_ALL);
    Call("instance_number", i, {&self});
    EXPECT_EQ(ResultReal(), 1.0);
    Call("instance_number", dead, {&self});
    EXPECT_EQ(ResultReal(), 0.0);
    Call("instance_number", i, {&other}, dead);
    EXPECT_EQ(ResultReal(), 0.0);
    Call("instance_number", i, {&all});
    EXPECT_EQ(ResultReal(), 1.0);
    EXPECT_EQ(Fast_instance_exists(nullptr, i, SELECTOR_OTHER), 1);
    EXPECT_EQ(Fast_instance_exists(nullptr, nullptr, object), 1);
    EXPECT_FALSE(InstanceExistsIterated(nullptr, nullptr, dead->id));
}

TEST_F(GameInstanceTest, FindAndIdGetCountFromZero) {
    int32_t object = DefineObject("o_f");
    CInstance* a = Place(object, 0, 0);
    CInstance* skipped = Place(object, 0, 0);
    CInstance* b = Place(object, 0, 0);
    skipped->instanceFlags |= INSTANCE_DESTROYED;
    RValue obj = Real(object);
    struct Case {
        double n;
        int32_t found;
    };
    for (const Case& c : {Case{0, a->id}, Case{1, b->id}, Case{2, SELECTOR_NOONE}, Case{-1, SELECTOR_NOONE}}) {
        RValue n = Real(c.n);
        Call("instance_find", nullptr, {&obj, &n});
        EXPECT_EQ(ResultInstance(), c.found) << "instance_find n=" << c.n;
    }
    // instance_id_get counts every entry of the active list, destroyed ones too.
    for (const Case& c : {Case{0, a->id}, Case{1, skipped->id}, Case{2, b->id}, Case{3, SELECTOR_NOONE},
                          Case{-1, SELECTOR_NOONE}}) {
        RValue n = Real(c.n);
        Call("instance_id_get", nullptr, {&n});
        EXPECT_EQ(ResultInstance(), c.found) << "instance_id_get n=" << c.n;
    }
    RValue x = Real(0), id = Real(a->id);
    Call("instance_nearest", nullptr, {&x, &x, &id});
    EXPECT_EQ(ResultInstance(), SELECTOR_NOONE) << "an instance id finds nothing";
    Call("instance_nearest", nullptr, {&x, &x, &obj});
    EXPECT_EQ(ResultInstance(), a->id);

    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    RValue zero = Real(0);
    Call("instance_id_get", nullptr, {&zero});
    EXPECT_EQ(ResultInstance(), SELECTOR_NOONE) << "no room";
    g_CurrentRoom = room;
}

TEST_F(GameInstanceTest, CopyTakesANewIdAndRunsEventsOnlyWhenAsked) {
    int32_t object = DefineObject("o_c");
    CInstance* source = Place(object, 7, 8);
    source->instanceFlags |= INSTANCE_ON_LAYER;
    RValue no = Real(0), yes = Real(1);

    Call("instance_copy", source, {&no});
    CInstance* copy = Instance_FindById(ResultInstance());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_GT(copy->id, source->id);
    EXPECT_EQ(copy->x, 7.0f);
    EXPECT_EQ(copy->y, 8.0f);
    EXPECT_EQ(copy->object_index, object);
    EXPECT_TRUE(events.empty()) << "false: no Pre-Create or Create";
    EXPECT_TRUE(g_CurrentRoom->active.Contains(copy));
    EXPECT_EQ(CountMatchingInstances(object), 2);

    Call("instance_copy", source, {&yes});
    std::string id = std::to_string(ResultInstance());
    EXPECT_EQ(events, (Events{"14,0:" + id, "0,0:" + id}));

    Value plain;
    RValue_NewPlainStruct(&plain.v);
    EXPECT_EQ(ErrorFrom([&] { Call("instance_copy", reinterpret_cast<CInstance*>(plain->obj), {&no}); }),
              "instance_copy : source is not an instance");
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    Call("instance_copy", source, {&no});
    EXPECT_EQ(ResultReal(), -1.0) << "no room: the real -1";
    g_CurrentRoom = room;
}

TEST_F(GameInstanceTest, ChangeAndPositionChangeAreGated) {
    int32_t from = DefineObject("o_from", 0);
    int32_t to = DefineObject("o_to");
    CInstance* i = Place(from, 0, 0);
    RValue toArg = Real(to), no = Real(0), zero = Real(0);

    g_AllowDeprecatedFunctions = false;
    EXPECT_EQ(ErrorFrom([&] { Call("instance_change", i, {&toArg, &no}); }),
              "Calling instance_change when it is marked as deprecated");
    EXPECT_EQ(ErrorFrom([&] { Fast_instance_change(i, to, false); }),
              "Calling instance_change when it is marked as deprecated");
    EXPECT_EQ(ErrorFrom([&] { Call("position_change", nullptr, {&zero, &zero, &toArg, &no}); }),
              "Calling position_change when it is marked as deprecated");
    ErrorSuppressed = true;
    Call("instance_change", i, {&toArg, &no});
    EXPECT_EQ(i->object_index, from) << "the gate stops the change";
    ErrorSuppressed = false;
    g_AllowDeprecatedFunctions = true;

    Value plain;
    RValue_NewPlainStruct(&plain.v);
    EXPECT_EQ(ErrorFrom([&] { Call("instance_change", reinterpret_cast<CInstance*>(plain->obj), {&toArg, &no}); }),
              "instance_change() can only be called from an instance\n");

    Object_FindByIndex(from)->flags |= OBJECT_MANAGED;
    g_ManagedObjectGuard = 1;
    g_ManagedObjectReason = "during the draw event";
    EXPECT_EQ(ErrorFrom([&] { Call("instance_change", i, {&toArg, &no}); }),
              "Unable to change managed object: during the draw event");
    g_ManagedObjectGuard = 0;

    Fast_instance_change(i, to, false);
    EXPECT_EQ(i->object_index, to);
}

} // namespace
