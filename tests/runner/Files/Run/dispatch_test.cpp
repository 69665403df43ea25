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
                                  made = new CInstance(0, 0, 100001, 0, true);
                                  Room_AddActive(g_CurrentRoom, made);
                                  InstanceMap_Add(made);
                              }}});
    ASSERT_NE(i, nullptr);
    HandleStep(0);
    EXPECT_EQ(Count("event 3 0 100001"), 0);
    HandleStep(0);
    EXPECT_EQ(Count("event 3 0 100001"), 1);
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

TEST_F(DispatchTest, OnlyAsynchronousEventNumbersAreRaised) {
    Start({{7, 65, {}}, {7, 77, {}}, {7, 62, {}}});
    PerformAsyncEvent(65);
    PerformAsyncEvent(77);
    EXPECT_FALSE(Traced("event"));
    PerformAsyncEvent(62);
    EXPECT_TRUE(Traced("event 7 62 100000"));
}
