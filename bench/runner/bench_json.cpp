// JSON text of a 10 MB document (records of numbers, strings, flags and nested arrays) both ways:
// json_parse's reader and json_stringify's writer over script values, beside json-c alone on the
// same text and tree, so the cost of the value conversion shows. Reports bytes per second.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstring>
#include <string>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Json.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

const std::string& Document() {
    static const std::string text = [] {
        std::string t = "[";
        for (int i = 0; t.size() < 10 * 1000 * 1000; ++i) {
            if (i) t += ',';
            t += "{\"id\":" + std::to_string(i) + ",\"x\":" + std::to_string(i * 0.37) +
                 ",\"name\":\"item number " + std::to_string(i) + " with \\\"quotes\\\"\",\"on\":" +
                 (i % 2 ? "true" : "false") + ",\"tags\":[1,2.5,\"a/b\",null],\"big\":" +
                 std::to_string(3000000000LL + i) + "}";
        }
        return t + "]";
    }();
    return text;
}

void Start() {
    MarkMainThread();
    MemoryManager_Startup();
}

void BM_JsonC_Parse(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        json_tokener* tokener = json_tokener_new_ex(128);
        json_object* tree = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size() + 1));
        benchmark::DoNotOptimize(tree);
        json_object_put(tree);
        json_tokener_free(tokener);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonParse(benchmark::State& state) {
    Start();
    const std::string& text = Document();
    for (auto _ : state) {
        RValue value = {{0}, 0, VALUE_UNDEFINED};
        if (!JsonParseText(&value, text.c_str())) state.SkipWithError("parse failed");
        RValue_Release(&value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonC_Stringify(benchmark::State& state) {
    const std::string& text = Document();
    json_object* tree = json_tokener_parse(text.c_str());
    size_t length = 0;
    for (auto _ : state) {
        // The writer keeps its text in the tree; a fresh write each time.
        json_object_set_serializer(tree, nullptr, nullptr, nullptr);
        const char* out = json_object_to_json_string_ext(tree, 0);
        length = std::strlen(out);
        benchmark::DoNotOptimize(out);
    }
    json_object_put(tree);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}

void BM_JsonStringify(benchmark::State& state) {
    Start();
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    JsonParseText(&value, Document().c_str());
    size_t length = 0;
    for (auto _ : state) {
        RValue text = {{0}, 0, VALUE_UNDEFINED};
        json_stringify(&text, &value, false);
        length = std::strlen(RValue_StringOrEmpty(&text));
        RValue_Release(&text);
    }
    RValue_Release(&value);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}

} // namespace

BENCHMARK(BM_JsonC_Parse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JsonC_Stringify)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JsonStringify)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
