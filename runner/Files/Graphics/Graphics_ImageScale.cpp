#include "Files/Graphics/Graphics_ImageScale.h"

namespace {

void Halve(uint8_t* pixels, int32_t* width, int32_t* height) {
    int32_t w = *width, h = *height, tw = w / 2, th = h / 2;
    // Source positions step in 16.16 fixed point.
    int64_t stepX = (int64_t(w) << 16) / tw, stepY = (int64_t(h) << 16) / th;
    for (int32_t y = 0; y < th; ++y) {
        int64_t sy = (y * stepY) >> 16;
        const uint8_t* row0 = pixels + sy * w * 4;
        const uint8_t* row1 = row0 + int64_t(w) * 4;
        for (int32_t x = 0; x < tw; ++x) {
            int64_t sx = ((x * stepX) >> 16) * 4;
            uint8_t* out = pixels + (int64_t(y) * tw + x) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((row0[sx + c] + row0[sx + 4 + c] + row1[sx + c] + row1[sx + 4 + c]) / 4);
        }
    }
    *width = tw;
    *height = th;
}

} // namespace

void Image_ApplyTextureScale(uint8_t* pixels, int32_t* width, int32_t* height, int32_t scale) {
    if (!pixels) return;
    while (scale >= 2 && *width >= 2 && *height >= 2) {
        Halve(pixels, width, height);
        scale /= 2;
    }
}
