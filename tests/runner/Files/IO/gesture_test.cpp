// Touch gestures from pointer messages sent through the window procedure, with time from the
// injectable clock: the recognisers, their events on the instances under the gesture and the
// global forms, and `event_data` during an event.
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/Gesture_Class.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/Gesture_Settings.h"
#include "Files/IO/Gesture_TwoFinger.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"
#include "runner/Files/Run/RunFixture.h"
#include "tests/common/TestSprites.h"

namespace hw = host::window;

namespace {

constexpr int64_t kStep = 16667;  // µs, 60 steps a second

// What a gesture handler saw: its event, the instance and the map's values.
struct Seen {
    int32_t subtype;
    int32_t instance;
    int32_t map;
    std::map<std::string, double> values;
};

class GestureTest : public RunTest {
protected:
    SharedRunnerBlock block{};
    hw::Window* window = nullptr;
    int64_t now = 1000000;
    VirtualClock clock{[](void* c) { return *static_cast<int64_t*>(c); }, [](void* c, int64_t us) { *static_cast<int64_t*>(c) += us; },
                       &now};
    std::vector<Seen> seen;

    void SetUp() override {
        RunTest::SetUp();
        BuiltinVariables_Init();
        BuiltinVariables_RegisterInstance();
        BuiltinVariables_RegisterGlobal();
        Timing_SetVirtualClock(&clock);
        IO_Init();
        hw::Initialise(hw::Backend::NoWindow);
        SharedRunnerBlock_SetDefaults(&block);
        block.clientWidth = 640;
        block.clientHeight = 480;
        g_SharedRunnerBlock = &block;
        g_DisplayWidth = 640;
        g_DisplayHeight = 480;
        g_ApplicationSurfaceWidth = 640;
        g_ApplicationSurfaceHeight = 480;
        Port_InitAll();
        hw::CreateParams params;
        params.width = 640;
        params.height = 480;
        window = hw::Window::Create(params);
        window->Show();
        g_MainWindow = window;
        g_GestureSettings = GestureSettings{};
    }
    void TearDown() override {
        Gesture_FreeAll();
        g_MainWindow = nullptr;
        hw::Shutdown();
        g_SharedRunnerBlock = nullptr;
        g_DisplayWidth = g_DisplayHeight = 0;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        Sprite_FreeAll();
        CViewCameraManager::FreeAll();
        IO_Clear();
        g_GestureSettings = GestureSettings{};
        Timing_SetVirtualClock(nullptr);
        BuiltinVariables_Free();
        RunTest::TearDown();
    }

