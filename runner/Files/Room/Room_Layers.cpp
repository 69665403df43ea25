#include "Files/Room/Room_Layers.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Files/Support/Support_Timing.h"

GameSpeed g_GameSpeed;

namespace {

bool HasTarget(double fps) { return fps > 0 && g_GameSpeed.fixedRate; }

void RestartTiming(double fps) {
    g_GameSpeed.lastTick.exchange(fps > 0 ? GetTimeMicroseconds() : 0);
    g_GameSpeed.frameLength.exchange(0);
}

} // namespace

void FrameTimer::Init() { RestartTiming(g_GameSpeed.fps.load()); }

void GameSpeed_SetFPS(double fps) {
    g_GameSpeed.fps.exchange(fps);
    RestartTiming(fps);
}

void GameSpeed_Update() {
    double fps = g_GameSpeed.fps.load();
    int64_t last = g_GameSpeed.lastTick.load();
    // The period is held to int64 so that a tiny positive speed cannot overflow the tick.
    int64_t tick = HasTarget(fps) ? last + static_cast<int64_t>(std::min(1000000.0 / fps, 9.0e15)) : GetTimeMicroseconds();
    g_GameSpeed.frameLength.exchange(tick - last);
    g_GameSpeed.lastTick.exchange(tick);
}

double GameSpeed_GetFPS() {
    double fps = g_GameSpeed.fps.load();
    if (HasTarget(fps)) return fps;
    int64_t length = g_GameSpeed.frameLength.load();
    if (length > 0) return 1000000.0 / static_cast<double>(length);
    return 30.0;
}

int32_t GameSpeed_GetWholeFPS() {
    double fps = GameSpeed_GetFPS();
    if (std::isnan(fps)) return 0;
    return static_cast<int32_t>(std::clamp(fps, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
