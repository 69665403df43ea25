#pragma once
// Encoders for the image blocks of texture pages and embedded images: "RAW " texels, PNG, and
// the runner's QOI-style "fioq" and its bzip2 form "2zoq". Pixels are width x height words
// with bytes red, green, blue, alpha in memory, rows top first.
#include <cstdint>
#include <vector>

namespace datafile {

// "RAW " header (magic, width, height, pixel kind) and the texels as given: 4 bytes each, or
// 2 bytes each (RGBA4 words) when `rgba4`.
std::vector<uint8_t> EncodeRawImage(const void* texels, uint32_t width, uint32_t height, bool rgba4);
// An 8-bit RGBA PNG.
std::vector<uint8_t> EncodePngImage(const uint32_t* pixels, uint32_t width, uint32_t height);
// "fioq": header, then the shortest operation the decoder accepts for each pixel or run.
std::vector<uint8_t> EncodeQoiImage(const uint32_t* pixels, uint16_t width, uint16_t height);
// "2zoq": header with the "fioq" file's size at byte 8, then that file compressed with bzip2.
std::vector<uint8_t> EncodeQoiBz2Image(const uint32_t* pixels, uint16_t width, uint16_t height);

} // namespace datafile
