// libFuzzer target for GIF images: any bytes decode to the screen's pixels or fail cleanly
// through giflib, never reading past their length. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Graphics_API/JPEG_Main.h"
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
    bool sized = GIF_GetSize(bytes, uint32_t(size), &w, &h);
    // Very large screens only cost the fuzzer time: their paths are covered by small ones.
    if (!sized || int64_t(w) * h <= (1 << 22)) {
        uint8_t* pixels = ReadGIF(bytes, uint32_t(size), &w, &h, false, size % 2 == 0);
        if (pixels ? (w <= 0 || h <= 0) : (w != -1 || h != -1)) std::abort();
        if (pixels) {
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        FreeGIFPixels(pixels);
    }
    std::free(bytes);
    return 0;
}
