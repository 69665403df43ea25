// The per-frame event passes.
#include "Files/Run/Run_Dispatch.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class DispatchTest : public RunTest {
protected:
    CInstance* Start(std::vector<TestHandler> handlers) {
        int32_t obj = Object_Define("obj", std::move(handlers));
        DefineRooms({{{100000, obj, 10, 10}}});
        g_Running = true;
        Run_GameInit(false);
        trace.clear();
        return InstanceMap_Find(100000);
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }
};

} // namespace

TEST_F(DispatchTest, AlarmCountsDownFiresOnceThenStops) {
    CInstance* i = Start({{2, 3, {}}});
    i->alarm[3] = 2;
    HandleAlarm();
    EXPECT_EQ(Count("event 2 3 100000"), 0);
    HandleAlarm();
    EXPECT_EQ(Count("event 2 3 100000"), 1);
    EXPECT_EQ(i->alarm[3], 0);
    HandleAlarm();
    EXPECT_EQ(i->alarm[3], -1) << "an alarm found at 0 becomes -1 without firing";
    EXPECT_EQ(Count("event 2 3 100000"), 1);
}

TEST_F(DispatchTest, InstanceMadeDuringAPassIsSkippedByThatPassOnly) {
    static CInstance* made = nullptr;
    made = nullptr;
    CInstance* i = Start({{3, 0, [](CInstance*, CInstance*) {
                                  if (made) return;
                                  made = g_CurrentRoom->CreateInstance(0, 0, 0);
                              }}});
    ASSERT_NE(i, nullptr);
    HandleStep(0);
    EXPECT_EQ(Count("event 3 0 " + std::to_string(made->id)), 0);
    HandleStep(0);
    EXPECT_EQ(Count("event 3 0 " + std::to_string(made->id)), 1);
}

TEST_F(DispatchTest, OutsideRoomFiresOncePerCrossing) {
    CInstance* i = Start({{7, 0, {}}, {7, 1, {}}});
    i->x = -5;
    HandleOther();
    HandleOther();
    EXPECT_EQ(Count("event 7 0 100000"), 1);
    EXPECT_EQ(Count("event 7 1 100000"), 2) << "Intersect Boundary repeats every step";
    i->x = 10;
    HandleOther();
    i->x = 700;
    HandleOther();
    EXPECT_EQ(Count("event 7 0 100000"), 2);
}

TEST_F(DispatchTest, TimelineMomentsForwardBackwardAndJumped) {
    CInstance* i = Start({});
    i->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    i->GetPathState()->timelineIndex = TimeLine_Define({0, 10, 20});
    auto moments = [&] {
        std::vector<std::string> m;
        for (const std::string& t : trace)
            if (t.rfind("moment", 0) == 0) m.push_back(t);
        trace.clear();
        return m;
    };
    // Forward, speed 1: moment 0 in the first step, moment 10 in the eleventh.
    for (int step = 0; step < 11; ++step) HandleTimelines();
    EXPECT_EQ(moments(), (std::vector<std::string>{"moment 0 0 100000", "moment 0 1 100000"}));
    // Backwards from 20: 20, then 10, then 0.
    i->GetPathState()->timelinePosition = 20;
    i->GetPathState()->timelineSpeed = -1;
    for (int step = 0; step < 21; ++step) HandleTimelines();
    EXPECT_EQ(moments(), (std::vector<std::string>{"moment 0 2 100000", "moment 0 1 100000", "moment 0 0 100000"}));
    // Speed 0, position moved from 0 to 15 by a script: moments in [0, 15).
    i->GetPathState()->timelineSpeed = 0;
    i->GetPathState()->timelinePosition = 0;
    HandleTimelines();
    trace.clear();
    i->GetPathState()->timelinePosition = 15;
    HandleTimelines();
    EXPECT_EQ(moments(), (std::vector<std::string>{"moment 0 0 100000", "moment 0 1 100000"}));
}

TEST_F(DispatchTest, OnlyAsynchronousEventNumbersAreRaised) {
    Start({{7, 65, {}}, {7, 77, {}}, {7, 62, {}}});
    PerformAsyncEvent(65);
    PerformAsyncEvent(77);
    EXPECT_FALSE(Traced("event"));
    PerformAsyncEvent(62);
    EXPECT_TRUE(Traced("event 7 62 100000"));
}
