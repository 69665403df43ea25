// The direct-call forms of the maths unit against the same built-ins through the dispatcher,
// which copies the arguments and presets the result on every call.
#include <benchmark/benchmark.h>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t Index(const char* name) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        InitFunctions_Math();
        return true;
    }();
    (void)started;
    int32_t index = -1;
    Function_Find(name, &index);
    return index;
}

void BM_FastLengthdirX(benchmark::State& state) {
    Index("lengthdir_x");
    float length = 10, direction = 33;
    for (auto _ : state) {
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(Fast_lengthdir_x(length, direction));
        direction += 1;
    }
}
BENCHMARK(BM_FastLengthdirX);

void BM_DispatchedLengthdirX(benchmark::State& state) {
    const int32_t index = Index("lengthdir_x");
    RValue a[2], result;
    a[0].flags = a[1].flags = result.flags = 0;
    RValue_InitReal(&a[0], 10);
    RValue_InitReal(&a[1], 33);
    RValue_InitUndefined(&result);
    RValue* args[] = {&a[0], &a[1]};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 2, index, args);
        benchmark::DoNotOptimize(result.real);
        a[1].real += 1;
    }
}
BENCHMARK(BM_DispatchedLengthdirX);

void BM_FastIrandom(benchmark::State& state) {
    Index("irandom");
    for (auto _ : state) benchmark::DoNotOptimize(Fast_irandom(100));
}
BENCHMARK(BM_FastIrandom);

void BM_DispatchedIrandom(benchmark::State& state) {
    const int32_t index = Index("irandom");
    RValue n, result;
    n.flags = result.flags = 0;
    RValue_InitReal(&n, 100);
    RValue_InitUndefined(&result);
    RValue* args[] = {&n};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 1, index, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DispatchedIrandom);

void BM_FastMax(benchmark::State& state) {
    Index("max");
    RValue a[3], result;
    for (int i = 0; i < 3; ++i) {
        a[i].flags = 0;
        RValue_InitReal(&a[i], i);
    }
    result.flags = 0;
    RValue_InitUndefined(&result);
    RValue* args[] = {&a[0], &a[1], &a[2]};
    for (auto _ : state) benchmark::DoNotOptimize(Fast_max(&result, 3, args)->real);
}
BENCHMARK(BM_FastMax);

void BM_DispatchedMax(benchmark::State& state) {
    const int32_t index = Index("max");
    RValue a[3], result;
    for (int i = 0; i < 3; ++i) {
        a[i].flags = 0;
        RValue_InitReal(&a[i], i);
    }
    result.flags = 0;
    RValue_InitUndefined(&result);
    RValue* args[] = {&a[0], &a[1], &a[2]};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 3, index, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DispatchedMax);

// array_sort of 1,000,000 reals in place, ascending (argument true) and by a script order.
RValue& Ascending(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    RValue_AssignReal(&result, args[0]->real < args[1]->real ? -1 : (args[0]->real > args[1]->real ? 1 : 0));
    return result;
}

void SortMillion(benchmark::State& state, bool script) {
    const int32_t index = Index("array_sort");
    RValue array, order, result;
    array.flags = order.flags = result.flags = 0;
    RValue_InitUndefined(&array);
    RValue_InitUndefined(&order);
    RValue_InitUndefined(&result);
    RValue_MakeNewArray(&array);
    if (script) RValue_SetMethod(&order, Ascending, nullptr);
    else RValue_InitBool(&order, 1);
    RValue* args[] = {&array, &order};
    for (auto _ : state) {
        state.PauseTiming();
        Random_SetSeed(7);
        for (int32_t i = 999999; i >= 0; --i) {
            RValue v;
            v.flags = 0;
            RValue_InitReal(&v, Random_Real(1.0));
            RValueArray_GrowForIndex(&array, &v, nullptr, i);
        }
        state.ResumeTiming();
        Builtin_CallByIndex(nullptr, nullptr, &result, 2, index, args);
    }
    RValue_Release(&order);
    RValue_Release(&array);
}
void BM_ArraySortAscending(benchmark::State& state) { SortMillion(state, false); }
BENCHMARK(BM_ArraySortAscending)->Unit(benchmark::kMillisecond);
void BM_ArraySortScriptOrder(benchmark::State& state) { SortMillion(state, true); }
BENCHMARK(BM_ArraySortScriptOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
