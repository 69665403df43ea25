// Frame pacing without a window: the present cannot pace, so the frame sleeps to the game
// speed itself. Measures the interval between frame starts over 600 frames against
// 1,000,000 / g_TargetFPS microseconds and reports the mean and worst deviation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

static void BM_FramePacing(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    InitTimer();
    SetSchedulerResolution(1);
    GR_D3D_Init(640, 480, 0); // the no-window form: present pacing forbidden
    GameSpeed_SetFPS(60);
    Run_SetTimingMethod(static_cast<int32_t>(state.range(0)));
    g_Running = true;
    g_RoomOrder.clear(); // no room: the frames run empty
    const int frames = 600;
    for (auto _ : state) {
        std::vector<int64_t> starts;
        starts.reserve(frames);
        g_WorkBeginTime = GetTimeMicroseconds();
        for (int i = 0; i < frames; ++i) {
            Run_Frame();
            starts.push_back(g_WorkBeginTime);
        }
        double target = 1000000.0 / g_TargetFPS, sum = 0, worst = 0;
        for (size_t i = 1; i < starts.size(); ++i) {
            double deviation = std::fabs(static_cast<double>(starts[i] - starts[i - 1]) - target);
            sum += deviation;
            worst = std::max(worst, deviation);
        }
        state.counters["mean_dev_us"] = sum / static_cast<double>(starts.size() - 1);
        state.counters["worst_dev_us"] = worst;
        state.counters["target_us"] = target;
    }
    g_Running = false;
    SetSchedulerResolution(0);
}
// Timing method 0 (sleep to the game speed) and 1 (present pacing, forbidden without a window).
BENCHMARK(BM_FramePacing)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