    // A handler that records what it saw of the event map.
    TestHandler Watch(int32_t subtype) {
        return {13, subtype, [this, subtype](CInstance* self, CInstance*) {
                    Seen s{subtype, self->id, g_GestureEventMap, {}};
                    // What a script reads as event_data: a ds_map reference to the same map.
                    Value data;
                    EXPECT_TRUE(BuiltinVariable_Get(self, BuiltinVariable_Find("event_data"), INT_MIN, &data.v));
                    EXPECT_EQ(int32_t(uint32_t(data.v.v64)), g_GestureEventMap);
                    if (CDS_Map* m = g_DsMaps.Get(g_GestureEventMap)) {
                        for (MapEntry* e = m->FindFirst(); e; e = m->FindNext(&e->key))
                            s.values[RValue_StringOrEmpty(&e->key)] = RValue_ToReal(&e->value);
                    }
                    seen.push_back(s);
                }};
    }
    std::vector<TestHandler> WatchAll(std::initializer_list<int32_t> subtypes) {
        std::vector<TestHandler> handlers;
        for (int32_t k : subtypes) handlers.push_back(Watch(k));
        return handlers;
    }
    // Instance 100000 of an object with the handlers, its 32 x 32 box at (100, 100).
    CInstance* Start(std::vector<TestHandler> handlers, std::vector<TestHandler> second = {}) {
        TestSprite sprite;
        sprite.width = sprite.height = 32;
        sprite.bboxRight = sprite.bboxBottom = 31;
        int32_t obj = Object_Define("obj_touch", std::move(handlers));
        std::vector<PlacedInstance> placed = {{100000, obj, 100, 100}};
        if (!second.empty()) placed.push_back({100001, Object_Define("obj_far", std::move(second)), 400, 400});
        DefineRooms({placed});
        g_Running = true;
        Run_GameInit(false);
        int32_t spriteIndex = Sprite_Add(sprite);
        for (int32_t id : {100000, 100001}) {
            if (CInstance* i = InstanceMap_Find(id)) {
                i->sprite_index = spriteIndex;
                i->MarkBoxDirty();
            }
        }
        IO_StartStep();
        return InstanceMap_Find(100000);
    }
    // One step: the input latch, then the mouse phase, `us` after the last.
    void Step(int64_t us = kStep) {
        now += us;
        seen.clear();
        trace.clear();
        IO_StartStep();
        HandleMouse();
    }
    void Touch(uint32_t message, int id, int x, int y) {
        int32_t sx = x, sy = y;
        window->ClientToScreen(&sx, &sy);
        MainWindowProc(window->Handle(), message, uint64_t(id), hw::PackPoint(sx, sy));
    }
    void Down(int id, int x, int y) { Touch(hw::kMsgPointerDown, id, x, y); }
    void Move(int id, int x, int y) { Touch(hw::kMsgPointerUpdate, id, x, y); }
    void Up(int id, int x, int y) { Touch(hw::kMsgPointerUp, id, x, y); }
    // Two fingers on a line through (cx, cy), r pixels each side, turned `degrees` clockwise.
    void Pair(uint32_t message, double cx, double cy, double r, double degrees) {
        double a = degrees / 57.29577951308232;
        int dx = int(std::lround(r * std::cos(a))), dy = int(std::lround(r * std::sin(a)));
        Touch(message, 1, int(cx) - dx, int(cy) - dy);
        Touch(message, 2, int(cx) + dx, int(cy) + dy);
    }
    static int32_t CountOfType(int32_t type) {
        int32_t n = 0;
        for (const CGesture* g : g_Gestures) n += g->type == type;
        return n;
    }
    std::vector<int32_t> Subtypes() const {
        std::vector<int32_t> out;
        for (const Seen& s : seen) out.push_back(s.subtype);
        return out;
    }
    const Seen* Find(int32_t subtype) const {
        for (const Seen& s : seen)
            if (s.subtype == subtype) return &s;
        return nullptr;
    }
};

using Kinds = std::vector<int32_t>;

TEST_F(GestureTest, AQuickTapFiresWhenTheFingerLiftsAndItsMapLastsTheStep) {
    Start(WatchAll({0, 1}));
    Down(7, 110, 112);
    Step();
    EXPECT_TRUE(seen.empty());
    Up(7, 110, 112);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{0}));
    const Seen& tap = seen[0];
    EXPECT_EQ(tap.instance, 100000);
    EXPECT_EQ(tap.values.at("tapcount"), 1);
    EXPECT_EQ(tap.values.at("touch"), 0);
    EXPECT_EQ(tap.values.at("rawposX"), 110);
    EXPECT_EQ(tap.values.at("rawposY"), 112);
    EXPECT_EQ(tap.values.at("posX"), 110) << "the room is the window without views";
    EXPECT_EQ(tap.values.at("guiposY"), 112);
    EXPECT_EQ(tap.values.at("rawstartposX"), 110);
    EXPECT_EQ(tap.values.size(), 21u) << "20 keys and the tap count";
    EXPECT_EQ(g_GestureEventMap, -1) << "only during the event";
    ASSERT_NE(g_DsMaps.Get(tap.map), nullptr);
    Step(200000);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(g_DsMaps.Get(tap.map), nullptr) << "gone at the next gesture step";
}

TEST_F(GestureTest, RepeatedTapsCountAndTheSecondIsADoubleTap) {
    Start(WatchAll({0, 1}));
    for (int tap = 1; tap <= 3; ++tap) {
        Down(1, 105 + tap, 120);
        Step(30000);
        Up(1, 105 + tap, 120);
        Step(30000);
        std::vector<int32_t> expected = tap == 2 ? Kinds{0, 1} : Kinds{0};
        ASSERT_EQ(Subtypes(), expected) << "tap " << tap;
        EXPECT_EQ(seen[0].values.at("tapcount"), tap);
    }
    // Past the double-tap time a new touch starts counting again.
    Step(200000);
    Down(1, 110, 120);
    Step();
    Up(1, 110, 120);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{0}));
    EXPECT_EQ(seen[0].values.at("tapcount"), 1);
}

