// Sprite drawing through the whole runner path: N 32 x 32 tinted, alpha-blended sprites per
// frame in bench_gpu's scene (800 x 450, fixed seed), each drawn as compiled Draw events draw
// it: draw_sprite_ext through the built-in table (arguments as values), or Fast_draw_sprite_ext
// with native numbers; then SpriteDraw, the page-item quad, the batcher and the CPU device,
// between Start_Frame and End_Frame. In the same run the device-only frame of the same scene,
// and single operations: SpriteDraw, SpriteDrawSimple and a 32 x 32 precise test.
// Arguments of the frame benchmarks: sprite count, device threads (0 = one per core).
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "RunnerDevice.h"
#include "bench/common/SpriteScene.h"
#include "tests/common/TestSprites.h"

namespace {

using spritescene::kHeight;
using spritescene::kSprite;
using spritescene::kWidth;

// The 32 x 32 sprite on its own page, made once per device.
int32_t SceneSprite() {
    static int32_t sprite = -1;
    static TexturePageItem item;
    std::vector<uint32_t> texels = spritescene::spriteTexels();
    int32_t page = GR_Texture_CreateFromPixels(int32_t(kSprite), int32_t(kSprite), texels.data(),
                                               int32_t(texels.size() * 4), eSurfaceFormat_RGBA8, 0);
    item = {0, 0, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite, int16_t(page)};
    if (sprite < 0) {
        sprite = Sprite_AddEmpty("spr_bench");
        CSprite* s = Sprite_GetByIndex(sprite);
        s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        s->frameCount = 1;
        s->width = s->height = int32_t(kSprite);
        s->ComputeCullRadius();
    }
    Sprite_GetByIndex(sprite)->frames[0] = &item;
    return sprite;
}

struct Draw {
    float x, y;
    uint32_t colour;
    float alpha;
};

std::vector<Draw> Scene(int count) {
    std::vector<Draw> draws;
    for (const spritescene::Sprite& s : spritescene::makeScene(count))
        draws.push_back({s.x, s.y, s.colour & 0xFFFFFFu, (float(s.colour >> 24) + 0.5f) / 255.0f});
    return draws;
}

template <class F>
void Frames(benchmark::State& state, F drawAll) {
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    for (auto _ : state) {
        Start_Frame();
        Draw_Clear(0xFF331A1Au);
        drawAll();
        GR_Batch_Flush();
        End_Frame(true);
        GR_D3D_Context->flush();
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cores"] = double(GR_D3D_Device->threadCount());
}

void DispatcherPath(benchmark::State& state) {
    UseRunnerDevice(int32_t(state.range(1)), Graphics_RegisterBuiltins);
    int32_t sprite = SceneSprite();
    std::vector<Draw> draws = Scene(int(state.range(0)));
    int32_t id = -1;
    Function_Find("draw_sprite_ext", &id);
    const char* name;
    BuiltinFunction f;
    int32_t count;
    Function_GetInfo(id, &name, &f, &count);
    RValue args[9];
    Frames(state, [&] {
        for (const Draw& d : draws) {
            RValue_InitReal(&args[0], sprite);
            RValue_InitReal(&args[1], 0);
            RValue_InitReal(&args[2], d.x);
            RValue_InitReal(&args[3], d.y);
            RValue_InitReal(&args[4], 1);
            RValue_InitReal(&args[5], 1);
            RValue_InitReal(&args[6], 0);
            RValue_InitReal(&args[7], d.colour);
            RValue_InitReal(&args[8], d.alpha);
            RValue result;
            RValue_InitUndefined(&result);
            f(result, nullptr, nullptr, 9, args);
        }
    });
}

void FastPath(benchmark::State& state) {
    UseRunnerDevice(int32_t(state.range(1)), Graphics_RegisterBuiltins);
    int32_t sprite = SceneSprite();
    std::vector<Draw> draws = Scene(int(state.range(0)));
    Frames(state, [&] {
        for (const Draw& d : draws)
            Fast_draw_sprite_ext(nullptr, sprite, 0, d.x, d.y, 1, 1, 0, int32_t(d.colour), d.alpha);
    });
}

void DeviceOnly(benchmark::State& state) { spritescene::deviceOnlySprites(state); }

// One operation at a time: its six vertices are taken back out of the batch after each call,
// so the figure is the operation's own cost, not the device's.
void SingleSpriteDraw(benchmark::State& state) {
    UseRunnerDevice(1, Graphics_RegisterBuiltins);
    CSprite* s = Sprite_GetByIndex(SceneSprite());
    GR_Batch_Flush();
    for (auto _ : state) {
        SpriteDraw(s, 0, 100, 100, 1.5f, 1.5f, 20, 0x80FF80, 0.75f);
        GR_Batch_Unreserve(6);
    }
}

void SingleSpriteDrawSimple(benchmark::State& state) {
    UseRunnerDevice(1, Graphics_RegisterBuiltins);
    CSprite* s = Sprite_GetByIndex(SceneSprite());
    GR_Batch_Flush();
    for (auto _ : state) {
        SpriteDrawSimple(s, 0, 100, 100);
        GR_Batch_Unreserve(6);
    }
}

// Two solid 32 x 32 masks, rotated against unrotated, overlapping in a corner without a hit
// until the last samples: the whole overlap is sampled.
void Precise32(benchmark::State& state) {
    MemoryManager_Startup();
    static CSprite a, b;
    static bool made = false;
    if (!made) {
        for (CSprite* s : {&a, &b}) {
            s->width = s->height = 32;
            s->frameCount = 1;
            s->bboxRight = s->bboxBottom = 31;
        }
        std::vector<uint8_t> ring(32 * 32, 0), solid(32 * 32, 1);
        for (int i = 0; i < 32; ++i) ring[size_t(31 * 32 + i)] = ring[size_t(i * 32 + 31)] = 1;
        TestSprite_SetMasks(&a, {ring});
        TestSprite_SetMasks(&b, {solid});
        made = true;
    }
    CollisionBox boxA{0, 0, 32, 32}, boxB{0, 0, 32, 32};
    bool rotated = state.range(0) != 0;
    for (auto _ : state) {
        bool hit = a.PreciseCollideSprite(0, boxA, 0, 0, 1, 1, 0, &b, 0, boxB, 1, 1, 1, 1, rotated ? 0.5f : 0);
        benchmark::DoNotOptimize(hit);
    }
}

void Args(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 50000})
        for (int threads : {1, 0}) b->Args({n, threads});
}
void DeviceArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 50000})
        for (int threads : {1, 0}) b->Args({n, threads, 1});
}

} // namespace

BENCHMARK(DispatcherPath)->Apply(Args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FastPath)->Apply(Args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceOnly)->Apply(DeviceArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SingleSpriteDraw);
BENCHMARK(SingleSpriteDrawSimple);
BENCHMARK(Precise32)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
