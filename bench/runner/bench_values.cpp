// Value layer: copies of non-reference values against a plain 16-byte struct, string copies,
// repetition and the text printer growing with N, and repeated concatenation.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Plain16 {
    uint64_t a, b;
};

void Setup() {
    MarkMainThread();
    MemoryManager_Startup();
}

constexpr int kCopies = 1024;

void BM_CopyPlainStruct(benchmark::State& state) {
    Plain16 src[kCopies], dst[kCopies];
    for (int i = 0; i < kCopies; ++i) src[i] = {static_cast<uint64_t>(i), 0};
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) dst[i] = src[i];
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}

template <int Kind>
void BM_CopyValue(benchmark::State& state) {
    Setup();
    RValue src[kCopies], dst[kCopies];
    for (int i = 0; i < kCopies; ++i) {
        src[i].flags = dst[i].flags = 0;
        if (Kind == VALUE_INT32) RValue_InitInt32(&src[i], i);
        else if (Kind == VALUE_BOOL) RValue_InitBool(&src[i], i & 1);
        else RValue_InitReal(&src[i], i);
        RValue_InitUndefined(&dst[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) RValue_Assign(&dst[i], &src[i]);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}

void BM_CopyStringValue(benchmark::State& state) {
    Setup();
    RValue src, dst[kCopies];
    src.flags = 0;
    RValue_InitString(&src, "a shared string");
    for (RValue& d : dst) {
        d.flags = 0;
        RValue_InitUndefined(&d);
    }
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) RValue_Assign(&dst[i], &src);
        for (int i = 0; i < kCopies; ++i) RValue_AssignReal(&dst[i], 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
    RValue_Release(&src);
}

void BM_RepeatString(benchmark::State& state) {
    Setup();
    RValue text, n;
    text.flags = n.flags = 0;
    RValue_InitString(&text, "abcdefgh");
    for (auto _ : state) {
        RValue_InitReal(&n, static_cast<double>(state.range(0)));
        RValue_RepeatString(&n, &text);
        RValue_Release(&n);
    }
    state.SetComplexityN(state.range(0));
    RValue_Release(&text);
}

void BM_PrinterAppend(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        char* base = nullptr;
        char* cursor = nullptr;
        int capacity = 0;
        for (int64_t i = 0; i < state.range(0); ++i) PrintBuffer_AppendText(&cursor, &base, &capacity, "abcdefgh");
        MemoryManager_Free(base);
    }
    state.SetComplexityN(state.range(0));
}

// Each += makes a new record of the whole text: quadratic in N by design.
void BM_RepeatedConcat(benchmark::State& state) {
    Setup();
    RValue piece;
    piece.flags = 0;
    RValue_InitString(&piece, "abcdefgh");
    for (auto _ : state) {
        RValue acc;
        acc.flags = 0;
        RValue_InitString(&acc, "");
        for (int64_t i = 0; i < state.range(0); ++i) RValue_ConcatString(&acc, &piece);
        RValue_Release(&acc);
    }
    state.SetComplexityN(state.range(0));
    RValue_Release(&piece);
}

BENCHMARK(BM_CopyPlainStruct);
BENCHMARK_TEMPLATE(BM_CopyValue, VALUE_REAL);
BENCHMARK_TEMPLATE(BM_CopyValue, VALUE_INT32);
BENCHMARK_TEMPLATE(BM_CopyValue, VALUE_BOOL);
BENCHMARK(BM_CopyStringValue);
BENCHMARK(BM_RepeatString)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();
BENCHMARK(BM_PrinterAppend)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();
BENCHMARK(BM_RepeatedConcat)->RangeMultiplier(2)->Range(1 << 8, 1 << 12)->Complexity();

} // namespace

BENCHMARK_MAIN();
