// The step's phase order, the stop after each phase when a room change is pending, the frame
// lock on every return, and the frame timing.
#include <chrono>
#include <climits>
#include <cmath>
#include <future>
#include <thread>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "tests/common/TestSprites.h"
#include "Platform/Mutex.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

// One marker per phase of the step, in the order the step must run them.
const std::vector<std::string> kPhases = {
    "event 3 1",         // Begin Step
    "Network_ProcessSockets", // sockets
    "moment 0 0",        // timelines
    "time source",       // time sources
    "event 2 0",         // alarms
    "HandleKeyboard", "Joystick_HandleEvents", "HandleMouse",
    "event 3 0",         // Step
    "Motion",            // motion
    "event 7 0",         // Other: outside room
    "event 7 63",        // asynchronous events
    "HandleCollision",   // collisions
    "event 3 2",         // End Step
    "ParticleSystem_UpdateAll",
};

RValue& TraceTimeSource(CInstance*, CInstance*, RValue& result, int, RValue**) {
    RunTrace("time source");
    return result;
}

class FrameTest : public RunTest {
protected:
    CInstance* instance = nullptr;

    // One room with one instance whose object handles an event of every phase.
    void BuildGame() {
        int32_t timeline = Timeline_Define("tl_first", {{0, {}}});
        int32_t obj = Object_Define("obj_all", {{3, 1, {}}, {2, 0, {}}, {3, 0, {}}, {7, 0, {}}, {7, 63, {}}, {3, 2, {}}});
        DefineRooms({{{100000, obj, 320, 240}}, {}});
        g_Running = true;
        Run_GameInit(false);
        instance = InstanceMap_Find(100000);
        ASSERT_NE(instance, nullptr);
        instance->alarm[0] = 1;
        instance->x = -50; // outside the room
        instance->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        instance->GetPathState()->timelineIndex = timeline;
        instance->GetPathState()->timelinePosition = 0;
        auto* request = new HTTP_REQ_CONTEXT(
            nullptr, 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 63; }, nullptr, nullptr, true);
        request->m_State = eAsync_Finished;
        RValue method;
        method.flags = 0;
        RValue_InitUndefined(&method);
        RValue_SetMethod(&method, TraceTimeSource, nullptr);
        int32_t source = TimeSource_Create(0, 1, 1, &method, nullptr, -1, 1);
        TimeSource_Start(source);
        trace.clear();
    }
};

bool FrameLockIsFree() {
    auto taken = std::async(std::launch::async, [] {
        g_pBufferMutex->Lock();
        g_pBufferMutex->Unlock();
    });
    // A free lock is taken at once; the limit only ends the wait on a lock still held.
    if (taken.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return true;
    g_pBufferMutex->Unlock(); // let the waiting thread go before failing
    return false;
}

} // namespace

TEST_F(FrameTest, StepRunsEveryPhaseInOrder) {
    BuildGame();
    Run_Update();
    size_t last = 0;
    for (const std::string& phase : kPhases) {
        size_t at = IndexOf(phase);
        ASSERT_LT(at, trace.size()) << phase << " did not run";
        EXPECT_GE(at, last) << phase << " ran out of order";
        last = at;
    }
}

TEST_F(FrameTest, RoomChangeStopsTheStepAfterEachPhase) {
    for (size_t stop = 0; stop < kPhases.size() - 1; ++stop) {
        ResetWorld();
        trace.clear();
        BuildGame();
        onTrace = [&](const std::string& line) {
            if (line.rfind(kPhases[stop], 0) == 0) g_NewRoomRequest = 1;
        };
        Run_DoFrame();
        onTrace = nullptr;
        for (size_t k = 0; k < kPhases.size(); ++k)
            EXPECT_EQ(Traced(kPhases[k]), k <= stop) << "stop after " << kPhases[stop] << ", phase " << kPhases[k];
        EXPECT_FALSE(Traced("DrawRoom")) << "a frame with a room change pending is not drawn";
    }
}

TEST_F(FrameTest, FrameLockIsReleasedOnEveryReturn) {
    BuildGame();
    g_TimingMethod = 2; // no pacing
    g_FrameLimiter = false;
    Run_Frame(); // an ordinary frame
    EXPECT_TRUE(FrameLockIsFree());

    g_GamePaused = true; // the paused return
    Run_Frame();
    EXPECT_TRUE(FrameLockIsFree());
    g_GamePaused = false;

    // A script error escaping the frame reaches the last-chance handler with the lock released.
    test_objects::SetCode(0, 3, 0, [](CInstance*, CInstance*) { RaiseRuntimeError("boom"); });
    EXPECT_THROW(Run_Frame(), EndProcess);
    EXPECT_TRUE(FrameLockIsFree());
    g_ExitCode = 0;
    test_objects::SetCode(0, 3, 0, nullptr);

    // The game ends in this frame (game_end in an event).
    onTrace = [](const std::string& line) {
        if (line == "event 3 1 100000") g_NewRoomRequest = ROOM_REQUEST_END;
    };
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_FALSE(g_Running);
    EXPECT_TRUE(FrameLockIsFree());
}

namespace {
struct FakeClock {
    int64_t now = 0;
    int64_t slept = 0;
};
int64_t FakeNow(void* c) { return static_cast<FakeClock*>(c)->now; }
void FakeSleep(void* c, int64_t us) {
    static_cast<FakeClock*>(c)->now += us;
    static_cast<FakeClock*>(c)->slept += us;
}
} // namespace

