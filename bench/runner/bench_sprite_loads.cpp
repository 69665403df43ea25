// Sprites loaded at run time: sprite_add_ext of 100 PNG strips, the main thread's share (CPU
// time of the calls and of the load manager's steps until every sprite is built) against
// decoding the same strips; and the GIF and JPEG decoders on a 2048 x 2048 image. The main
// thread steps the load manager once a millisecond, as a fast frame loop would: stepping it
// without pause would count the waiting for the workers as main-thread work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/JobManager.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"
#include "datafile/ImageEncoders.h"
#include "datafile/ImageEncodersJpegGif.h"

namespace {

constexpr int kStrips = 100, kStripWidth = 512, kStripHeight = 128;

std::vector<uint32_t> Noise(int w, int h, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 7 == 0) ? 0u : (random() | 0xFF000000u);
    return px;
}

// This thread's CPU seconds: the machine may be shared, so wall time would count other work.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void AddExtOfStrips(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    static JobManager jobs;
    static TextureLoadManager manager;
    static std::filesystem::path folder;
    static std::vector<std::vector<uint8_t>> strips;
    if (strips.empty()) {
        jobs.Init();
        manager.Init();
        folder = std::filesystem::temp_directory_path() / ("kw-bench-sprites-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "game.win") << "";
        for (int i = 0; i < kStrips; ++i) {
            strips.push_back(datafile::EncodePngImage(Noise(kStripWidth, kStripHeight, uint32_t(i)).data(), kStripWidth,
                                                      kStripHeight));
            std::ofstream(folder / ("strip" + std::to_string(i) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(strips.back().data()), std::streamsize(strips.back().size()));
        }
        std::string game = (folder / "game.win").string();
        Runner_SetGameFileName(game.c_str());
        Paths_ResetGameDirectory();
        setenv("XDG_DATA_HOME", (folder / "save").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("kwbench", 0);
    }
    g_JobManager = &jobs;
    g_TextureLoadManager = &manager;
    double addSeconds = 0, updateSeconds = 0, updates = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        for (int i = 0; i < kStrips; ++i) Sprite_AddExt(("strip" + std::to_string(i) + ".png").c_str(), 4, 0, 0, false);
        addSeconds += ThreadSeconds() - start;
        while (manager.imageHead) {
            start = ThreadSeconds();
            manager.Update();
            updateSeconds += ThreadSeconds() - start;
            ++updates;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        HandleAsyncRequests();
        Sprite_FreeTable();
        state.ResumeTiming();
    }
    // The decode of the same strips, for comparison.
    double start = ThreadSeconds();
    for (const auto& strip : strips) {
        int32_t w = 0, h = 0;
        benchmark::DoNotOptimize(DecodePNG(strip.data(), uint32_t(strip.size()), &w, &h, false));
        FreePNGReader();
    }
    double decodeSeconds = ThreadSeconds() - start;
    const double sprites = double(state.iterations()) * kStrips;
    state.counters["main_us_per_sprite"] = (addSeconds + updateSeconds) / sprites * 1e6;
    state.counters["add_us_per_sprite"] = addSeconds / sprites * 1e6;
    state.counters["update_us_per_sprite"] = updateSeconds / sprites * 1e6;
    state.counters["updates"] = updates / double(state.iterations());
    state.counters["decode_us_per_sprite"] = decodeSeconds / kStrips * 1e6;
    g_TextureLoadManager = nullptr;
}
BENCHMARK(AddExtOfStrips)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kSide = 2048;

const std::vector<uint8_t>& Jpeg() {
    static const std::vector<uint8_t> jpeg = [] {
        std::vector<uint32_t> px(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                px[size_t(y) * kSide + size_t(x)] = 0xFF000000u | uint32_t(x & 255) | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255) << 16;
        return datafile::EncodeJpegImage(px.data(), kSide, kSide, 85, false);
    }();
    return jpeg;
}

const std::vector<uint8_t>& Gif() {
    static const std::vector<uint8_t> gif = [] {
        std::vector<uint8_t> palette(256 * 3);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7);
        datafile::GifFrame frame;
        frame.indices.resize(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) frame.indices[size_t(y) * kSide + size_t(x)] = uint8_t((x / 16 + y / 16) * 3);
        frame.transparent = 0;
        return datafile::EncodeGifImage(kSide, kSide, palette, {frame});
    }();
    return gif;
}

void ReadJpeg2048(benchmark::State& state) {
    MemoryManager_Startup();
    const auto& data = Jpeg();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* px = ReadJPEG(data.data(), uint32_t(data.size()), &w, &h);
        benchmark::DoNotOptimize(px);
        FreeJPEGPixels(px);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(ReadJpeg2048)->Unit(benchmark::kMillisecond);

void ReadGif2048(benchmark::State& state) {
    MemoryManager_Startup();
    const auto& data = Gif();
    bool bleed = state.range(0) != 0;
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* px = ReadGIF(data.data(), uint32_t(data.size()), &w, &h, false, bleed);
        benchmark::DoNotOptimize(px);
        FreeGIFPixels(px);
    }
    state.SetLabel(bleed ? "bled" : "plain");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(ReadGif2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
