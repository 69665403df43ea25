// libFuzzer target for PNG images: any bytes decode or fail cleanly through libpng, never
// reading past their length. The normal test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    int32_t w = 0, h = 0;
    bool sized = GetPNGSize(bytes, uint32_t(size), &w, &h);
    // Very large images only cost the fuzzer time: their header paths are covered by small ones.
    if (!sized || int64_t(w) * h <= (1 << 22)) {
        uint8_t* pixels = DecodePNG(bytes, uint32_t(size), &w, &h, false);
        if (pixels ? (w <= 0 || h <= 0) : (w != -1 || h != -1)) std::abort();
        if (pixels) {
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        FreePNGReader();
    }
    std::free(bytes);
    return 0;
}
