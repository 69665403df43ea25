#include <gtest/gtest.h>

#include <thread>

#include "Files/Room/Room_Layers.h"
#include "Files/Support/Support_Timing.h"

namespace {

class GameSpeedTest : public ::testing::Test {
protected:
    void TearDown() override { GameSpeed_SetFPS(0); }
};

TEST_F(GameSpeedTest, TargetAdvancesByTheTruncatedPeriod) {
    GameSpeed_SetFPS(60);
    int64_t start = g_GameSpeed.lastTick.load();
    GameSpeed_Update();
    GameSpeed_Update();
    EXPECT_EQ(g_GameSpeed.lastTick.load() - start, 2 * 16666);
    EXPECT_EQ(g_GameSpeed.frameLength.load(), 16666);
    EXPECT_EQ(GameSpeed_GetFPS(), 60.0);
}

TEST_F(GameSpeedTest, WithoutTargetTheMeasuredRateOr30) {
    GameSpeed_SetFPS(0);
    EXPECT_EQ(g_GameSpeed.lastTick.load(), 0);
    EXPECT_EQ(GameSpeed_GetFPS(), 30.0) << "before any frame";
    g_GameSpeed.frameLength.exchange(20000);
    EXPECT_EQ(GameSpeed_GetFPS(), 50.0);
    GameSpeed_SetFPS(-5);
    EXPECT_EQ(GameSpeed_GetFPS(), 30.0) << "a new speed restarts the timing";
}

TEST_F(GameSpeedTest, FrameTimerRestartsWithoutChangingTheTarget) {
    GameSpeed_SetFPS(30);
    GameSpeed_Update();
    FrameTimer::Init();
    EXPECT_EQ(g_GameSpeed.frameLength.load(), 0);
    EXPECT_EQ(GameSpeed_GetFPS(), 30.0);
}

// The collector's thread reads the speed while the main thread sets and advances it.
TEST(GameSpeedThreads, ReadersNeverSeeATornValue) {
    // A target before the reader starts: with none, a reader that saw no target and then the
    // first frame's length would rightly answer a measured rate.
    GameSpeed_SetFPS(120);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            double fps = GameSpeed_GetFPS();
            ASSERT_TRUE(fps == 30.0 || fps == 60.0 || fps == 120.0) << fps;
        }
    });
    for (int k = 0; k < 2000; ++k) {
        GameSpeed_SetFPS(k % 2 ? 60 : 120);
        GameSpeed_Update();
    }
    done = true;
    reader.join();
    GameSpeed_SetFPS(0);
}

} // namespace
