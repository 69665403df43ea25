// Typed buffer traffic against plain memory: 10 million u32 values written with
// IBuffer::Write then read back with IBuffer::Read (the work of buffer_write and
// buffer_read), in grow and fixed buffers of alignment 1 and 4, and a memcpy loop over the
// same 40 MB. Every row gets a fresh zeroed block each iteration, as a new buffer does, so the
// first touch of its pages counts alike. Bytes per second are of the 40 MB written plus the
// 40 MB read; the ratio is the memcpy row's rate over a buffer row's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int64_t kValues = 10'000'000;

void Start() {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
}

void BM_BufferWriteRead(benchmark::State& state) {
    Start();
    const int32_t kind = static_cast<int32_t>(state.range(0));
    const int32_t alignment = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        // A grow buffer starts empty and doubles; a fixed one is made at its final size.
        Buffer_Standard buffer(kind == eBuffer_Grow ? 0 : int32_t(kValues * 4), kind, alignment);
        RValue value{};
        for (int64_t i = 0; i < kValues; ++i) {
            RValue_InitReal(&value, double(i));
            buffer.Write(eBuffer_U32, &value);
        }
        buffer.Seek(0, 0);
        int64_t sum = 0;
        for (int64_t i = 0; i < kValues; ++i) {
            buffer.Read(eBuffer_U32, &value);
            sum += value.v64;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kValues * 4 * 2);
}
BENCHMARK(BM_BufferWriteRead)
    ->ArgNames({"kind", "align"})
    ->Args({eBuffer_Grow, 1})
    ->Args({eBuffer_Grow, 4})
    ->Args({eBuffer_Fixed, 1})
    ->Args({eBuffer_Fixed, 4})
    ->Unit(benchmark::kMillisecond);

void BM_MemcpyWriteRead(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> block(kValues * 4);
        for (int64_t i = 0; i < kValues; ++i) {
            uint32_t v = uint32_t(i);
            std::memcpy(block.data() + i * 4, &v, 4);
        }
        benchmark::ClobberMemory();
        int64_t sum = 0;
        for (int64_t i = 0; i < kValues; ++i) {
            uint32_t v;
            std::memcpy(&v, block.data() + i * 4, 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kValues * 4 * 2);
}
BENCHMARK(BM_MemcpyWriteRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
