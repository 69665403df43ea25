#include "datafile/ImageEncoders.h"

#include <bzlib.h>
#include <png.h>

#include <cstring>

namespace datafile {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Pixel Unpack(uint32_t word) {
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

void PutRun(std::vector<uint8_t>& out, uint32_t run) {
    while (run > 0) {
        if (run <= 32) {
            out.push_back(uint8_t(0x40 | (run - 1)));
            return;
        }
        uint32_t n = run - 33 > 0x1FFF ? 0x1FFF : run - 33;
        out.push_back(uint8_t(0x60 | (n >> 8)));
        out.push_back(uint8_t(n));
        run -= n + 33;
    }
}

bool Fits(int d, int lo, int hi) { return d >= lo && d <= hi; }

} // namespace

std::vector<uint8_t> EncodeRawImage(const void* texels, uint32_t width, uint32_t height, bool rgba4) {
    std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
    Put32(out, width);
    Put32(out, height);
    Put32(out, rgba4 ? 1 : 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(texels);
    out.insert(out.end(), bytes, bytes + size_t(width) * height * (rgba4 ? 2 : 4));
    return out;
}

std::vector<uint8_t> EncodePngImage(const uint32_t* pixels, uint32_t width, uint32_t height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> EncodeQoiImage(const uint32_t* pixels, uint16_t width, uint16_t height) {
    std::vector<uint8_t> out = {'f', 'i', 'o', 'q'};
    Put16(out, width);
    Put16(out, height);
    Put32(out, 0);
    Pixel index[64] = {};
    Pixel prev = {0, 0, 0, 255};
    uint32_t run = 0;
    size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) {
        Pixel p = Unpack(pixels[i]);
        if (p == prev) {
            ++run;
            continue;
        }
        PutRun(out, run);
        run = 0;
        int slot = (p.r ^ p.g ^ p.b ^ p.a) & 63;
        prev = p;
        if (index[slot] == p) {
            out.push_back(uint8_t(slot));
            continue;
        }
        Pixel last = i == 0 ? Pixel{0, 0, 0, 255} : Unpack(pixels[i - 1]);
        int dr = int8_t(p.r - last.r), dg = int8_t(p.g - last.g), db = int8_t(p.b - last.b), da = int8_t(p.a - last.a);
        if (da == 0 && Fits(dr, -2, 1) && Fits(dg, -2, 1) && Fits(db, -2, 1)) {
            out.push_back(uint8_t(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
        } else if (da == 0 && Fits(dr, -16, 15) && Fits(dg, -8, 7) && Fits(db, -8, 7)) {
            out.push_back(uint8_t(0xC0 | (dr & 31)));
            out.push_back(uint8_t((dg & 15) << 4 | (db & 15)));
        } else if (Fits(dr, -16, 15) && Fits(dg, -16, 15) && Fits(db, -16, 15) && Fits(da, -16, 15)) {
            uint32_t bits = uint32_t(dr & 31) << 15 | uint32_t(dg & 31) << 10 | uint32_t(db & 31) << 5 | uint32_t(da & 31);
            out.push_back(uint8_t(0xE0 | (bits >> 16)));
            out.push_back(uint8_t(bits >> 8));
            out.push_back(uint8_t(bits));
        } else {
            uint8_t flags = uint8_t((p.r != last.r) << 3 | (p.g != last.g) << 2 | (p.b != last.b) << 1 | (p.a != last.a));
            out.push_back(uint8_t(0xF0 | flags));
            if (flags & 8) out.push_back(p.r);
            if (flags & 4) out.push_back(p.g);
            if (flags & 2) out.push_back(p.b);
            if (flags & 1) out.push_back(p.a);
        }
        index[slot] = p;
    }
    PutRun(out, run);
    return out;
}

std::vector<uint8_t> EncodeQoiBz2Image(const uint32_t* pixels, uint16_t width, uint16_t height) {
    std::vector<uint8_t> inner = EncodeQoiImage(pixels, width, height);
    unsigned int size = unsigned(inner.size() + inner.size() / 100 + 600);
    std::vector<uint8_t> out(12 + size);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 12), &size, reinterpret_cast<char*>(inner.data()),
                                 unsigned(inner.size()), 9, 0, 0) != BZ_OK)
        return {};
    out.resize(12 + size);
    std::memcpy(out.data(), "2zoq", 4);
    out[4] = uint8_t(width);
    out[5] = uint8_t(width >> 8);
    out[6] = uint8_t(height);
    out[7] = uint8_t(height >> 8);
    for (int i = 0; i < 4; ++i) out[8 + size_t(i)] = uint8_t(inner.size() >> (8 * i));
    return out;
}

} // namespace datafile
