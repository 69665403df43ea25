// Variable access by slot, instance look-up by id and the motion step: the hot paths of
// compiled game code.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct World {
    std::vector<CInstance*> instances;
    World(int n) {
        MarkMainThread();
        MemoryManager_Startup();
        GCEnabled = false;
        for (int i = 0; i < n; ++i) {
            auto* instance = new CInstance(static_cast<float>(i), 0, 100000 + i, -1, false);
            g_InstanceMap.Add(instance);
            instances.push_back(instance);
        }
    }
    ~World() {
        g_InstanceMap.Clear();
        for (CInstance* i : instances) delete i;
        GCEnabled = true;
    }
};

void BM_InstanceFindById(benchmark::State& state) {
    World world(2000);
    int32_t id = 100000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Instance_FindById(id));
        id = id == 101999 ? 100000 : id + 1;
    }
}
BENCHMARK(BM_InstanceFindById);

void BM_MemberReadWrite(benchmark::State& state) {
    World world(1);
    CInstance* self = world.instances[0];
    int32_t slot = Variable_SlotForName("bench_hp");
    RValue value, out;
    value.flags = out.flags = 0;
    RValue_InitReal(&value, 1);
    RValue_InitUndefined(&out);
    for (auto _ : state) {
        Variable_SetOnObject(self, slot, ARRAY_INDEX_NONE, &value);
        Variable_GetOnObject(self, slot, ARRAY_INDEX_NONE, &out);
        value.real = out.real + 1;
    }
    RValue_Release(&out);
}
BENCHMARK(BM_MemberReadWrite);

void BM_MotionStep(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (CInstance* i : world.instances) {
        i->SetDirection(30);
        i->SetSpeed(2);
        i->friction = 0.01f;
        i->gravity = 0.1f;
    }
    for (auto _ : state) {
        for (CInstance* i : world.instances) {
            i->ApplyFriction();
            i->AdvancePath();
            i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MotionStep)->Arg(1000);

} // namespace
BENCHMARK_MAIN();
