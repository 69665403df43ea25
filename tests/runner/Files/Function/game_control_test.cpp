// Room and game control, frame timing, the geometry tests and the unit's registration.
#include <string>

#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"
#include "runner/Files/Function/GameFixture.h"

namespace {

class GameControlTest : public GameBuiltinTest {
protected:
    void SetUp() override {
        GameBuiltinTest::SetUp();
        for (int r = 0; r < 3; ++r) {
            g_RoomTable.push_back(new CRoom());
            g_RoomTable.back()->name = "rm_" + std::to_string(r);
        }
        g_RoomOrder = {0, 1, 2};
        g_ExitCode = 0;
    }
    void TearDown() override {
        g_ExitCode = 0;
        g_RoomOrder.clear();
        GameBuiltinTest::TearDown();
    }
    double Geometry(const char* name, std::vector<double> values) {
        std::vector<RValue> args;
        for (double d : values) args.push_back(Real(d));
        BuiltinFunction fn = Builtin(name);
        if (!fn) return -99;
        fn(result.v, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        return ResultReal();
    }
    int32_t ResultRoom() {
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_REF);
        EXPECT_EQ(Ref_Tag(result->v64), REFTAG_ROOM);
        return Ref_Index(result->v64);
    }
};

TEST_F(GameControlTest, TheGroupRegistersTheHundredInOrder) {
    const char* names[] = {
        "move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap",
        "move_towards_point", "move_contact_solid", "move_contact_all", "move_outside_solid", "move_outside_all",
        "move_and_collide", "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set", "motion_add",
        "distance_to_point", "distance_to_object", "sphere_is_visible", "path_start", "path_end", "mp_linear_step",
        "mp_linear_path", "mp_linear_step_object", "mp_linear_path_object", "mp_potential_settings",
        "mp_potential_step", "mp_potential_path", "mp_potential_step_object", "mp_potential_path_object",
        "mp_grid_create", "mp_grid_destroy", "mp_grid_clear_all", "mp_grid_clear_cell", "mp_grid_clear_rectangle",
        "mp_grid_add_cell", "mp_grid_get_cell", "mp_grid_add_rectangle", "mp_grid_add_instances", "mp_grid_path",
        "mp_grid_draw", "mp_grid_to_ds_grid", "collision_point", "collision_point_list", "collision_rectangle",
        "collision_rectangle_list", "collision_circle", "collision_circle_list", "collision_ellipse",
        "collision_ellipse_list", "collision_line", "collision_line_list", "instance_find", "instance_exists",
        "instance_number", "instance_position", "instance_position_list", "instance_nearest", "instance_furthest",
        "instance_place", "instance_place_list", "instance_create_depth", "instance_create_layer", "instance_copy",
        "instance_change", "instance_destroy", "position_empty", "position_meeting", "position_destroy",
        "position_change", "instance_id_get", "instance_deactivate_all", "instance_deactivate_object",
        "instance_deactivate_region", "instance_activate_all", "instance_activate_object", "instance_activate_region",
        "room_goto", "room_goto_previous", "room_goto_next", "room_previous", "room_next", "room_restart", "game_end",
        "game_restart", "game_load", "game_save", "game_save_buffer", "game_load_buffer", "game_change", "sleep",
        "scheduler_resolution_set", "scheduler_resolution_get", "point_in_rectangle", "point_in_triangle",
        "point_in_circle", "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle",
    };
    static_assert(sizeof(names) / sizeof(names[0]) == 100);
    int32_t first = -1;
    ASSERT_TRUE(Function_Find(names[0], &first));
    for (int32_t k = 0; k < 100; ++k) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(names[k], &id)) << names[k];
        EXPECT_EQ(id, first + k) << names[k];
    }
    EXPECT_EQ(Builtin("sphere_is_visible"), &F_sphere_is_visible);
    int32_t id = -1;
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = 0;
    ASSERT_TRUE(Function_Find("move_and_collide", &id));
    Function_GetInfo(id, &name, &fn, &argc);
    EXPECT_EQ(argc, 5);
    InitFunctions_Game();
    EXPECT_TRUE(Function_Find("rectangle_in_circle", &id));
    EXPECT_EQ(id, first + 99) << "a second run registers nothing again";
}

