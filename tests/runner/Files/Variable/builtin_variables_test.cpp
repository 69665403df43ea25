// Built-in instance and global variables through the table: ids, read-only entries, the
// common conversion rules and the variables' own rules and messages.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Win32/Win32_Paths.h"
#include "runner/RuntimeFixture.h"

namespace {

class BuiltinVariablesTest : public RuntimeTest {
protected:
    CInstance* instance = nullptr;
    CRoom room;

    void SetUp() override {
        RuntimeTest::SetUp();
        BuiltinVariables_Init();
        BuiltinVariables_RegisterInstance();
        BuiltinVariables_RegisterGlobal();
        instance = new CInstance(100007);
        Instance_DepthChangedList().clear();
    }
    void TearDown() override {
        // The test owns the instances it put into the room's lists.
        room.active.Clear();
        room.deactivated.Clear();
        g_CurrentRoom = nullptr;
        VMCurrentArgs = nullptr;
        VMCurrentArgCount = 0;
        Instance_DepthChangedList().clear();
        BuiltinVariables_Free();
        RuntimeTest::TearDown();
    }

    int32_t Id(const char* name) {
        int32_t id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // Reads a variable of `self` into a real; NaN when it is no real.
    double Get(const char* name, int32_t index = INT_MIN, CInstance* self = nullptr) {
        Value out;
        EXPECT_TRUE(BuiltinVariable_Get(self ? self : instance, Id(name), index, &out.v)) << name;
        return RValue_Kind(&out.v) == VALUE_REAL ? out.v.real : NAN;
    }
    bool Set(const char* name, double d, int32_t index = INT_MIN) {
        Value v;
        RValue_InitReal(&v.v, d);
        return BuiltinVariable_Set(instance, Id(name), index, &v.v);
    }
    void GetValue(const char* name, RValue* out, int32_t index = INT_MIN, CInstance* self = nullptr) {
        BuiltinVariable_Get(self ? self : instance, Id(name), index, out);
    }
};

TEST_F(BuiltinVariablesTest, IdsFollowTheRegistrationOrder) {
    EXPECT_EQ(BuiltinVariable_Find("x"), 0);
    EXPECT_EQ(BuiltinVariable_Find("alarm"), 16);
    EXPECT_EQ(BuiltinVariable_Find("drawn_by_sequence"), 91);
    EXPECT_EQ(FirstGlobalBuiltinVariable, 92);
    EXPECT_EQ(BuiltinVariable_Find("argument_relative"), 92);
    EXPECT_EQ(BuiltinVariable_Find("audio_bus_main"), 192);
    // Read-only variables have no setter: the table refuses the write.
    EXPECT_FALSE(Set("id", 5));
    EXPECT_FALSE(Set("bbox_left", 5));
    EXPECT_TRUE(Set("x", 5));
}

TEST_F(BuiltinVariablesTest, KeyboardAndMouseReadAndWriteTheStepInput) {
    IO_Clear();
    g_FrameInput.deviceX[0] = 12;
    g_FrameInput.deviceY[0] = 34;
    EXPECT_EQ(Get("mouse_x"), 12) << "no room: the window position";
    EXPECT_EQ(Get("mouse_y"), 34);
    instance->instanceFlags |= INSTANCE_COLLISION_SPACE_2;
    g_FrameInput.deviceX[0] = 50;
    EXPECT_EQ(Get("mouse_x"), 50) << "screen space: the transformed window position";
    instance->instanceFlags &= ~INSTANCE_COLLISION_SPACE_2;
    EXPECT_TRUE(Set("keyboard_key", 65.4));
    EXPECT_EQ(Get("keyboard_key"), 65);
    EXPECT_TRUE(Set("mouse_button", 2));
    EXPECT_EQ(Get("mouse_button"), 2);
    Value text;
    RValue_InitString(&text.v, "hello");
    EXPECT_TRUE(BuiltinVariable_Set(instance, Id("keyboard_string"), INT_MIN, &text.v));
    EXPECT_TRUE(BuiltinVariable_Set(instance, Id("keyboard_lastchar"), INT_MIN, &text.v));
    Value out;
    GetValue("keyboard_string", &out.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&out.v), "hello");
    Value last;
    GetValue("keyboard_lastchar", &last.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&last.v), "h") << "the first byte";
    IO_Clear();
}