TEST_F(GestureTest, WithoutTapCountingASingleTapWaitsForTheDoubleTapTime) {
    g_GestureSettings.tapCount = false;
    Start(WatchAll({0, 1}));
    Down(1, 110, 110);
    Step();
    Up(1, 110, 110);
    Step();
    EXPECT_TRUE(seen.empty());
    Step(50000);
    EXPECT_TRUE(seen.empty());
    Step(60000);
    ASSERT_EQ(Subtypes(), (Kinds{0}));
    EXPECT_EQ(seen[0].values.at("tapcount"), 1);

    // A quick second tap is a double tap and no tap.
    Down(1, 110, 110);
    Step();
    Up(1, 110, 110);
    Step();
    Down(1, 111, 110);
    Step(30000);
    EXPECT_TRUE(seen.empty());
    Up(1, 111, 110);
    Step();
    EXPECT_EQ(Subtypes(), (Kinds{1}));
    Step(200000);
    EXPECT_TRUE(seen.empty());
}

TEST_F(GestureTest, AStillFingerStartsADragAfterTheDragTime) {
    Start(WatchAll({0, 2, 3, 4, 5}));
    Down(1, 110, 110);
    Step();
    for (int i = 0; i < 9; ++i) Step();  // 0.15 s
    EXPECT_TRUE(seen.empty());
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{2}));
    EXPECT_EQ(seen[0].values.at("rawposX"), 110);
    EXPECT_EQ(seen[0].values.at("diffX"), 0);
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_TRUE(seen.empty()) << "no dragging without movement";
    }
    Up(1, 110, 110);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{4}));
    EXPECT_EQ(seen[0].values.at("isflick"), 0);
}

TEST_F(GestureTest, ASwipeEndsWithAFlickAndKeepsTheTargetsOfItsStart) {
    CInstance* target = Start(WatchAll({2, 3, 4, 5}));
    Down(1, 105, 105);
    Step();
    Move(1, 125, 105);  // 20 pixels in a step: more than 0.1 inch
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{2})) << "the drag starts where the finger went down";
    EXPECT_EQ(seen[0].values.at("rawposX"), 105);

    // The dragging events follow the finger even off the instance.
    Move(1, 200, 105);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{3}));
    EXPECT_EQ(seen[0].values.at("rawdiffX"), 75);
    EXPECT_EQ(seen[0].instance, 100000);

    // An instance made under the finger after the start gets none of the later events; the
    // first target keeps them wherever it goes.
    CInstance* late = Command_CreateInstanceDepth(target->object_index, 290, 90, 0, nullptr, nullptr);
    ASSERT_NE(late, nullptr);
    late->sprite_index = target->sprite_index;
    late->MarkBoxDirty();
    target->x = 10;
    target->MarkBoxDirty();
    Move(1, 300, 105);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{3}));
    EXPECT_EQ(seen[0].instance, 100000);
    Up(1, 300, 105);
    Step();
    // The flick adds the instances under the end to the targets.
    ASSERT_EQ(Subtypes(), (Kinds{4, 5, 5}));
    EXPECT_EQ(seen[0].instance, 100000);
    EXPECT_EQ(seen[0].values.at("isflick"), 1);
    EXPECT_EQ(seen[1].values.at("rawdiffX"), 100);
    EXPECT_EQ(seen[1].instance, 100000);
    EXPECT_EQ(seen[2].instance, late->id);
    late->x = 600;
    late->MarkBoxDirty();
    target->x = 100;
    target->MarkBoxDirty();
    // A slow release is no flick.
    Down(1, 105, 105);
    Step();
    Move(1, 130, 105);
    Step();
    Move(1, 131, 105);
    Step();
    Up(1, 131, 105);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{4}));
    EXPECT_EQ(seen[0].values.at("isflick"), 0) << "one pixel in a step is below 2 inches a second";
}

TEST_F(GestureTest, GlobalEventsReachInstancesWhereverTheGestureIs) {
    // Only the far object's global tap: the step still runs.
    Start({}, {Watch(64), Watch(0)});
    Down(1, 20, 20);
    Step();
    Up(1, 20, 20);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{64}));
    EXPECT_EQ(seen[0].instance, 100001);
    EXPECT_EQ(seen[0].values.at("rawposX"), 20);
}

