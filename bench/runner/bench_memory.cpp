// Small-block allocation: the memory manager's pools against glibc malloc/free for the same
// sizes and the same pattern (a batch of blocks taken, touched, then given back). The pools
// take a lock per operation by design; the ratio is reported, not tuned against.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "Platform/MemoryManager.h"

namespace {

constexpr int kBatch = 64;

template <typename Alloc, typename Free> void RunBatch(size_t size, Alloc alloc, Free release) {
    void* blocks[kBatch];
    for (void*& block : blocks) {
        block = alloc(size);
        *static_cast<volatile char*>(block) = 1;
    }
    for (void* block : blocks)
        release(block);
}

void PoolBatch(size_t size) {
    RunBatch(
        size, [](size_t n) { return MemoryManager_Alloc(n, "bench", 0, false); },
        [](void* p) { MemoryManager_Free(p); });
}

void MallocBatch(size_t size) {
    RunBatch(
        size, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

// Per iteration one batch; "ratio" is pool time / malloc time over as many batches.
void BM_PoolVsMalloc(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    using Clock = std::chrono::steady_clock;
    const auto poolStart = Clock::now();
    for (auto _ : state)
        PoolBatch(size);
    const double poolSeconds = std::chrono::duration<double>(Clock::now() - poolStart).count();

    const auto mallocStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        MallocBatch(size);
    const double mallocSeconds = std::chrono::duration<double>(Clock::now() - mallocStart).count();

    const double ops = static_cast<double>(state.iterations()) * kBatch * 2;
    state.counters["pool_ns_per_op"] = poolSeconds * 1e9 / ops;
    state.counters["malloc_ns_per_op"] = mallocSeconds * 1e9 / ops;
    state.counters["ratio"] = poolSeconds / mallocSeconds;
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PoolVsMalloc)->RangeMultiplier(2)->Range(16, 512);

void BM_PoolAllocFree(benchmark::State& state) {
    for (auto _ : state)
        PoolBatch(static_cast<size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PoolAllocFree)->RangeMultiplier(2)->Range(16, 512);

void BM_MallocFree(benchmark::State& state) {
    for (auto _ : state)
        MallocBatch(static_cast<size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocFree)->RangeMultiplier(2)->Range(16, 512);

} // namespace

int main(int argc, char** argv) {
    MemoryManager_Startup();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
