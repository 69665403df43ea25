#include <gtest/gtest.h>

#include <vector>

#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"

namespace {

// A machine whose counter moves one tick per read (the busy-wait's spinning) and whose timer
// waits are recorded and advance it.
struct TestMachine {
    int64_t now = 1000;
    int64_t reads = 0;
    int64_t oversleep = 0;
    bool standsStill = false; // neither reads nor waits move it (a clock moved between frames only)
    std::vector<int64_t> timerWaits; // microseconds
};
int64_t Counter(void* c) {
    TestMachine* m = static_cast<TestMachine*>(c);
    ++m->reads;
    return m->standsStill ? m->now : m->now++;
}
void TimerWait(void* c, int64_t hundredNs) {
    TestMachine* m = static_cast<TestMachine*>(c);
    m->timerWaits.push_back(hundredNs / 10);
    if (!m->standsStill) m->now += hundredNs / 10 + m->oversleep;
}

class TimingTest : public ::testing::Test {
protected:
    TestMachine m;
    int32_t savedMargin = g_SleepMargin;
    void Install(int64_t frequency) {
        ClockMachine machine{frequency, Counter, TimerWait, &m};
        Timing_SetMachine(&machine);
    }
    void TearDown() override {
        g_SleepMargin = savedMargin;
        Timing_SetMachine(nullptr);
    }
};

TEST_F(TimingTest, SleepSplitsIntoTimerWaitAndSpin) {
    struct Case {
        int32_t margin;
        int64_t duration;
        bool precise;
        std::vector<int64_t> timerWaits;
        int64_t slept; // at least this long when it returns
    };
    const Case cases[] = {
        {10, 12000, true, {2000}, 12000},
        {10, 10999, true, {}, 10999},
        {10, 11000, true, {1000}, 11000},
        {0, 12500, true, {12000}, 12500},
        {-1, 12000, true, {}, 12000}, // the unsigned 32-bit margin product: no timer at all
        {10, 5000000, true, {2990000}, 3000000},
        {10, 5000000, false, {3000000}, 3000000},
        {10, 1500, false, {1500}, 1500},
        {10, 0, true, {}, 0},
        {10, -7, false, {}, 0},
    };
    for (const Case& c : cases) {
        m = TestMachine{};
        Install(1000000);
        g_SleepMargin = c.margin;
        int64_t before = GetTimeMicroseconds();
        int64_t readsBefore = m.reads;
        SleepMicroseconds(c.duration, c.precise);
        int64_t after = GetTimeMicroseconds();
        EXPECT_EQ(m.timerWaits, c.timerWaits) << c.margin << " " << c.duration;
        EXPECT_GE(after - before, c.slept) << c.duration;
        if (c.precise) {
            EXPECT_LE(after - before, c.slept + 3) << c.duration; // spins to the microsecond
        }
        if (c.duration <= 0) {
            EXPECT_EQ(m.reads, readsBefore + 1) << "no clock read for nothing";
        }
    }
}

TEST_F(TimingTest, OversleptTimerLeavesNothingToSpin) {
    Install(1000000);
    m.oversleep = 12000; // past the margin of 10 ms
    int64_t before = GetTimeMicroseconds();
    int64_t reads = m.reads;
    SleepMicroseconds(20000, true);
    EXPECT_EQ(m.timerWaits, std::vector<int64_t>{10000});
    EXPECT_EQ(m.reads - reads, 2); // the start, then one read past the deadline
    EXPECT_GE(GetTimeMicroseconds() - before, 22000);
}

TEST_F(TimingTest, AClockThatStandsStillEndsThePreciseWaitWithItsTimer) {
    Install(1000000);
    m.standsStill = true;
    g_SleepMargin = 10;
    SleepMicroseconds(16666, true); // returns: the test is that it does
    EXPECT_EQ(m.timerWaits, (std::vector<int64_t>{6000, 16666})); // the coarse part, then the rest handed on
}

TEST_F(TimingTest, CounterConvertsWithoutOverflow) {
    struct Case {
        int64_t ticks, frequency;
    };
    // 10^13 ticks at 10 MHz is past the point where ticks x 10^6 overflows (about 10.7 days).
    for (Case c : {Case{10000000000007, 10000000}, Case{INT64_MAX / 3, 1000000000}, Case{123456789, 3579545},
                   Case{0, 10000000}, Case{9, 10}}) {
        __int128 exact = static_cast<__int128>(c.ticks) * 1000000 / c.frequency;
        EXPECT_EQ(CounterToMicroseconds(c.ticks, c.frequency), static_cast<int64_t>(exact)) << c.ticks;
    }
    Install(10000000);
    m.now += 10000000000000;
    EXPECT_EQ(GetTimeMicroseconds(), 1000000000000);
}

TEST_F(TimingTest, WithoutCounterTheTickCountGivesWholeMilliseconds) {
    Install(0); // the counter now reads milliseconds
    EXPECT_EQ(g_TimerFrequency, 0);
    EXPECT_EQ(g_TimerStartCount, 1000 * 1000);
    EXPECT_EQ(GetTimeMicroseconds(), 1000);
    EXPECT_EQ(GetTimeMicroseconds(), 2000);
}

TEST(TimingRealTest, RealClockIsATenMegahertzCounterFromZero) {
    InitTimer();
    EXPECT_EQ(g_TimerFrequency, 10000000);
    int64_t a = GetTimeMicroseconds();
    int64_t b = GetTimeMicroseconds();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 1000000);
    EXPECT_GE(b, a);
}

} // namespace
