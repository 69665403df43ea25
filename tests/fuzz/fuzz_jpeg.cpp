// libFuzzer target for JPEG images: any bytes decode or end in libjpeg's error, raised as a
// script error from the decoder's own frame, never reading past their length. The normal test
// run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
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
    bool sized = JPEG_GetSize(bytes, uint32_t(size), &w, &h);
    if (!sized || int64_t(w) * h <= (1 << 22)) {
        // Errors are suppressed, so a broken file comes back as null pixels.
        ErrorSuppressed = true;
        uint8_t* pixels = ReadJPEG(bytes, uint32_t(size), &w, &h);
        ErrorSuppressed = false;
        if (pixels ? (w <= 0 || h <= 0) : (w != -1 || h != -1)) std::abort();
        if (pixels) {
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        FreeJPEGPixels(pixels);
    }
    std::free(bytes);
    return 0;
}
