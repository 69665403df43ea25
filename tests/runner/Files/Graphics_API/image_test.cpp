// PNG and QOI-style decoding, the texture scale, and PNG writing.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_ImageScale.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Paths.h"
#include "datafile/ImageEncoders.h"
#include "tests/common/TestFiles.h"

namespace {

class Images : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager_Startup(); }
    void TearDown() override {
        FreePNGReader();
        g_TextureGlobalScale = 1;
    }
};

std::vector<uint32_t> Noise(size_t count, uint32_t seed, uint32_t levels) {
    std::mt19937 random(seed);
    std::vector<uint32_t> px(count);
    uint32_t last = 0;
    for (auto& p : px) {
        // Runs, small steps and jumps, so that every operation kind occurs.
        uint32_t pick = random() % 4;
        if (pick == 0) p = last;
        else if (pick == 1) p = last + 0x01010101u * (random() % 2);
        else p = random() % levels * 0x3F1F0F07u;
        last = p;
    }
    return px;
}

struct Decoded {
    std::vector<uint32_t> pixels;
    int32_t width = -1, height = -1;
};

Decoded Qoi(const std::vector<uint8_t>& bytes) {
    Decoded d;
    // An exact-size copy: reading past it is caught by the sanitizer.
    std::vector<uint8_t> exact(bytes);
    uint8_t* px = DecodeQOI(exact.data(), uint32_t(exact.size()), &d.width, &d.height);
    if (px) d.pixels.assign(reinterpret_cast<uint32_t*>(px), reinterpret_cast<uint32_t*>(px) + size_t(d.width) * d.height);
    FreeQOIPixels(px);
    return d;
}

std::vector<uint8_t> QoiFile(uint16_t w, uint16_t h, std::vector<uint8_t> ops) {
    std::vector<uint8_t> out = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    out.insert(out.end(), ops.begin(), ops.end());
    return out;
}

// A PNG of the given kind through libpng's own writer.
void Collect(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
std::vector<uint8_t> WritePng(uint32_t w, uint32_t h, int depth, int colour, const std::vector<uint8_t>& rows,
                              const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& trns = {},
                              int interlace = PNG_INTERLACE_NONE) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Collect, NoFlush);
    png_set_IHDR(png, info, w, h, depth, colour, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    png_write_info(png, info);
    size_t stride = rows.size() / h;
    for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
        for (uint32_t y = 0; y < h; ++y) png_write_row(png, rows.data() + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Decoded Png(const std::vector<uint8_t>& bytes) {
    Decoded d;
    std::vector<uint8_t> exact(bytes);
    uint8_t* px = DecodePNG(exact.data(), uint32_t(exact.size()), &d.width, &d.height, false);
    if (px) d.pixels.assign(reinterpret_cast<uint32_t*>(px), reinterpret_cast<uint32_t*>(px) + size_t(d.width) * d.height);
    FreePNGReader();
    return d;
}

} // namespace

TEST_F(Images, QoiOperations) {
    {
        // Literal (10, 20, 30, 40) then a long run of 35: 36 pixels of that colour.
        Decoded d = Qoi(QoiFile(6, 6, {0xFF, 10, 20, 30, 40, 0x60, 2}));
        ASSERT_EQ(d.pixels.size(), 36u);
        for (uint32_t p : d.pixels) EXPECT_EQ(p, 0x281E140Au);
    }
    EXPECT_EQ(Qoi(QoiFile(1, 1, {0x40})).pixels, std::vector<uint32_t>{0xFF000000u});
    EXPECT_EQ(Qoi(QoiFile(32, 1, {0x5F})).pixels.size(), 32u);
    EXPECT_EQ(Qoi(QoiFile(31, 1, {0x5F})).width, -1);  // a run past the last pixel
    EXPECT_EQ(Qoi(QoiFile(33, 1, {0x5F})).width, -1);  // ends early
    EXPECT_EQ(Qoi(QoiFile(1, 1, {0x40, 0x40})).width, -1);  // bytes left over
    // 10 01 10 11: red +1, green -2, blue -1.
    EXPECT_EQ(Qoi(QoiFile(1, 1, {0x9B})).pixels, std::vector<uint32_t>{0xFFFFFE01u});
    // 110 01111, 0111 1000: red +15, green +7, blue -8.
    EXPECT_EQ(Qoi(QoiFile(1, 1, {0xCF, 0x78})).pixels, std::vector<uint32_t>{0xFFF8070Fu});
    // 1110 0000, 1 00000 11, 111 10000 : red +1, green 0, blue -1, alpha -16.
    EXPECT_EQ(Qoi(QoiFile(1, 1, {0xE0, 0x83, 0xF0})).pixels, std::vector<uint32_t>{0xEFFF0001u});
    // Partial literal: green only, then red only; the other channels stay.
    EXPECT_EQ(Qoi(QoiFile(2, 1, {0xF4, 0x33, 0xF8, 0x11})).pixels, (std::vector<uint32_t>{0xFF003300u, 0xFF003311u}));
    // Literal (1, 2, 3, 4) goes into slot 4; a difference moves on; index 4 brings it back.
    EXPECT_EQ(Qoi(QoiFile(3, 1, {0xFF, 1, 2, 3, 4, 0xBF, 0x04})).pixels,
              (std::vector<uint32_t>{0x04030201u, 0x04020100u, 0x04030201u}));
    // An index or run does not store: slot 0 stays zero.
    EXPECT_EQ(Qoi(QoiFile(2, 1, {0x40, 0x00})).pixels, (std::vector<uint32_t>{0xFF000000u, 0}));
}

TEST_F(Images, QoiRefusals) {
    std::vector<uint8_t> good = QoiFile(1, 1, {0x40});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"published magic", [&] { auto b = good; std::memcpy(b.data(), "qoif", 4); return b; }()},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"zero width", QoiFile(0, 1, {})},
        {"over 16384", QoiFile(16385, 1, {0x5F})},
        {"truncated two-byte op", QoiFile(1, 1, {0xC0})},
        {"truncated three-byte op", QoiFile(1, 1, {0xE0, 0})},
        {"truncated literal", QoiFile(1, 1, {0xFF, 1, 2})},
        {"truncated long run", QoiFile(40, 1, {0x60})},
    };
    for (const auto& c : bad) {
        Decoded d = Qoi(c.bytes);
        EXPECT_TRUE(d.pixels.empty()) << c.name;
        EXPECT_EQ(d.width, -1) << c.name;
        EXPECT_EQ(d.height, -1) << c.name;
    }
    int32_t w = 0, h = 0;
    EXPECT_TRUE(QOI_GetSize(QoiFile(300, 7, {}).data(), &w, &h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 7);
}

