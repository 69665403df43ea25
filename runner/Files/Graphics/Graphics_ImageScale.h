#pragma once
// The global texture scale applied to decoded images: while the remaining factor is at least
// 2 and both sides are at least 2, the image is halved in place (each target pixel the
// truncated per-channel mean of a 2 x 2 source block).
#include <cstdint>

void Image_ApplyTextureScale(uint8_t* pixels, int32_t* width, int32_t* height, int32_t scale);
