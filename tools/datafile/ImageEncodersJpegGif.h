#pragma once
// Encoders for the image kinds sprites load besides PNG: JPEG through libjpeg's compressor, GIF
// through giflib's writer and DDS headers around a given payload. Pixels are width x height
// words with bytes red, green, blue, alpha in memory, rows top first.
#include <cstdint>
#include <vector>

namespace datafile {

// Baseline JPEG at the quality given; with `grey`, one component (the red byte).
std::vector<uint8_t> EncodeJpegImage(const uint32_t* pixels, uint32_t width, uint32_t height, int quality, bool grey);

struct GifFrame {
    std::vector<uint8_t> indices;  // width x height colour indices of the frame
    int32_t transparent = -1;      // the graphic-control block's index, -1 for no block
};
// A GIF of the frames on a screen of width x height, with a global colour map of the RGB
// triples given (none when empty: every frame then has no map at all).
std::vector<uint8_t> EncodeGifImage(uint32_t width, uint32_t height, const std::vector<uint8_t>& palette,
                                    const std::vector<GifFrame>& frames);

// A DDS file: the 124-byte header with the FourCC (and, for "DX10", the extension naming the
// DXGI format), then the payload. reserved1/2 are the two reserved words at 32 and 36.
std::vector<uint8_t> MakeDdsImage(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t fourCC,
                                  uint32_t dxgiFormat, const std::vector<uint8_t>& payload, uint32_t reserved1 = 0,
                                  uint32_t reserved2 = 0);

} // namespace datafile
