// INI parse and save of the texts the game keeps: a save file (one key holding the text of a
// 5,000-entry map) and a 1,000-key options file. Reports time and bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

namespace {

std::string SaveFileText() {
    // About 32 bytes per entry (kind, length, a 12-byte key, kind, a double) as hexadecimal.
    std::string map = "92010000";
    char word[9];
    for (int i = 0; i < 5000 * 8; ++i) {
        std::snprintf(word, sizeof word, "%08X", static_cast<unsigned>(i * 2654435761u));
        map += word;
    }
    return "[SaveData]\r\n0=\"" + map + "\"\r\n";
}

std::string OptionsText() {
    std::string text = "\xEF\xBB\xBF";
    for (int s = 0; s < 10; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < 100; ++k)
            text += "Key" + std::to_string(k) + " = Value number " + std::to_string(s * 100 + k) + " ; note\n";
    }
    return text;
}

void Parse(benchmark::State& state, const std::string& text) {
    MemoryManager_Startup();
    for (auto _ : state) {
        IniFile ini;
        ini.InitEmpty();
        ini.CreateFromText(text.data(), text.size());
        benchmark::DoNotOptimize(ini.FindSection("SaveData"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Save(benchmark::State& state, const std::string& text) {
    MemoryManager_Startup();
    IniFile ini;
    ini.InitEmpty();
    ini.CreateFromText(text.data(), text.size());
    size_t length = 0;
    for (auto _ : state) {
        char* saved = ini.Save(&length);
        benchmark::DoNotOptimize(saved);
        MemoryManager_Free(saved);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}

void BM_IniParseSaveFile(benchmark::State& state) { Parse(state, SaveFileText()); }
void BM_IniSaveSaveFile(benchmark::State& state) { Save(state, SaveFileText()); }
void BM_IniParseOptions(benchmark::State& state) { Parse(state, OptionsText()); }
void BM_IniSaveOptions(benchmark::State& state) { Save(state, OptionsText()); }

} // namespace

BENCHMARK(BM_IniParseSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniSaveSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniParseOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniSaveOptions)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
