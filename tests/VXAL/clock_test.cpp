#include <gtest/gtest.h>

#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/DeviceChange.h"
#include "VxalTestSupport.h"

namespace {

using vxal_test::VirtualClock;

class MixClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        VirtualClock::Install(50'000'000'000);
    }
    void TearDown() override { vxal_test::InstallDefaults(); }
};

TEST_F(MixClockTest, CatchUpAfterAGapReturnsTheFramesPastOnePeriod) {
    // Periods of 480 frames at 48 kHz (10 ms); the last mix was 2.5 periods ago.
    MixClock_SetNextDeadline(VirtualClock::now - 25'000'000, 480, 48000);
    const int64_t excess = MixClock_WaitUntilDeadline(480, 48000);
    EXPECT_NEAR(excess, 720, 1); // about 1.5 periods
    EXPECT_EQ(VirtualClock::sleeps.load(), 0);
}

TEST_F(MixClockTest, DeadlineAheadWaitsInMillisecondSteps) {
    // A period of two seconds and a bit puts the deadline two whole seconds after the stamp.
    MixClock_SetNextDeadline(VirtualClock::now, 2 * 48000 + 100, 48000);
    const int64_t excess = MixClock_WaitUntilDeadline(480, 48000);
    EXPECT_EQ(VirtualClock::sleeps.load(), 2010);
    EXPECT_GE(excess, 0);
    EXPECT_LT(excess, 48); // at most one sleep's worth
}

TEST(DeviceChangeTest, EachSignalIsTakenOnce) {
    vxal_test::InstallDefaults();
    while (DeviceChange_TakePending()) {
    }
    EXPECT_FALSE(DeviceChange_TakePending());
    DeviceChange_Signal();
    DeviceChange_Signal(); // two before a tick: one re-open
    EXPECT_FALSE(DeviceChange_Unchanged());
    EXPECT_TRUE(DeviceChange_TakePending());
    for (int tick = 0; tick < 5; ++tick) EXPECT_FALSE(DeviceChange_TakePending());
    ALCdevice_struct device; // made after a change: catches up once
    EXPECT_TRUE(device.catchUp);
}

} // namespace