TEST_F(GameControlTest, RoomChangesPostRequestsTheLastOneWins) {
    g_CurrentRoomIndex = 0;
    RValue one = Real(1), nine = Real(9), roomRef = RefValue(REFTAG_ROOM, 2);
    Call("room_goto", nullptr, {&one});
    Call("room_goto", nullptr, {&roomRef});
    EXPECT_EQ(g_NewRoomRequest, 2) << "the second request wins";
    // The message starts with the name of the built-in the dispatcher is running.
    EXPECT_NE(ErrorFrom([&] { Call("room_goto", nullptr, {&nine}); })
                  .find(" argument 1 invalid reference to (room) - requested 9 max is 3"),
              std::string::npos);

    struct Neighbour {
        const char* name;
        int32_t room, expected;
    } neighbours[] = {{"room_next", 0, 1}, {"room_next", 2, -1}, {"room_previous", 0, -1},
                      {"room_previous", 2, 1}, {"room_next", 9, -1}};
    for (const Neighbour& n : neighbours) {
        RValue room = Real(n.room);
        Call(n.name, nullptr, {&room});
        EXPECT_EQ(ResultRoom(), n.expected) << n.name << " " << n.room;
    }
    g_RoomOrder = {0, 2};
    Call("room_next", nullptr, {&one});
    EXPECT_EQ(ResultRoom(), -1) << "not in the room order";

    g_NewRoomRequest = -1;
    g_CurrentRoomIndex = 2;
    EXPECT_EQ(ErrorFrom([&] { Fast_room_goto_next(); }), "Moving to next room after the last room.");
    EXPECT_EQ(g_NewRoomRequest, -400);
    g_NewRoomRequest = -1;
    Call("room_restart", nullptr, {});
    EXPECT_EQ(g_NewRoomRequest, 2);
    Call("room_goto_previous", nullptr, {});
    EXPECT_EQ(g_NewRoomRequest, 0);
}

TEST_F(GameControlTest, GameEndRecordsTheCodeAndRefusesLaterRoomChanges) {
    RValue three = Real(3), one = Real(1);
    testing::internal::CaptureStdout();
    Call("game_end", nullptr, {&three});
    Call("room_goto", nullptr, {&one});
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_EQ(g_NewRoomRequest, -100) << "the game still ends";
    EXPECT_NE(log.find("###game_end###3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Unable to change room when exiting the game\n"), std::string::npos) << log;

    g_NewRoomRequest = -1;
    testing::internal::CaptureStdout();
    Fast_game_end(0, nullptr);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_ExitCode, 3) << "no argument keeps the code";
    EXPECT_NE(log.find("###game_end###3\n"), std::string::npos) << log;
    Call("game_restart", nullptr, {});
    EXPECT_EQ(g_NewRoomRequest, -200);
}

// Waits handed to the clock's timer, in 100 ns units; the counter stands still.
std::vector<int64_t> g_Waits;
int64_t StillCounter(void*) { return 0; }
void RecordWait(void*, int64_t hundredNs) { g_Waits.push_back(hundredNs); }

TEST_F(GameControlTest, SleepCapsAtThreeSecondsWithoutWrapping) {
    ClockMachine machine{10000000, StillCounter, RecordWait, nullptr};
    Timing_SetMachine(&machine);
    for (double ms : {2.0, 5000.0, 3000000.0, 0.0}) {
        g_Waits.clear();
        RValue arg = Real(ms);
        Call("sleep", nullptr, {&arg});
        int64_t total = 0;
        for (int64_t w : g_Waits) total += w;
        EXPECT_EQ(total, std::min(ms * 1000, 3000000.0) * 10) << ms;
    }
    Timing_SetMachine(nullptr);
    RValue five = Real(5);
    Call("scheduler_resolution_set", nullptr, {&five});
    Call("scheduler_resolution_get", nullptr, {});
    EXPECT_EQ(ResultReal(), Scheduler_GetResolution());
}

TEST_F(GameControlTest, GeometryTestsAtTheirEdges) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 0, 0, 10}, 0}, // corners are not reordered
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"point_in_triangle", {1, 1, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0}, // u + v = 1 is outside
        {"point_in_triangle", {1, 1, 0, 0, 1, 1, 2, 2}, 0},   // collinear
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {10, 10, 0, 0, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2}, // touching along an edge
        {"rectangle_in_rectangle", {-5, 4, 15, 6, 4, -5, 6, 15}, 2},  // a cross: edges meet
        {"rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 3, 3}, 2},    // destination inside
        {"rectangle_in_rectangle", {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 2}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 0, 0, 2}, 2},
        {"rectangle_in_circle", {3, 3, 10, 10, 0, 0, 2}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-100, -100, 100, 100, 0, 0, 10, 0, 0, 10}, 2}, // triangle inside
        {"rectangle_in_triangle", {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {6, 6, 8, 8, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_triangle", {10, 0, 12, 2, 0, 0, 10, 0, 0, 10}, 0}, // touching a corner only
    };
    for (const Case& c : cases) {
        std::string args;
        for (double d : c.args) args += std::to_string(d) + " ";
        EXPECT_EQ(Geometry(c.name, c.args), c.expected) << c.name << "(" << args << ")";
    }
}

} // namespace
