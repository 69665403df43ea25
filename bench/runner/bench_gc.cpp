// Script objects and the collector: member read and write by slot id, a full collection over
// N live structs, and a young collection after 100,000 short-lived structs with 0, 100,000
// or 1,000,000 old structs alive (which should not change its cost).
#include <benchmark/benchmark.h>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "BenchObjects.h"

namespace {

void Setup() {
    MarkMainThread();
    MemoryManager_Startup();
    GCObjectTable::FreeAll();
    GCEnabled = true;
    GC_SetCurrentAllocGeneration(0);
    GC_CreateGlobalObject(16);
}

// n structs in generation `generation`, each holding a real, reachable from the global object
// through one array.
void MakeLive(int64_t n, int32_t generation) {
    GC_SetCurrentAllocGeneration(generation);
    RValue* member = GlobalObject->GetOrAddOwnMember(100);
    GC_PushContainer(GlobalObject);
    if (n > 0) {
        RValue_ArrayElementForWrite(member, static_cast<int32_t>(n - 1)); // sized once
        GC_PopContainers(1);
    }
    RValueArray* record = member->arr;
    GC_PushContainer(record ? record->owner : nullptr);
    for (int64_t i = 0; i < n; ++i) {
        VXObjectBase* o = NewStruct();
        o->AddSlotReal(7, static_cast<double>(i), 7);
        RValue v;
        v.flags = 0;
        RValue_InitObject(&v, o);
        RValue_Assign(&record->items[i], &v);
    }
    GC_PopContainers(2);
    GC_SetCurrentAllocGeneration(0);
}

void BM_MemberReadBySlot(benchmark::State& state) {
    Setup();
    VXObjectBase* o = NewStruct();
    for (int32_t k = 0; k < 16; ++k) o->AddSlotReal(100000 + k, k, 7);
    double sum = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < 16; ++k) sum += o->GetMemberRef(100000 + k)->real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 16);
    GCObjectTable::FreeAll();
}

void BM_MemberWriteBySlot(benchmark::State& state) {
    Setup();
    VXObjectBase* o = NewStruct();
    for (int32_t k = 0; k < 16; ++k) o->AddSlotReal(100000 + k, k, 7);
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, 1.5);
    for (auto _ : state) {
        GC_PushContainer(o);
        for (int32_t k = 0; k < 16; ++k) RValue_Assign(o->GetOwnMemberRef(100000 + k), &v);
        GC_PopContainers(1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 16);
    GCObjectTable::FreeAll();
}

void BM_FullCollection(benchmark::State& state) {
    Setup();
    MakeLive(state.range(0), 0);
    GC_Collect(4);
    for (auto _ : state) GC_Collect(4);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    GCObjectTable::FreeAll();
}

void BM_YoungCollectionAfter100kAllocations(benchmark::State& state) {
    Setup();
    MakeLive(state.range(0), 4); // what the game data load makes is old
    GC_Collect(4);
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < 100000; ++i) NewStruct();
        state.ResumeTiming();
        GC_Collect(0);
    }
    state.counters["old"] = static_cast<double>(state.range(0));
    GCObjectTable::FreeAll();
}

BENCHMARK(BM_MemberReadBySlot);
BENCHMARK(BM_MemberWriteBySlot);
BENCHMARK(BM_FullCollection)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YoungCollectionAfter100kAllocations)->Arg(0)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
