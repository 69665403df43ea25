// Texture pages: decoding a 2048 x 2048 page as PNG, "fioq" and "2zoq", and setting a page up
// on the device with and without generated mips.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "datafile/ImageEncoders.h"
#include "host/gpu/Device.h"

namespace {

constexpr int kSide = 2048;

// Like a sprite page: packed rectangles of flat colour, gradients and noisy texture, on a
// transparent background.
const std::vector<uint32_t>& Page() {
    static const std::vector<uint32_t> page = [] {
        std::vector<uint32_t> px(size_t(kSide) * kSide, 0);
        std::mt19937 random(7);
        for (int cell = 0; cell < 256; ++cell) {
            int x0 = (cell % 16) * 128 + 2, y0 = (cell / 16) * 128 + 2, kind = cell % 3;
            uint32_t base = random() | 0xFF000000u;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x) {
                    uint32_t p = base;
                    if (kind == 1) p = 0xFF000000u | uint32_t(x * 2) | uint32_t(y * 2) << 8 | (base & 0xFF0000u);
                    if (kind == 2) p = base ^ (random() & 0x0F0F0Fu);
                    px[size_t(y0 + y) * kSide + size_t(x0 + x)] = p;
                }
        }
        return px;
    }();
    return page;
}

const std::vector<uint8_t>& Encoded(int kind) {
    static const std::vector<uint8_t> blocks[3] = {
        datafile::EncodePngImage(Page().data(), kSide, kSide),
        datafile::EncodeQoiImage(Page().data(), kSide, kSide),
        datafile::EncodeQoiBz2Image(Page().data(), kSide, kSide),
    };
    return blocks[kind];
}

void Decode(benchmark::State& state) {
    MemoryManager_Startup();
    int kind = int(state.range(0));
    const std::vector<uint8_t>& block = Encoded(kind);
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        if (kind == 0) {
            benchmark::DoNotOptimize(DecodePNG(block.data(), uint32_t(block.size()), &w, &h, false));
            FreePNGReader();
        } else {
            uint8_t* px = DecodeQOI(block.data(), uint32_t(block.size()), &w, &h);
            benchmark::DoNotOptimize(px);
            FreeQOIPixels(px);
        }
        if (w != kSide) state.SkipWithError("decode failed");
    }
    static const char* names[3] = {"png", "fioq", "2zoq"};
    state.SetLabel(std::string(names[kind]) + ", " + std::to_string(block.size() / 1024) + " KiB");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(Decode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Creating the device texture from the CPU pixels: upload, plus the generated chain when the
// stage asks for mips (mip mode 1).
void Setup(benchmark::State& state) {
    MemoryManager_Startup();
    host::gpu::Ref<host::gpu::Device> device;
    host::gpu::createDevice({}, nullptr, 0, &device, nullptr);
    GR_D3D_SetDevice(device.get());
    GR_SetMaxTextureSize();
    const std::vector<uint32_t>& px = Page();
    D3DTexture* texture = D3DTexture_Create(px.data(), int32_t(px.size() * 4), kSide, kSide, nullptr, 6, 0);
    int32_t mipMode = int32_t(state.range(0));
    for (auto _ : state) {
        D3DTexture_ReleaseGPU(texture);
        D3DTexture_Setup(texture, false, mipMode);
        if (!texture->views) state.SkipWithError("setup failed");
    }
    state.SetLabel(mipMode ? "with mips" : "without mips");
    D3DTexture_Free(texture);
    GR_D3D_SetDevice(nullptr);
}
BENCHMARK(Setup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