TEST_F(BuiltinVariablesTest, PositionMotionAndAlarms) {
    Set("x", 12.5);
    Set("y", -3);
    EXPECT_EQ(instance->x, 12.5f);
    EXPECT_EQ(Get("y"), -3);
    Set("hspeed", 3);
    Set("vspeed", 4);
    EXPECT_FLOAT_EQ(Get("speed"), 5) << "the dependent motion fields follow";

    Set("alarm", 30, 3);
    EXPECT_EQ(Get("alarm", 3), 30);
    for (int32_t index : {12, -1, INT_MIN}) {
        Set("alarm", 7.9, index);
        EXPECT_EQ(instance->alarm[0], 7) << "index " << index << " addresses alarm 0, truncated";
    }
}

TEST_F(BuiltinVariablesTest, FlagsFromValues) {
    struct {
        double value;
        bool visible;
    } cases[] = {{-1, true}, {0.4, false}, {0.6, true}, {0, false}, {2, true}};
    for (const auto& c : cases) {
        Set("visible", c.value);
        EXPECT_EQ(Get("visible"), c.visible ? 1.0 : 0.0) << c.value;
    }
    Set("timeline_running", 0.6);
    EXPECT_EQ(Get("timeline_running"), 1.0);
    Set("timeline_running", 0.4);
    EXPECT_EQ(Get("timeline_running"), 0.0) << "rounded, true from 1";
}

TEST_F(BuiltinVariablesTest, IdentityOfInstancesAndStructs) {
    Value out;
    GetValue("id", &out.v);
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_REF);
    EXPECT_EQ(Ref_Tag(out.v.v64), REFTAG_INSTANCE);
    EXPECT_EQ(Ref_Index(out.v.v64), 100007);

    Value s;
    RValue_NewPlainStruct(&s.v);
    EXPECT_EQ(Get("id", INT_MIN, reinterpret_cast<CInstance*>(s.v.obj)), -1.0);

    GetValue("layer", &out.v);
    EXPECT_EQ(Ref_Tag(out.v.v64), 0x8000006);
    EXPECT_EQ(Ref_Index(out.v.v64), -1) << "on no layer";
}

TEST_F(BuiltinVariablesTest, ImageSingleDepthAndPathDefaults) {
    instance->image_speed = 1;
    EXPECT_EQ(Get("image_single"), -1);
    Set("image_single", 2);
    EXPECT_EQ(instance->image_speed, 0);
    EXPECT_EQ(instance->image_index, 2);
    Set("image_single", -5);
    EXPECT_EQ(instance->image_speed, 1);

    Set("depth", 10);
    Set("depth", 20);
    EXPECT_EQ(Instance_DepthChangedList().size(), 1u) << "queued once";
    Instance_DepthChangedList().clear();
    Set("depth", 20);
    EXPECT_TRUE(Instance_DepthChangedList().empty()) << "an unchanged depth is not queued";
    instance->instanceFlags |= INSTANCE_COLLISION_SPACE_1;
    EXPECT_EQ(ErrorFrom([&] { Set("depth", 1); }), "Can't set depth on instance on ui layers");
    instance->instanceFlags &= ~INSTANCE_COLLISION_SPACE_1;

    EXPECT_EQ(Get("path_scale"), 1) << "no path record yet";
    EXPECT_EQ(Get("timeline_speed"), -1);
    Set("path_speed", 3);
    EXPECT_EQ(Get("path_scale"), 0) << "the new record's scale";
    EXPECT_EQ(Get("path_speed"), 3);
}

