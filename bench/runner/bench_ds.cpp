// Data structures against the standard containers: ds_map set then get of string keys (a map
// sized for them, and the default 256 buckets, whose chains grow long by design), ds_list
// append then walk of reals, and the text of a save-sized map (5,000 string keys) written and
// read. Compare the ds_ and std_ rows of the same size for the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Code/Code_String.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

void Start() {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
}

std::vector<std::string> KeyTexts(int64_t n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(n));
    char text[32];
    for (int64_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "key_%lld", static_cast<long long>(i));
        keys.emplace_back(text);
    }
    return keys;
}

// String values made once, outside the timed part (scripts hand the map existing strings).
struct KeyValues {
    std::vector<RValue> values;
    explicit KeyValues(const std::vector<std::string>& texts) : values(texts.size()) {
        for (size_t i = 0; i < texts.size(); ++i) {
            values[i].flags = 0;
            RValue_InitString(&values[i], texts[i].c_str());
        }
    }
    ~KeyValues() {
        for (RValue& v : values) RValue_Release(&v);
    }
};

void BM_ds_map_set_get(benchmark::State& state) {
    Start();
    int64_t n = state.range(0);
    int32_t buckets = static_cast<int32_t>(state.range(1));
    KeyValues keys(KeyTexts(n));
    for (auto _ : state) {
        CDS_Map map(buckets);
        RValue value;
        value.flags = 0;
        for (int64_t i = 0; i < n; ++i) {
            RValue_InitReal(&value, static_cast<double>(i));
            map.Set(&keys.values[static_cast<size_t>(i)], &value, nullptr);
        }
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += map.Find(&keys.values[static_cast<size_t>(i)])->value.real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_ds_map_set_get)->Args({1000000, 1048576})->Args({100000, 256})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_std_unordered_map_set_get(benchmark::State& state) {
    int64_t n = state.range(0);
    std::vector<std::string> keys = KeyTexts(n);
    for (auto _ : state) {
        std::unordered_map<std::string, double> map;
        for (int64_t i = 0; i < n; ++i) map[keys[static_cast<size_t>(i)]] = static_cast<double>(i);
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += map.find(keys[static_cast<size_t>(i)])->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_std_unordered_map_set_get)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ds_list_append_walk(benchmark::State& state) {
    Start();
    int64_t n = state.range(0);
    for (auto _ : state) {
        CDS_List list;
        RValue value;
        value.flags = 0;
        for (int64_t i = 0; i < n; ++i) {
            RValue_InitReal(&value, static_cast<double>(i));
            list.Add(&value);
        }
        double sum = 0;
        for (int32_t i = 0; i < list.Size(); ++i) sum += list.GetItem(i)->real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_ds_list_append_walk)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_std_vector_append_walk(benchmark::State& state) {
    int64_t n = state.range(0);
    for (auto _ : state) {
        std::vector<double> list;
        for (int64_t i = 0; i < n; ++i) list.push_back(static_cast<double>(i));
        double sum = 0;
        for (double d : list) sum += d;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_std_vector_append_walk)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A save file's map: 5,000 string keys with real values.
void FillSaveMap(CDS_Map& map) {
    KeyValues keys(KeyTexts(5000));
    RValue value;
    value.flags = 0;
    for (size_t i = 0; i < keys.values.size(); ++i) {
        RValue_InitReal(&value, static_cast<double>(i) * 0.5);
        map.Set(&keys.values[i], &value, nullptr);
    }
}

void BM_ds_map_write(benchmark::State& state) {
    Start();
    CDS_Map map;
    FillSaveMap(map);
    size_t bytes = 0;
    for (auto _ : state) {
        char* text = map.WriteToString();
        bytes = std::strlen(text);
        MemoryManager_Free(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ds_map_write)->Unit(benchmark::kMillisecond);

void BM_ds_map_read(benchmark::State& state) {
    Start();
    CDS_Map source;
    FillSaveMap(source);
    char* text = source.WriteToString();
    size_t bytes = std::strlen(text);
    for (auto _ : state) {
        CDS_Map map;
        benchmark::DoNotOptimize(map.ReadFromString(text));
    }
    MemoryManager_Free(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ds_map_read)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