class FrameTimingTest : public FrameTest {
protected:
    FakeClock clock;
    void SetUp() override {
        FrameTest::SetUp();
        VirtualClock v{FakeNow, FakeSleep, &clock};
        Timing_SetVirtualClock(&v);
        clock.now = 5000000;
        g_FrameLimiter = true;
        g_TimingMethod = 0;
    }
    void TearDown() override {
        Timing_SetVirtualClock(nullptr);
        g_TimingMethod = 1;
        g_FrameLimiter = true;
        g_PresentPacingForbidden = false;
        FrameTest::TearDown();
    }
};

TEST_F(FrameTimingTest, FrameSleepsTheRestOfItsTimeSlice) {
    BuildGame();
    Run_Start();
    EXPECT_EQ(g_FPS, 0);
    // The previous frame's work took 10 ms: the wait is 1,000,000 / 60 - 10,000, truncated.
    g_WorkBeginTime = clock.now;
    clock.now += 10000;
    clock.slept = 0;
    Run_Frame();
    EXPECT_EQ(clock.slept, 6666);
    // A frame longer than its slice waits for nothing.
    g_WorkBeginTime = clock.now;
    clock.now += 20000;
    clock.slept = 0;
    Run_Frame();
    EXPECT_EQ(clock.slept, 0);
    EXPECT_EQ(g_FPS, 0) << "fps reads 0 during the first second";
}

TEST_F(FrameTimingTest, PresentIntervalPacesWhenTheDisplayAllowsIt) {
    BuildGame();
    Run_Start();
    g_TimingMethod = 1;
    g_PresentPacingForbidden = false;
    g_RefreshRate = 60.0f;
    GameSpeed_SetFPS(30); // interval 2, no sleep
    g_WorkBeginTime = clock.now;
    clock.slept = 0;
    Run_Frame();
    EXPECT_EQ(g_PresentInterval, 2);
    EXPECT_EQ(clock.slept, 0);
    GameSpeed_SetFPS(10); // ratio 6: sleep-based
    g_WorkBeginTime = clock.now;
    Run_Frame();
    EXPECT_EQ(clock.slept, 100000);
    // With the vsync-timing fallback the present does not pace: the frame sleeps itself.
    g_PresentPacingForbidden = true;
    GameSpeed_SetFPS(30);
    g_WorkBeginTime = clock.now;
    clock.slept = 0;
    Run_Frame();
    EXPECT_EQ(clock.slept, 33333);
}

TEST_F(FrameTimingTest, DeltaTimeOfTheFirstFrameIsTheTimeSinceStart) {
    BuildGame();
    Run_Start();
    g_TimingMethod = 2;
    g_FrameLimiter = false;
    clock.now += 12345;
    Run_Frame();
    EXPECT_EQ(delta_time, 12345);
}

// The speed comes from the data file's header or a script and may be any double; the frame
// pacing and the collector thread take it in whole frames per second; without a positive
// target the speed reads as the measured rate, 30 before any frame.
TEST_F(FrameTimingTest, AnyGameSpeedReadsAsWholeFramesPerSecond) {
    const struct {
        double fps;
        int32_t whole;
    } cases[] = {{59.9, 59}, {std::nan(""), 30}, {1.1e21, INT32_MAX}, {-1.1e21, 30}, {-3.5, 30}};
    for (const auto& c : cases) {
        GameSpeed_SetFPS(c.fps);
        EXPECT_EQ(GameSpeed_GetWholeFPS(), c.whole) << c.fps;
    }
    BuildGame();
    Run_Start();
    GameSpeed_SetFPS(1.1e21);
    Run_Frame();
    GameSpeed_SetFPS(std::nan(""));
    Run_Frame();
}

// Objects from OBJT with a parent and a collision handler, instances in a room, frames with the
// collector on: the order of the events and the event object each handler sees.
TEST_F(FrameTest, InheritedAndCollisionHandlersRunInOrderWithTheirEventObjects) {
    TestSprite box;
    box.width = box.height = 10;
    box.bboxRight = box.bboxBottom = 9;
    int32_t sprite = Sprite_Add(box);
    static std::vector<std::string> log;
    log.clear();
    auto note = [](const char* what) {
        return [what](CInstance* self, CInstance* other) {
            log.push_back(std::string(what) + " " + std::to_string(self->id) + " " + std::to_string(other->id) + " obj " +
                          std::to_string(g_EventObject));
        };
    };
    TestObject base;
    base.name = "obj_base";
    base.sprite = sprite;
    base.handlers = {{0, 0, note("create")}, {3, 0, note("step")}};
    int32_t baseIndex = Object_Define(base);
    TestObject wall;
    wall.name = "obj_wall";
    wall.sprite = sprite;
    int32_t wallIndex = Object_Define(wall);
    TestObject kid;
    kid.name = "obj_kid";
    kid.sprite = sprite;
    kid.parent = baseIndex;
    kid.handlers = {{4, wallIndex, note("hit")}};
    int32_t kidIndex = Object_Define(kid);
    DefineRooms({{{100000, kidIndex, 0, 0}, {100001, wallIndex, 15, 0}}});
    g_Running = true;
    Run_GameInit(false);
    ASSERT_TRUE(GCEnabled);
    InstanceMap_Find(100000)->SetHSpeed(5);
    g_TimingMethod = 2;
    g_FrameLimiter = false;
    for (int frame = 0; frame < 3; ++frame) Run_Frame();
    std::vector<std::string> expected = {
        "create 100000 100000 obj 0", "step 100000 100000 obj 0", "step 100000 100000 obj 0",
        "hit 100000 100001 obj 2",     "step 100000 100000 obj 0", "hit 100000 100001 obj 2"};
    EXPECT_EQ(log, expected);
    Sprite_FreeAll();
}
