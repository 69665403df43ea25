// A built-in called by index through the dispatcher against a direct C++ call of the same
// function. The ratio of the two is the dispatcher's cost per call.
#include <benchmark/benchmark.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

void F_Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].real;
    RValue_AssignReal(&result, sum);
}

struct Setup {
    Setup() {
        MarkMainThread();
        MemoryManager_Startup();
        Function_Add("add", F_Add, -1, false);
    }
};
Setup& Once() {
    static Setup setup;
    return setup;
}

void BM_DirectCall(benchmark::State& state) {
    Once();
    RValue a[2], result;
    a[0].flags = a[1].flags = result.flags = 0;
    RValue_InitReal(&a[0], 1);
    RValue_InitReal(&a[1], 2);
    RValue_InitUndefined(&result);
    BuiltinFunction fn = F_Add;
    benchmark::DoNotOptimize(fn);
    for (auto _ : state) {
        RValue_AssignUndefined(&result);
        fn(result, nullptr, nullptr, 2, a);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DirectCall);

void BM_DispatchedCall(benchmark::State& state) {
    Once();
    RValue a[2], result;
    a[0].flags = a[1].flags = result.flags = 0;
    RValue_InitReal(&a[0], 1);
    RValue_InitReal(&a[1], 2);
    RValue_InitUndefined(&result);
    RValue* args[] = {&a[0], &a[1]};
    int32_t index = -1;
    Function_Find("add", &index);
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 2, index, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DispatchedCall);

} // namespace

BENCHMARK_MAIN();
