// libFuzzer target for QOI-style images ("fioq" and "2zoq"): any bytes decode or fail without
// reading past their length or writing past the image. The normal test run replays the corpus
// through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Graphics/Graphics_QOI.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    // Very large images only cost the fuzzer time: their header paths are covered by small ones.
    int32_t w = 0, h = 0;
    if (size >= 8 && QOI_GetSize(data, &w, &h) && int64_t(w) * h > (1 << 22)) return 0;
    // An exact-size copy, so that the sanitizers catch a read past the end.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    uint8_t* pixels = DecodeQOI(bytes, uint32_t(size), &w, &h);
    if (pixels ? (w <= 0 || h <= 0) : (w != -1 || h != -1)) std::abort();
    if (pixels) {
        // Touch the last pixel: the block must hold the whole image.
        volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
        (void)last;
    }
    FreeQOIPixels(pixels);
    std::free(bytes);
    return 0;
}
