// The runner's whole sprite draw path: N 32 x 32 page items of one page, point sampled, tinted and
// alpha blended, at bench_gpu's random positions and colours (same scene code), drawn with
// GR_DrawPageItem (where sprite drawing ends) between Start_Frame and End_Frame(true) into the
// 800 x 450 screen target, cleared each frame and presented (no window, vsync off, nothing
// waits). In the same run, bench_gpu's device-only frame of the same scene.
// Arguments: sprite count, device threads (0 = one per core).
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "RunnerDevice.h"
#include "bench/common/SpriteScene.h"

namespace {

using spritescene::kHeight;
using spritescene::kSprite;
using spritescene::kWidth;

void DrawPath(benchmark::State& state) {
    const int count = int(state.range(0));
    UseRunnerDevice(int32_t(state.range(1)));
    if (!GR_D3D_Device) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<uint32_t> texels = spritescene::spriteTexels();
    int32_t page = GR_Texture_CreateFromPixels(int32_t(kSprite), int32_t(kSprite), texels.data(),
                                               int32_t(texels.size() * 4), eSurfaceFormat_RGBA8, 0);
    TexturePageItem item{0, 0, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite, int16_t(page)};
    struct Draw {
        float x, y;
        uint32_t colour;
        float alpha;
    };
    std::vector<Draw> draws;
    for (const spritescene::Sprite& s : spritescene::makeScene(count))
        draws.push_back({s.x, s.y, s.colour & 0xFFFFFFu, (float(s.colour >> 24) + 0.5f) / 255.0f});
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    int64_t draws0 = 0, frames = 0;
    for (auto _ : state) {
        Start_Frame();
        Draw_Clear(0xFF331A1Au);
        int32_t before = g_Batch.drawCount;
        for (const Draw& d : draws) GR_DrawPageItem(&item, 0, 0, d.x, d.y, 1, 1, 0, d.colour, d.alpha);
        GR_Batch_Flush();
        draws0 += g_Batch.drawCount - before;
        End_Frame(true);
        GR_D3D_Context->flush();
        ++frames;
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["draws_per_frame"] = frames ? double(draws0) / double(frames) : 0;
    state.counters["cores"] = double(GR_D3D_Device->threadCount());
    GR_Texture_Free(page);
}

void DeviceOnly(benchmark::State& state) { spritescene::deviceOnlySprites(state); }

void Args(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 50000})
        for (int threads : {1, 0}) b->Args({n, threads});
}
void DeviceArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 50000})
        for (int threads : {1, 0}) b->Args({n, threads, 1});
}

} // namespace

BENCHMARK(DrawPath)->Apply(Args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceOnly)->Apply(DeviceArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
