#pragma once
// The game speed: frames per second and the timing of the last frame. The main thread writes
// it; other threads (the collector's pacing) read it through GameSpeed_GetFPS.
#include <atomic>
#include <cstdint>

struct GameSpeed {
    // Target frames per second; 0 or less: no target, the measured rate counts.
    std::atomic<double> fps{0.0};
    // Frames advance by the nominal period of fps; on from program start.
    bool fixedRate = true;
    // Time of the last frame and its length, microseconds on the runner's clock.
    std::atomic<int64_t> lastTick{0};
    std::atomic<int64_t> frameLength{0};
};

extern GameSpeed g_GameSpeed;

namespace FrameTimer {
// Restarts the frame timing at the current time (0 without a target speed).
void Init();
} // namespace FrameTimer

// Once per frame: the target's nominal period is added, or without one the clock is read.
void GameSpeed_Update();
// The target when there is one; else the rate of the last frame; else 30.
double GameSpeed_GetFPS();
// A new target, restarting the frame timing.
void GameSpeed_SetFPS(double fps);
// The speed in whole frames per second, for the frame pacing and the collector thread. The
// speed comes from the data file's header or from a script and may be any double: NaN reads
// as 0 and larger magnitudes are held to the range of int32_t.
int32_t GameSpeed_GetWholeFPS();
