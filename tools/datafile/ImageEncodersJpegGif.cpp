#include "datafile/ImageEncodersJpegGif.h"

#include <gif_lib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace datafile {

namespace {
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

int GifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}
} // namespace

std::vector<uint8_t> EncodeJpegImage(const uint32_t* pixels, uint32_t width, uint32_t height, int quality, bool grey) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            if (grey) {
                row[x] = uint8_t(p);
            } else {
                row[size_t(x) * 3] = uint8_t(p);
                row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(p >> 16);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> EncodeGifImage(uint32_t width, uint32_t height, const std::vector<uint8_t>& palette,
                                    const std::vector<GifFrame>& frames) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    // giflib writes no image without some map: a mapless file is written with a small one that
    // is cut out afterwards.
    int count = 2;
    while (count * 3 < int(palette.size())) count *= 2;
    ColorMapObject* map = GifMakeMapObject(count, nullptr);
    for (size_t i = 0; i * 3 + 2 < palette.size(); ++i)
        map->Colors[i] = GifColorType{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, int(width), int(height), map->BitsPerPixel, 0, map);
    for (const GifFrame& frame : frames) {
        if (frame.transparent >= 0) {
            GifByteType control[4] = {1, 0, 0, GifByteType(frame.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, nullptr);
        for (uint32_t y = 0; y < height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(frame.indices.data() + size_t(y) * width), int(width));
    }
    EGifCloseFile(gif, &error);
    if (palette.empty()) {
        // Screen descriptor after the 6-byte signature: the global-map flag and size in byte 10.
        size_t tableBytes = size_t(3) << ((out[10] & 7) + 1);
        out[10] &= 0x7F;
        out.erase(out.begin() + 13, out.begin() + 13 + std::ptrdiff_t(tableBytes));
    }
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> MakeDdsImage(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t fourCC,
                                  uint32_t dxgiFormat, const std::vector<uint8_t>& payload, uint32_t reserved1,
                                  uint32_t reserved2) {
    bool dx10 = fourCC == 0x30315844u;  // "DX10"
    size_t header = dx10 ? 148 : 128;
    std::vector<uint8_t> out(header, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    Put32(out, 12, height);
    Put32(out, 16, width);
    Put32(out, 28, mipCount);
    Put32(out, 32, reserved1);
    Put32(out, 36, reserved2);
    Put32(out, 76, 32);
    Put32(out, 80, 4);
    Put32(out, 84, fourCC);
    if (dx10) Put32(out, 128, dxgiFormat);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace datafile