TEST_F(GestureTest, NothingRunsWithoutGestureEvents) {
    Start({{6, 0, {}}});
    Down(1, 110, 110);
    Step();
    Up(1, 110, 110);
    Step();
    EXPECT_TRUE(g_TouchHistories.empty());
    EXPECT_TRUE(g_Gestures.empty());
    EXPECT_TRUE(g_GestureEvents.empty());
}

TEST_F(GestureTest, HistoriesFollowFingersAndStayOneStepAfterTheyLift) {
    Start(WatchAll({0}));
    Down(1, 10, 10);
    Step();
    ASSERT_EQ(g_TouchHistories.size(), 1u);
    Down(2, 50, 60);
    Move(1, 30, 10);
    Step();
    ASSERT_EQ(g_TouchHistories.size(), 2u);
    const TouchHistory* first = g_TouchHistories[0];
    EXPECT_EQ(first->device, 0);
    EXPECT_EQ(g_TouchHistories[1]->device, 1);
    const TouchSample& newest = first->samples[first->Newest()];
    EXPECT_EQ(newest.x, 30);
    EXPECT_FLOAT_EQ(newest.velX, (20.0f / 96.0f) / (float(kStep) / 1e6f)) << "inches per second at 96 dpi";
    for (int i = 0; i < 70; ++i) Step();
    int32_t kept = 0;
    for (int32_t s = first->Newest(); s >= 0; s = first->Older(s)) ++kept;
    EXPECT_EQ(kept, kTouchSamples - 1) << "the ring keeps the newest";
    Up(1, 30, 10);
    Step();
    EXPECT_EQ(g_TouchHistories.size(), 2u);
    EXPECT_TRUE(g_TouchHistories[0]->released);
    Step();
    ASSERT_EQ(g_TouchHistories.size(), 1u);
    EXPECT_EQ(g_TouchHistories[0]->device, 1);
}

// ---- Two fingers ------------------------------------------------------------------------------

TEST_F(GestureTest, SpreadingTwoFingersPinchesOutUntilOneLifts) {
    Start(WatchAll({6, 7, 8, 9}));
    Down(1, 90, 116);
    Down(2, 142, 116);  // midpoint (116, 116) over the instance
    Step();
    Move(1, 84, 116);
    Move(2, 148, 116);
    Step();
    EXPECT_EQ(CountOfType(4), 0) << "0.0625 inch from touch-down is within the pinch distance";
    Move(1, 78, 116);
    Move(2, 154, 116);
    Step();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(CountOfType(4), 1) << "made at the end of the step";
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{6}));
    EXPECT_EQ(seen[0].values.at("relativescale"), 1);
    EXPECT_EQ(seen[0].values.at("rawmidpointX"), 116);
    EXPECT_EQ(seen[0].values.at("rawposX1"), 78);
    EXPECT_EQ(seen[0].values.at("touch2"), 1);
    EXPECT_EQ(seen[0].values.size(), 23u);
    double previous = 1;
    for (int i = 1; i <= 3; ++i) {
        Move(1, 78 - 8 * i, 116);
        Move(2, 154 + 8 * i, 116);
        Step();
        ASSERT_EQ(Subtypes(), (Kinds{8})) << i;
        EXPECT_GT(seen[0].values.at("relativescale"), 1);
        EXPECT_GT(seen[0].values.at("absolutescale"), previous);
        EXPECT_EQ(seen[0].values.at("rawmidpointX"), 116) << "fixed at the start";
        previous = seen[0].values.at("absolutescale");
    }
    Step();
    EXPECT_TRUE(seen.empty()) << "nothing while the fingers rest";
    Move(2, 170, 116);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{7}));
    EXPECT_LT(seen[0].values.at("relativescale"), 1);
    Up(2, 170, 116);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{9}));
    EXPECT_EQ(seen[0].values.at("absolutescale"), 1);
    EXPECT_EQ(CountOfType(4), 0);
}

