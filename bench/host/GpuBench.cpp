// Sprite fill benchmark of the CPU device: N textured (point-sampled), tinted,
// alpha-blended 32x32 quads at random positions (fixed seed) into an 800x450 RGBA8
// target, drawn with native programs shaped like the runner's textured built-in shader.
// Arguments: sprite count, threads (0 = one per core), AVX2 forms allowed (1) or SSE2
// only (0).
#include <benchmark/benchmark.h>

#include "bench/common/SpriteScene.h"

namespace {

void Sprites(benchmark::State& state) { spritescene::deviceOnlySprites(state); }

void Args(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 50000})
    for (int threads : {1, 0}) b->Args({n, threads, 1});
  b->Args({10000, 1, 0});
}

}  // namespace

BENCHMARK(Sprites)->Apply(Args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
