// CRoom::RemoveDeadInstances over a room of 10,000 instances with 250, 251 (just past the
// point where the collision trees are dropped and rebuilt instead of updated one by one) and
// 5,000 of them dead. The room is rebuilt outside the timing for each run.
#include <benchmark/benchmark.h>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Object/TestObjects.h"
#include "BenchWorld.h"

namespace {

constexpr int kInstances = 10000;

int32_t Start() {
    static int32_t object = [] {
        TestObject spec;
        spec.name = "o_crowd";
        spec.sprite = BenchWorld_Start();
        int32_t index = Object_Define(spec);
        ObjectLists_Build();
        Room_SetLastInstanceId(99999);
        return index;
    }();
    return object;
}

void BM_RemoveDeadInstances(benchmark::State& state) {
    int32_t object = Start();
    int64_t dead = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto* room = new CRoom();
        g_CurrentRoom = room;
        std::vector<CInstance*> made;
        made.reserve(kInstances);
        for (int k = 0; k < kInstances; ++k)
            made.push_back(room->CreateInstance(static_cast<float>((k % 100) * 20), static_cast<float>((k / 100) * 20), object));
        Collision_ResetTrees(true);
        for (int64_t k = 0; k < dead; ++k) Command_DestroyInstance(made[static_cast<size_t>(k * kInstances / dead)], false);
        state.ResumeTiming();
        room->RemoveDeadInstances(false);
        state.PauseTiming();
        if (room->active.count != kInstances - dead) state.SkipWithError("wrong survivors");
        delete room;
        g_CurrentRoom = nullptr;
        CollisionTrees_Free();
        GC_Collect(-1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveDeadInstances)->Arg(250)->Arg(251)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
