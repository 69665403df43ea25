// Vector shapes of 100, 1,000 and 10,000 small triangles drawn once per iteration through the
// cache (a hit: one matrix set and one buffer draw) and immediately (every vertex transformed and
// coloured on the processor), each draw flushed; and the cache's per-frame update over 10,000
// entries (arguments: triangles, or entries).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Sprite/Sprite_VectorCache.h"
#include "RunnerDevice.h"
#include "datafile/VectorWriter.h"

namespace {

// A strip of `triangles` one-pixel triangles with a fringed rim, as a type-3 frame list.
CSprite* Shape(int32_t triangles) {
    datafile::VectorMeshDesc m;
    m.fillIndex = 0;
    for (int32_t i = 0; i <= triangles / 2; ++i) {
        float x = float(i % 512), y = float(i / 512) * 2;
        m.vertices.insert(m.vertices.end(), {x, y, x, y + 1});
        m.fillOffsets.insert(m.fillOffsets.end(), {0, -1, 0, 1});
    }
    for (int32_t t = 0; t < triangles; ++t) {
        uint16_t a = uint16_t(t), b = uint16_t(t + 1), c = uint16_t(t + 2);
        m.triangles.insert(m.triangles.end(), {a, b, c});
        if (t % 8 == 0) m.fillEdges.insert(m.fillEdges.end(), {a, c});
    }
    datafile::VectorShapeDesc s;
    s.xmax = 512, s.ymax = 64;
    datafile::VectorSubshapeDesc sub;
    datafile::VectorFillDesc f;
    f.colour = 0xFF3080F0u;
    sub.fills = {f};
    sub.meshes = {m};
    s.subshapes = {sub};
    datafile::VectorFrameListDesc list;
    list.shapes = {s};
    list.frameMap = {0};
    std::vector<uint8_t> bytes = datafile::WriteVectorFrameList(list);
    auto* sprite = new CSprite();
    sprite->LoadFrameListData(bytes.data(), uint32_t(bytes.size()), 0, 0, 0, 4);
    return sprite;
}

void Draw(benchmark::State& state, bool cached) {
    UseRunnerDevice(1);
    VectorSpriteCache_SetLimit(cached ? 33554432 : 0);
    CSprite* sprite = Shape(int32_t(state.range(0)));
    VectorShape* shape = VectorFrameShapes(sprite)[0];
    float m[16], b[16];
    Matrix_Identity(m);
    Matrix_Identity(b);
    const int32_t mult[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            VectorShape_Draw(sprite, shape, m, 1.0f, true, false, b, 0xFFFFFFFFu, mult, add, nullptr, 0, 0));
        GR_Batch_Flush();
        ++g_TotalFrames;
    }
    state.counters["entries"] = g_VectorCacheEntryCount;
    delete sprite;
    VectorSpriteCache_Reset();
}

void Cached(benchmark::State& state) { Draw(state, true); }
void Immediate(benchmark::State& state) { Draw(state, false); }
BENCHMARK(Cached)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Immediate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 entries (one tint each) drawn within the last frames: the update's steady cost.
void Update(benchmark::State& state) {
    UseRunnerDevice(1);
    VectorSpriteCache_Reset();
    CSprite* sprite = Shape(2);
    VectorShape* shape = VectorFrameShapes(sprite)[0];
    float m[16];
    Matrix_Identity(m);
    const int32_t mult[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < uint32_t(state.range(0)); ++i)
        VectorShape_Draw(sprite, shape, m, 1.0f, false, false, m, 0xFF000000u | i, mult, add, nullptr, 0, 0);
    GR_Batch_Flush();
    for (auto _ : state) VectorSpriteCache_Update();
    state.counters["entries"] = g_VectorCacheEntryCount;
    delete sprite;
    VectorSpriteCache_Reset();
}
BENCHMARK(Update)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