TEST_F(BuiltinVariablesTest, PhysicsWithoutABody) {
    Value out;
    GetValue("phy_position_x", &out.v);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED);
    EXPECT_TRUE(Set("phy_position_x", 3)) << "no room: nothing happens";
    g_CurrentRoom = &room;
    EXPECT_EQ(ErrorFrom([&] { Set("phy_position_x", 3); }),
              "Can not set any physics properties as physics has not been in this room.");
    room.SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    EXPECT_EQ(ErrorFrom([&] { Set("phy_position_x", 3); }),
              "Can not set the physics property for object \"<undefined>\", as physics have not been enabled for this object.");
    EXPECT_EQ(ErrorFrom([&] { Set("phy_rotation", 3); }),
              "Can not set the physics property for object \"<undefined>\", as physics have not been enabled for this object.");
    EXPECT_EQ(ErrorFrom([&] { GetValue("phy_collision_x", &out.v, -2); }), "Invalid index passed to phy_collision_x -2");

    // With a body: pixels and degrees over the kit's metres and radians.
    CPhysicsFixture* box = CPhysicsFixture_Create();
    box->SetBoxShape(0.8f, 0.8f);
    box->density = 1;
    instance->x = 100;
    instance->y = 50;
    ASSERT_EQ(room.physicsWorld->CreateBody(box, instance, 0, 0, false), 0);
    CPhysicsFixture_Delete(box->id);
    EXPECT_FLOAT_EQ(Get("phy_position_x"), 100);
    EXPECT_FLOAT_EQ(Get("phy_position_y"), 50);
    EXPECT_TRUE(Set("phy_position_y", 70));
    EXPECT_FLOAT_EQ(Get("phy_position_y"), 70);
    EXPECT_TRUE(Set("phy_linear_velocity_x", 20));
    EXPECT_FLOAT_EQ(instance->physicsBody->body->GetLinearVelocity().x, 2);
    EXPECT_FLOAT_EQ(Get("phy_linear_velocity_x"), 20);
    GameSpeed_SetFPS(50);
    EXPECT_FLOAT_EQ(Get("phy_speed_x"), 20.0 / 50) << "pixels per frame";
    EXPECT_TRUE(Set("phy_rotation", 90));
    EXPECT_FLOAT_EQ(instance->physicsBody->body->GetAngle(), b2_pi / 2);
    EXPECT_FLOAT_EQ(Get("phy_rotation"), 90);
    EXPECT_EQ(Get("phy_dynamic"), 1);
    EXPECT_EQ(Get("phy_kinematic"), 0);
    EXPECT_FLOAT_EQ(Get("phy_mass"), 1.6f * 1.6f);
    EXPECT_EQ(Get("phy_collision_points"), 0) << "outside a Collision event";
    CPhysicsObject::Free(instance->physicsBody);
    delete instance->physicsBody;
    instance->physicsBody = nullptr;
}

TEST_F(BuiltinVariablesTest, Arguments) {
    RValue args[2];
    RValue_InitReal(&args[0], 4);
    RValue_InitReal(&args[1], 5);
    VMCurrentArgs = args;
    VMCurrentArgCount = 2;
    EXPECT_EQ(Get("argument_count"), 2);
    EXPECT_EQ(Get("argument1"), 5);
    Value out;
    GetValue("argument2", &out.v);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED);
    EXPECT_EQ(Get("argument", 0), 4);
    EXPECT_EQ(ErrorFrom([&] { GetValue("argument", &out.v, 2); }),
              "illegal access of argument, argument is not provided to script");
    EXPECT_EQ(ErrorFrom([&] { GetValue("argument", &out.v, -1); }),
              "illegal access of argument, argument is not provided to script");
    Set("argument0", 9);
    EXPECT_EQ(args[0].real, 9);
}

TEST_F(BuiltinVariablesTest, GlobalState) {
    Value out;
    GetValue("NaN", &out.v);
    uint64_t bits;
    std::memcpy(&bits, &out.v.real, 8);
    EXPECT_EQ(bits, 0x7FF8000000000000ull);
    GetValue("infinity", &out.v);
    std::memcpy(&bits, &out.v.real, 8);
    EXPECT_EQ(bits, 0x7FF0000000000000ull);
    GetValue("pointer_invalid", &out.v);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_PTR);
    EXPECT_EQ(out.v.v64, -1);

    Set("score", 2.5);
    EXPECT_EQ(Get("score"), 2) << "halves round to even";
    Set("health", 12.5);
    EXPECT_EQ(Get("health"), 12.5) << "unrounded";
    Set("error_occurred", 0.5);
    EXPECT_EQ(Get("error_occurred"), 1);
    Set("error_occurred", 0.49);
    EXPECT_EQ(Get("error_occurred"), 0);

    EXPECT_EQ(ErrorFrom([&] { Set("room_speed", 0.4); }), "Trying to set the room speed to a value <= 0.");
    Set("room_speed", 30);
    EXPECT_EQ(Get("room_speed"), 30);

    EXPECT_EQ(Get("room_width"), -1) << "no room";
    g_CurrentRoom = &room;
    Set("room_width", 800.6);
    EXPECT_EQ(room.width, 801);
    EXPECT_EQ(Get("instance_count"), 0);
    GetValue("instance_id", &out.v, 0);
    EXPECT_EQ(Ref_Index(out.v.v64), -4) << "no instance at that position";

    Value caption;
    RValue_SetString(&caption.v, "Score: ");
    EXPECT_TRUE(BuiltinVariable_Set(instance, Id("caption_score"), INT_MIN, &caption.v));
    GetValue("caption_score", &out.v);
    EXPECT_EQ(out.v.str, caption.v.str) << "the stored text record is shared";
    Value none;
    RValue_InitReal(&none.v, 1);
    BuiltinVariable_Set(instance, Id("caption_score"), INT_MIN, &none.v);
    GetValue("caption_score", &out.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&out.v), "");
}

} // namespace

