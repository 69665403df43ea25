// The GIF quantiser on one 640 x 480 frame: learning the palette, then mapping every pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_NeuQuant.h"

namespace {

void BM_QuantiseFrame(benchmark::State& state) {
    const int32_t w = 640, h = 480;
    std::vector<int32_t> pixels(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = (x * 255 / w) | ((y * 255 / h) << 8) | (((x ^ y) & 0xFF) << 16);
    std::vector<uint8_t> raster(pixels.size());
    for (auto _ : state) {
        NeuQuant quantiser(pixels.data(), int32_t(pixels.size()));
        quantiser.Learn();
        for (size_t k = 0; k < pixels.size(); ++k) {
            const int32_t p = pixels[k];
            raster[k] = uint8_t(quantiser.Search((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_QuantiseFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
