// Gain fades on the virtual clock: straight lines, restarts and the list of fading gains.
#include <gtest/gtest.h>

#include "VXAL/src/AudioGain.h"
#include "VxalTestSupport.h"

namespace {

using vxal_test::VirtualClock;

constexpr int64_t kMs = 1000000;

class Fades : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        VirtualClock::Install(1000 * kMs);
        gain.Init(1.0f);
    }
    void TearDown() override {
        FadingGainList_Clear();
        vxal_test::InstallDefaults();
    }
    void Tick(int64_t ms) {
        VirtualClock::now += ms * kMs;
        FadingGainList_Update();
    }
    AudioGain gain;
};

TEST_F(Fades, NoTimeOrNegativeTimeSetsAtOnce) {
    for (int64_t ms : {0, -5}) {
        gain.Init(1.0f);
        gain.Set(0.5f, ms);
        EXPECT_EQ(gain.Get(), 0.5f);
        EXPECT_FALSE(FadingGainList_Contains(&gain));
    }
}

TEST_F(Fades, FadeFollowsTheClockAndEndsExactlyOnTarget) {
    gain.Set(0.0f, 1000);
    EXPECT_EQ(gain.Get(), 1.0f); // no tick yet: the start value stays
    Tick(500);
    EXPECT_NEAR(gain.Get(), 0.5f, 1e-6);
    EXPECT_TRUE(FadingGainList_Contains(&gain));
    Tick(500);
    EXPECT_EQ(gain.Get(), 0.0f);
    EXPECT_FALSE(FadingGainList_Contains(&gain));
}

TEST_F(Fades, SecondFadeRestartsFromThePresentValueOnOneEntry) {
    AudioGain other;
    other.Init(0.0f);
    other.Set(1.0f, 4000);
    gain.Set(0.0f, 1000);
    Tick(500);
    gain.Set(1.0f, 1000);
    EXPECT_NEAR(gain.start, 0.5f, 1e-6);
    Tick(500);
    EXPECT_NEAR(gain.Get(), 0.75f, 1e-6);
    FadingGainList_Remove(&other);
    EXPECT_TRUE(FadingGainList_Contains(&gain));
    gain.Set(0.25f, 0);
    EXPECT_FALSE(FadingGainList_Contains(&gain));
    Tick(1000);
    EXPECT_EQ(gain.Get(), 0.25f);
}

TEST_F(Fades, AClockBeforeTheStartClampsToTheStartValue) {
    gain.Set(0.0f, 1000);
    VirtualClock::now -= 10 * kMs;
    EXPECT_TRUE(gain.Update());
    EXPECT_EQ(gain.Get(), 1.0f);
}

} // namespace