namespace {

TEST_F(BuiltinVariablesTest, WorkingDirectoryIsFixedByTheFirstGameFilePath) {
    EXPECT_STREQ(GetWorkingDirectory("/games/demo/data.win"), "/games/demo/");
    EXPECT_STREQ(GetWorkingDirectory("/elsewhere/other.win"), "/games/demo/") << "later calls change nothing";
    Value out;
    GetValue("working_directory", &out.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&out.v), "/games/demo/");
}

} // namespace

namespace {

TEST_F(BuiltinVariablesTest, BoundingBoxIsRecomputedWhenOutOfDate) {
    instance->bbox_left = instance->bbox_right = -1000; // a stale box
    instance->instanceFlags |= INSTANCE_BBOX_DIRTY;
    ASSERT_TRUE(Set("x", 40));
    ASSERT_TRUE(Set("y", 25));
    EXPECT_EQ(Get("bbox_left"), 40); // without a sprite the box is the instance's point
    EXPECT_EQ(Get("bbox_top"), 25);
    EXPECT_EQ(instance->instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
}

TEST_F(BuiltinVariablesTest, RoomSetterGoesThroughTheRoomCommand) {
    int32_t before = g_NewRoomRequest;
    EXPECT_EQ(ErrorFrom([&] { Set("room", 5); }), "Unexisting room number: 5");
    EXPECT_EQ(g_NewRoomRequest, -400) << "a missing room ends the game after the error";
    g_NewRoomRequest = before;
}

TEST_F(BuiltinVariablesTest, DirectoryVariablesEndInASeparator) {
    for (const char* name : {"game_save_id", "program_directory"}) {
        Value out;
        GetValue(name, &out.v);
        std::string text = RValue_StringOrEmpty(&out.v);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.back(), '/') << name;
    }
    Value save;
    GetValue("game_save_id", &save.v);
    std::string prefix = GetSavePrePend();
    EXPECT_EQ(std::string(RValue_StringOrEmpty(&save.v)).rfind(prefix, 0), 0u) << "the save prefix itself";
}

} // namespace

namespace {

TEST_F(BuiltinVariablesTest, ViewVariablesAddressTheRoomsViews) {
    Value out;
    for (const char* name : {"view_xview", "view_angle", "view_hborder", "view_object", "view_current"})
        EXPECT_EQ(Get(name, 0), -1) << name << " without a room";
    EXPECT_TRUE(Set("view_xview", 12.75, 2)) << "nothing without a room, and no error";

    g_CurrentRoom = &room;
    // The rectangle and angle keep fractions; the borders, speeds and target round.
    const struct {
        const char* name;
        double written, read;
    } cases[] = {
        {"view_xview", 12.75, 12.75}, {"view_yview", -3.5, -3.5}, {"view_wview", 320.25, 320.25},
        {"view_hview", 240.5, 240.5}, {"view_angle", 45.5, 45.5}, {"view_hborder", 10.5, 10},
        {"view_vborder", 11.6, 12},   {"view_hspeed", 2.4, 2},    {"view_vspeed", -1, -1},
        {"view_object", 100003.2, 100003},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Set(c.name, c.written, 2)) << c.name;
        EXPECT_EQ(Get(c.name, 2), c.read) << c.name;
    }
    EXPECT_EQ(room.views[2].xview, 12.75f);
    EXPECT_EQ(room.views[2].hborder, 10);
    EXPECT_EQ(room.views[2].object, 100003);
    EXPECT_EQ(room.views[0].xview, 0) << "other views are untouched";
    Set("view_yview", 7, 8);
    EXPECT_EQ(room.views[0].yview, 7) << "an index outside 0..7 addresses view 0";

    g_CurrentView = 3;
    EXPECT_EQ(Get("view_current"), 3);
    EXPECT_FALSE(Set("view_current", 1)) << "read-only";
    g_CurrentView = 0;

    Value caption;
    RValue_SetString(&caption.v, "Level 1");
    EXPECT_TRUE(BuiltinVariable_Set(instance, Id("room_caption"), INT_MIN, &caption.v));
    EXPECT_EQ(room.caption, "Level 1");
    GetValue("room_caption", &out.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&out.v), "Level 1");
    Set("room_caption", 5);
    EXPECT_EQ(room.caption, "") << "any other kind clears it";
}

} // namespace