TEST_F(Images, EncodedImagesRoundTrip) {
    for (uint32_t levels : {2u, 7u, 256u}) {
        std::vector<uint32_t> px = Noise(37 * 23, levels, levels);
        EXPECT_EQ(Qoi(datafile::EncodeQoiImage(px.data(), 37, 23)).pixels, px) << levels;
        EXPECT_EQ(Qoi(datafile::EncodeQoiBz2Image(px.data(), 37, 23)).pixels, px) << levels;
        Decoded png = Png(datafile::EncodePngImage(px.data(), 37, 23));
        EXPECT_EQ(png.width, 37);
        EXPECT_EQ(png.pixels, px) << levels;
    }
}

TEST_F(Images, Bz2BlocksAreCheckedBeforeAllocating) {
    std::vector<uint32_t> px(64, 0xFF336699u);
    std::vector<uint8_t> good = datafile::EncodeQoiBz2Image(px.data(), 8, 8);
    auto claim = [&](uint32_t size) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + 8, &size, 4);
        return b;
    };
    EXPECT_EQ(Qoi(claim(12 + 64 * 5 + 1)).width, -1);  // more than any stream of 64 pixels needs
    EXPECT_EQ(Qoi(claim(0xFFFFFFFFu)).width, -1);
    EXPECT_EQ(Qoi(claim(8)).width, -1);
    EXPECT_EQ(Qoi(claim(12)).width, -1);                 // the stream does not fit
    std::vector<uint8_t> other = good;
    other[4] = 4;                                        // the inner file says 8 x 8
    EXPECT_EQ(Qoi(other).width, -1);
    std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    EXPECT_EQ(Qoi(cut).width, -1);
    EXPECT_EQ(Qoi(good).pixels, px);
}

TEST_F(Images, PngKinds) {
    // 16-bit RGB: the high bytes, opaque.
    std::vector<uint8_t> rgb16 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00};
    Decoded a = Png(WritePng(2, 1, 16, PNG_COLOR_TYPE_RGB, rgb16));
    EXPECT_EQ(a.pixels, (std::vector<uint32_t>{0xFF9A5612u, 0xFF8000FFu}));
    // Palette with a transparency chunk: entry 1 half transparent, entry 2 (no tRNS entry) opaque.
    std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    Decoded b = Png(WritePng(3, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1, 2}, palette, {0, 128}));
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{0x000000FFu, 0x8000FF00u, 0xFFFF0000u}));
    // Palette without transparency, 4 bits per index.
    Decoded c = Png(WritePng(2, 1, 4, PNG_COLOR_TYPE_PALETTE, {0x21}, palette));
    EXPECT_EQ(c.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u}));
    // Grey (2 bits) and grey with alpha become RGB.
    Decoded d = Png(WritePng(4, 1, 2, PNG_COLOR_TYPE_GRAY, {0x1B}));
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu}));
    Decoded e = Png(WritePng(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {0x40, 0x20}));
    EXPECT_EQ(e.pixels, std::vector<uint32_t>{0x20404040u});
    // Interlaced RGBA.
    std::vector<uint8_t> rgba(9 * 9 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7);
    Decoded f = Png(WritePng(9, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, rgba, {}, {}, PNG_INTERLACE_ADAM7));
    ASSERT_EQ(f.pixels.size(), 81u);
    EXPECT_EQ(0, std::memcmp(f.pixels.data(), rgba.data(), rgba.size()));
}

