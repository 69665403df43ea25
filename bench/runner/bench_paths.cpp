// Motion planning and paths: the grid search on open and maze grids of 100 x 100 and
// 1,000 x 1,000 cells (a hundred times the cells should cost about a hundred times the time),
// the timeline pass over 10,000 instances, and rebuilding a 10,000-point smooth path.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

void Start() {
    MarkMainThread();
    MemoryManager_Startup();
}

// A maze of walls in every other column, each with one gap, alternately at the top and the
// bottom: the search visits every free cell and the path snakes through all of them.
void BM_GridPath(benchmark::State& state) {
    Start();
    int32_t n = static_cast<int32_t>(state.range(0));
    bool maze = state.range(1) != 0;
    int32_t grid = MpGrid_Create(0, 0, n, n, 4, 4);
    if (maze)
        for (int32_t c = 1; c < n - 1; c += 2)
            for (int32_t r = 0; r < n; ++r)
                if (r != ((c / 2) % 2 == 0 ? n - 1 : 0)) MpGrid_AddCell(grid, c, r);
    CPathAsset* path = Path_GetByIndex(Path_Add());
    for (auto _ : state) benchmark::DoNotOptimize(MpGrid_FindPath(grid, path, 1, 1, n * 4 - 2, n * 4 - 2, false));
    state.counters["cells"] = static_cast<double>(n) * n;
    MotionGrid_FreeAll();
    Path_FreeAll();
}
BENCHMARK(BM_GridPath)->Args({100, 0})->Args({1000, 0})->Args({100, 1})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// 10,000 instances running a timeline of script-bound moments that never fire (no script of
// those ids): the cost of the pass itself, with its range searches.
void BM_HandleTimeLine(benchmark::State& state) {
    Start();
    int32_t t = TimeLine_Add();
    for (int32_t step = 0; step < 64; step += 8) TimeLine_GetByIndex(t)->AddMomentScript(step + 1000000, 1);
    auto* room = new CRoom();
    g_CurrentRoom = room;
    for (int32_t i = 0; i < 10000; ++i) {
        auto* instance = new CInstance(0, 0, 100000 + i, -1, false);
        instance->instanceFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP;
        instance->SetTimelineIndex(t);
        instance->SetTimelinePosition(static_cast<float>(i % 64));
        room->active.Append(instance);
    }
    for (auto _ : state) HandleTimeLine();
    std::vector<CInstance*> made = room->active.ToVector();
    room->active.Clear();
    for (CInstance* i : made) delete i;
    g_CurrentRoom = nullptr;
    delete room;
    TimeLine_FreeAll();
}
BENCHMARK(BM_HandleTimeLine)->Unit(benchmark::kMicrosecond);

void BM_SmoothPathRecompute(benchmark::State& state) {
    Start();
    CPathAsset* path = Path_GetByIndex(Path_Add());
    // Straight while the points go in: each addition rebuilds the list.
    path->SetKind(0);
    for (int32_t i = 0; i < 10000; ++i)
        path->AddPoint(static_cast<float>(i * 10), static_cast<float>((i % 7) * 25), 100);
    path->SetKind(1);
    for (auto _ : state) {
        path->Recompute();
        benchmark::DoNotOptimize(path->GetLength());
    }
    state.counters["derived"] = path->derivedCount;
    Path_FreeAll();
}
BENCHMARK(BM_SmoothPathRecompute)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
