// load_csv's reader on a 10 MB text of 200,000 rows of eight fields (numbers, words and quoted
// fields with commas and doubled quotes), read into a new grid each time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_CSV.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

std::string Text(size_t bytes) {
    std::string text;
    uint32_t seed = 7;
    while (text.size() < bytes) {
        for (int field = 0; field < 8; ++field) {
            seed = seed * 1103515245u + 12345u;
            if (field) text += ',';
            switch (field % 4) {
            case 0: text += std::to_string(seed % 100000); break;
            case 1: text += "kiln" + std::to_string(seed % 97); break;
            case 2: text += "\"glazed, \"\"fired\"\"\""; break;
            default: text += std::to_string((seed % 1000) / 7.0); break;
            }
        }
        text += "\r\n";
    }
    return text;
}

void BM_LoadCsv10MB(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    const std::string text = Text(10u << 20);
    std::vector<char> copy;
    for (auto _ : state) {
        copy.assign(text.begin(), text.end());
        copy.push_back('\0');
        int32_t grid = CSV_TextToGrid(copy.data(), text.size(), "bench.csv");
        state.PauseTiming();
        if (CDS_Grid* g = g_DsGrids.Get(grid)) {
            g_DsGrids.items[grid] = nullptr;
            g->Free();
            delete g;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadCsv10MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