TEST_F(GestureTest, FingersAtRestOrMovingTogetherDoNotPinch) {
    Start(WatchAll({6}));
    Down(1, 90, 116);
    Down(2, 142, 116);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(CountOfType(4), 0);
    for (int i = 1; i <= 6; ++i) {
        Move(1, 90 + 6 * i, 116 + i);
        Move(2, 142 + 6 * i, 116 - i);
        Step();
        EXPECT_TRUE(seen.empty());
    }
    EXPECT_EQ(CountOfType(4), 0);
    // One finger still, the other moving across the line between them: no cone.
    for (int i = 1; i <= 6; ++i) {
        Move(2, 178, 110 + 8 * i);
        Step();
    }
    EXPECT_EQ(CountOfType(4), 0);
}

TEST_F(GestureTest, AThirdFingerLeavesARunningPinchAlone) {
    Start(WatchAll({6, 7, 8, 9}));
    Down(1, 90, 116);
    Down(2, 142, 116);
    Step();
    Move(1, 70, 116);
    Step();
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{6}));
    Down(3, 300, 116);
    Step();
    for (int i = 1; i <= 5; ++i) {
        Move(3, 300 - 20 * i, 116);  // towards finger 2
        Step();
        EXPECT_EQ(CountOfType(4), 1) << i;
        for (int32_t k : Subtypes()) EXPECT_NE(k, 6);
    }
}

TEST_F(GestureTest, TurningFiveDegreesOverTheRotateTimeStartsARotation) {
    Start(WatchAll({10, 11, 12}));
    Pair(hw::kMsgPointerDown, 116, 116, 100, 0);
    Step();
    int startStep = -1;
    for (int k = 1; k <= 16; ++k) {
        Pair(hw::kMsgPointerUpdate, 116, 116, 100, k);
        Step();
        if (!seen.empty() && seen[0].subtype == 10) startStep = k;
    }
    // 10 steps of history (0.167 s) is the first that covers the rotate time.
    EXPECT_EQ(startStep, 11);
    ASSERT_EQ(Subtypes(), (Kinds{11}));
    EXPECT_NEAR(seen[0].values.at("relativeangle"), 1.0, 0.3) << "clockwise on screen is positive";
    EXPECT_NEAR(seen[0].values.at("absoluteangle"), 5.0, 0.5);
    EXPECT_EQ(seen[0].values.at("rawpivotX"), 116);
    Pair(hw::kMsgPointerUp, 116, 116, 100, 16);
    Step();
    ASSERT_EQ(Subtypes(), (Kinds{12}));
    EXPECT_EQ(seen[0].values.at("relativeangle"), 0);
    EXPECT_NEAR(seen[0].values.at("absoluteangle"), 5.0, 0.5);
}

TEST_F(GestureTest, TurningBackAndForthStartsNoRotation) {
    Start(WatchAll({10}));
    Pair(hw::kMsgPointerDown, 116, 116, 100, 0);
    Step();
    // 8 degrees there and back, 2 degrees a step: well past 5 degrees, but never one way for
    // the whole rotate time.
    for (int k = 1; k <= 40; ++k) {
        int phase = k % 8;
        Pair(hw::kMsgPointerUpdate, 116, 116, 100, 2 * (phase <= 4 ? phase : 8 - phase));
        Step();
        EXPECT_TRUE(seen.empty()) << k;
    }
    EXPECT_EQ(CountOfType(5), 0);
}

TEST_F(GestureTest, CrossingTheWrapOfTheAngleIsASmallStep) {
    EXPECT_NEAR(Gesture_WrapAngle(0.0174533f - 6.2657320f), 0.0349066f, 1e-5f) << "359 to 1 degree";
    EXPECT_NEAR(Gesture_WrapAngle(6.2657320f - 0.0174533f), -0.0349066f, 1e-5f);

    Start(WatchAll({11}));
    Pair(hw::kMsgPointerDown, 116, 116, 200, -14);
    Step();
    double total = 0;
    int rotating = 0;
    for (int k = 1; k <= 24; ++k) {
        Pair(hw::kMsgPointerUpdate, 116, 116, 200, -14 + k);
        Step();
        for (const Seen& e : seen) {
            EXPECT_LT(std::fabs(e.values.at("relativeangle")), 2.0) << "step " << k;
            total = e.values.at("absoluteangle");
            ++rotating;
        }
    }
    EXPECT_GT(rotating, 8) << "rotating across 360 to 0";
    EXPECT_NEAR(total, rotating, 1.0);
}

}  // namespace
