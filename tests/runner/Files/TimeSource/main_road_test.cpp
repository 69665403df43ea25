// The road the game's input and text libraries take: a compiled function, registered by name,
// creates a one-frame time source with a method callback and starts it; from then on the
// method runs once in every step, in the step's time-source phase, over frames of uneven
// length on the virtual clock.
#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Support/Support_Timing.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

// Bound at load, as the game's built-in references are.
BuiltinReference g_time_source_create = {"time_source_create", -1};
BuiltinReference g_time_source_start = {"time_source_start", -1};

struct Tick {
    int frame;
    CInstance* self;
    int argc;
};
std::vector<Tick> g_Ticks;
int g_Frame = 0;

RValue& kwl_Script_on_tick(CInstance* self, CInstance*, RValue& result, int argc, RValue**) {
    StackTraceScope trace("kwl_Script_on_tick", 1);
    RunTrace("time source");
    g_Ticks.push_back({g_Frame, self, argc});
    return result;
}

//   ts = time_source_create(time_source_game, 1, time_source_units_frames, method(self, on_tick), [], -1);
//   time_source_start(ts);
RValue& kwl_Script_input_init(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_Script_input_init", 1);
    RValue local[7];
    for (RValue& v : local) makers::Undefined(&v);
    makers::Real(&local[0], 0);
    makers::Real(&local[1], 1);
    makers::Real(&local[2], 1);
    RValue_SetMethod(&local[3], kwl_Script_on_tick, reinterpret_cast<VXObjectBase*>(self));
    makers::Array(&local[4], 0);
    makers::Real(&local[5], -1);
    RValue* args[6] = {&local[0], &local[1], &local[2], &local[3], &local[4], &local[5]};
    Builtin_Call(g_time_source_create, self, other, &local[6], 6, args);
    RValue* start[1] = {&local[6]};
    Builtin_Call(g_time_source_start, self, other, &result, 1, start);
    for (RValue& v : local) RValue_Release(&v);
    return result;
}

CompiledFunctionEntry g_Table[] = {
    {"kwl_Script_on_tick", {.script = kwl_Script_on_tick}, nullptr},
    {"kwl_Script_input_init", {.script = kwl_Script_input_init}, nullptr},
};

struct Clock {
    int64_t now = 1000000;
};
int64_t ClockNow(void* c) { return static_cast<Clock*>(c)->now; }
void ClockSleep(void* c, int64_t us) { static_cast<Clock*>(c)->now += us; }

class MainRoadTest : public RunTest {
protected:
    Clock clock;

    CInstance* BuildGame();

    void SetUp() override {
        RunTest::SetUp();
        VirtualClock v{ClockNow, ClockSleep, &clock};
        Timing_SetVirtualClock(&v);
        g_TimingMethod = 2; // no pacing: the test sets every frame's length
        g_FrameLimiter = false;
        InitFunctions_Time();
        Code_RegisterCompiledFunctions(g_Table, 2);
        for (BuiltinReference* ref : {&g_time_source_create, &g_time_source_start})
            ASSERT_TRUE(Function_Find(ref->name, &ref->index));
        g_Ticks.clear();
    }
    void TearDown() override {
        Code_ClearCompiledGame();
        Timing_SetVirtualClock(nullptr);
        g_TimingMethod = 1;
        g_FrameLimiter = true;
        RunTest::TearDown();
    }
};

// One persistent instance whose Create event runs the library's set-up; its Begin Step sets an
// alarm that rings in the same step.
CInstance* MainRoadTest::BuildGame() {
    int32_t row = Code_FindCompiledFunction("kwl_Script_input_init");
    if (row < 0) return nullptr;
    static CompiledScriptFunction s_init;
    s_init = Code_GetCompiledFunction(row)->script;
    int32_t obj = Object_Define("obj_input",
                                {{0, 0,
                                  [](CInstance* self, CInstance* other) {
                                      RValue result;
                                      makers::Undefined(&result);
                                      s_init(self, other, result, 0, nullptr);
                                  }},
                                 {3, 1, [](CInstance* self, CInstance*) { self->alarm[0] = 1; }},
                                 {2, 0, {}}},
                                true);
    DefineRooms({{{100000, obj, 0, 0}}, {}});
    g_Running = true;
    Run_GameInit(false);
    return InstanceMap_Find(100000);
}

TEST_F(MainRoadTest, TheMethodRunsOncePerStepInTheTimeSourcePhase) {
    CInstance* instance = BuildGame();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(TimeSource_Exists(3));

    const int64_t lengths[] = {16667, 1000, 50000, 16666, 250000, 33333, 0, 2000000};
    constexpr int kFrames = 120;
    constexpr int kRoomChangeFrame = 57;
    onTrace = [](const std::string& line) {
        if (g_Frame == kRoomChangeFrame && line == "event 3 1 100000") g_NewRoomRequest = 1;
    };
    for (g_Frame = 0; g_Frame < kFrames; ++g_Frame) {
        trace.clear();
        clock.now += lengths[g_Frame % 8];
        Run_Frame();
        size_t begin = IndexOf("event 3 1"), tick = IndexOf("time source"), alarm = IndexOf("event 2 0");
        if (g_Frame == kRoomChangeFrame) {
            EXPECT_EQ(tick, trace.size()) << "no time-source phase while a room change is pending";
            continue;
        }
        ASSERT_LT(tick, trace.size()) << "frame " << g_Frame;
        EXPECT_LT(begin, tick) << "frame " << g_Frame;
        EXPECT_LT(tick, alarm) << "frame " << g_Frame;
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "time source"), 1) << "frame " << g_Frame;
    }
    EXPECT_EQ(g_CurrentRoomIndex, 1) << "the instance was carried into the next room";
    ASSERT_EQ(g_Ticks.size(), static_cast<size_t>(kFrames - 1));
    for (const Tick& t : g_Ticks) {
        EXPECT_EQ(t.self, instance) << "the method's bound self";
        EXPECT_EQ(t.argc, 0);
    }
}

TEST_F(MainRoadTest, CallLaterSourcesEndWithTheGameAndAtRestart) {
    ASSERT_NE(BuildGame(), nullptr);
    Value callback;
    RValue_SetMethod(&callback.v, kwl_Script_on_tick, nullptr);
    TimeSource_CallLater(5, 1, &callback.v, false);
    ASSERT_EQ(TimeSource_Count(), 2);
    g_NewRoomRequest = ROOM_REQUEST_RESTART;
    Run_Frame();
    EXPECT_EQ(TimeSource_Count(), 2) << "the game's source stays, the new game made another, call_later's went";
    EXPECT_TRUE(TimeSource_Exists(3));

    // The restart collected everything nothing roots, the test's method among it: make another.
    Value again;
    RValue_SetMethod(&again.v, kwl_Script_on_tick, nullptr);
    TimeSource_CallLater(5, 1, &again.v, false);
    g_NewRoomRequest = ROOM_REQUEST_END;
    Run_Frame();
    ASSERT_FALSE(g_Running);
    Run_EndGame(); // as the main loop does once the game stops running
    EXPECT_EQ(TimeSource_Count(), 2);
}

} // namespace