TEST_F(Images, BadPngsKeepTheirMessages) {
    std::vector<uint32_t> px(16 * 16, 0xFF00FF00u);
    std::vector<uint8_t> good = datafile::EncodePngImage(px.data(), 16, 16);
    EXPECT_EQ(testsupport::Captured([] { EXPECT_EQ(Png({'G', 'I', 'F', '8'}).width, -1); }), "Not a PNG\n");
    const size_t cuts[] = {8, 20, 33, good.size() - 20, good.size() - 1};
    for (size_t cut : cuts) {
        Decoded d;
        std::string log = testsupport::Captured([&] { d = Png(std::vector<uint8_t>(good.begin(), good.begin() + long(cut))); });
        EXPECT_EQ(d.width, -1) << cut;
        EXPECT_EQ(d.height, -1) << cut;
        EXPECT_EQ(log, "ReadPNG :: a PNG error occured\n") << cut;
    }
    std::vector<uint8_t> broken = good;
    broken[40] ^= 0x55;
    EXPECT_EQ(Png(broken).width, -1);
    // A header over 16384 on a side is refused at the header.
    std::vector<uint8_t> wide = WritePng(20000, 1, 8, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(20000));
    int32_t w = 0, h = 0;
    EXPECT_FALSE(GetPNGSize(wide.data(), uint32_t(wide.size()), &w, &h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(Png(wide).width, -1);
    EXPECT_TRUE(GetPNGSize(good.data(), uint32_t(good.size()), &w, &h));
    EXPECT_EQ(w, 16);
}

TEST_F(Images, TheSharedReaderAnswersItsImageUntilFreed) {
    std::vector<uint32_t> red(4, 0xFF0000FFu), blue(1, 0xFFFF0000u);
    std::vector<uint8_t> a = datafile::EncodePngImage(red.data(), 2, 2), b = datafile::EncodePngImage(blue.data(), 1, 1);
    int32_t w = 0, h = 0;
    uint8_t* first = DecodePNG(a.data(), uint32_t(a.size()), &w, &h, false);
    uint8_t* again = DecodePNG(b.data(), uint32_t(b.size()), &w, &h, false);
    EXPECT_EQ(first, again);
    EXPECT_EQ(w, 2);
    FreePNGReader();
    DecodePNG(b.data(), uint32_t(b.size()), &w, &h, false);
    EXPECT_EQ(w, 1);
}

TEST_F(Images, TextureScaleHalvesWhileItCan) {
    std::vector<uint32_t> px = {0x04040404, 0x08080808, 0x10101010, 0x20202020, 0x00000001, 0x00000003,
                                0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t w = 4, h = 4;
    Image_ApplyTextureScale(reinterpret_cast<uint8_t*>(px.data()), &w, &h, 3);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px[0], 0x03030304u);  // (4 + 8 + 0 + 0) / 4 per channel, (4 + 8 + 1 + 3) / 4 in red
    EXPECT_EQ(px[1], 0x8B8B8B8Bu);  // (16 + 32 + 255 + 255) / 4
    uint32_t one = 0x12345678;
    w = h = 1;
    Image_ApplyTextureScale(reinterpret_cast<uint8_t*>(&one), &w, &h, 4);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(one, 0x12345678u);
    std::vector<uint32_t> big(8 * 8, 0xFF00FF00u);
    w = h = 8;
    Image_ApplyTextureScale(reinterpret_cast<uint8_t*>(big.data()), &w, &h, 8);
    EXPECT_EQ(w, 1);
    std::vector<uint8_t> png = datafile::EncodePngImage(big.data(), 8, 8);
    g_TextureGlobalScale = 4;
    DecodePNG(png.data(), uint32_t(png.size()), &w, &h, true);
    EXPECT_EQ(w, 2);
}

TEST_F(Images, WrittenPngsReadBack) {
    std::filesystem::path dir = testsupport::ScratchFolder("kw-png-");
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    Paths_ResetSavePrePend();
    Paths_SetGameHeader("PngGame", 0);
    std::vector<uint32_t> px = Noise(5 * 3, 9, 256);
    EXPECT_TRUE(write_png_file("shots/one.png", reinterpret_cast<uint8_t*>(px.data()), 5, 3));
    uint32_t size = 0;
    uint8_t* file = ReadSaveFile("shots/one.png", &size);
    ASSERT_NE(file, nullptr);
    Decoded back = Png(std::vector<uint8_t>(file, file + size));
    MemoryManager_Free(file);
    EXPECT_EQ(back.pixels, px);
    IBuffer buffer(1, eBuffer_Grow, 1);
    EXPECT_TRUE(write_png_file(nullptr, reinterpret_cast<uint8_t*>(px.data()), 5, 3, &buffer));
    Decoded fromBuffer = Png(std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_UsedSize));
    EXPECT_EQ(fromBuffer.pixels, px);
    EXPECT_FALSE(write_png_file(nullptr, reinterpret_cast<uint8_t*>(px.data()), 5, 3));
    Paths_ResetSavePrePend();
    std::filesystem::remove_all(dir);
}
