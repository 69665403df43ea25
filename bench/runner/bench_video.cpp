// Video playback: decoding one 1280 x 720 frame of a lossless clip and converting it into the
// caller's RGBA block, as video_draw asks for each new frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Video.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "ClipWriter.h"

namespace {

void BM_VideoDecodeAndConvertFrame(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_video_" + std::to_string(getpid()) + ".mkv")).string();
    testvideo::ClipSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.framesPerSecond = 10;
    spec.pattern = true;
    for (uint32_t i = 0; i < 24; ++i) spec.colours.push_back(0x102030u * (i + 1));
    std::string error;
    if (!testvideo::WriteClip(path, spec, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Video_Open(path.c_str());
    Video_EnableLoop(1);
    std::vector<uint8_t> block(size_t(spec.width) * spec.height * 4);
    int32_t frames = 0;
    for (auto _ : state) {
        // One frame's time passes, so every draw decodes and converts a new frame.
        delta_time = 100000;
        Video_Update();
        int32_t drawn = Video_Draw(block.data(), uint32_t(spec.width), uint32_t(spec.height));
        frames += drawn == 1;
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["new_frames"] = frames;
    Video_Shutdown();
    std::filesystem::remove(path);
}
BENCHMARK(BM_VideoDecodeAndConvertFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
