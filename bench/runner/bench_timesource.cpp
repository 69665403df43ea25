// The step's time-source phase with 1,000 active one-frame sources under root 0, each calling
// a trivial compiled function through a method: the time per step (divide by 1,000 for the
// cost per source).
#include <benchmark/benchmark.h>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

int64_t g_Calls = 0;

RValue& Trivial(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++g_Calls;
    return result;
}

void BM_TimeSourceUpdateAll(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    GC_CreateGlobalObject(16);
    TimeSource_Init();
    const auto count = static_cast<int32_t>(state.range(0));
    RValue method;
    method.flags = 0;
    RValue_InitUndefined(&method);
    RValue_SetMethod(&method, Trivial, nullptr);
    for (int32_t i = 0; i < count; ++i) TimeSource_Start(TimeSource_Create(0, 1, 1, &method, nullptr, -1, 1));
    g_Calls = 0;
    for (auto _ : state) {
        TimeSource_AddFrameTime(16667);
        TimeSource_UpdateAll();
    }
    if (g_Calls != static_cast<int64_t>(state.iterations()) * count) state.SkipWithError("a source missed a step");
    state.SetItemsProcessed(g_Calls);
    TimeSource_Shutdown();
}
BENCHMARK(BM_TimeSourceUpdateAll)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
