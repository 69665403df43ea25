// Sprites loaded from PNG, JPEG, GIF, DDS, pre-compressed and "data:" images, and surfaces drawn
// with the draw_surface family, on the CPU device; compared byte for byte with PNGs
// (KW_UPDATE_GOLDENS=1 rewrites them).
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Win32/Win32_Utilities.h"
#include "datafile/ImageEncoders.h"
#include "datafile/ImageEncodersJpegGif.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

std::vector<uint32_t> Ball(int32_t side) {
    std::vector<uint32_t> px(size_t(side) * size_t(side));
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            int32_t dx = 2 * x - side + 1, dy = 2 * y - side + 1;
            bool inside = dx * dx + dy * dy < side * side;
            px[size_t(y) * size_t(side) + size_t(x)] = inside ? Rgba(40 + x * 12, 220 - y * 10, 90) : 0;
        }
    return px;
}

// Appends little-endian bit fields to a 16-byte compressed block.
struct BlockBits {
    uint8_t bytes[16] = {};
    uint32_t at = 0;
    void Put(uint32_t value, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i, ++at)
            if ((value >> i) & 1) bytes[at / 8] = uint8_t(bytes[at / 8] | 1u << (at % 8));
    }
};

uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

// A 16 x 16 BC3 (DXT5) payload: each 4 x 4 block a ramp across its columns from a colour that
// changes with the block's column to one that changes with its row; opaque but for the bottom
// row of blocks, whose alpha falls row by row.
std::vector<uint8_t> Bc3Payload() {
    std::vector<uint8_t> out;
    const uint32_t ramp[4] = {0, 2, 3, 1};         // colour indices: c0 .. c1 across a row
    const uint32_t fade[4] = {0, 2, 4, 6};         // alpha indices: 255, 218, 145, 72
    for (uint32_t by = 0; by < 4; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx) {
            BlockBits b;
            b.Put(255, 8);
            b.Put(0, 8);
            for (uint32_t i = 0; i < 16; ++i) b.Put(by == 3 ? fade[i / 4] : 0, 3);
            b.Put(Rgb565(60 + bx * 64, 220, 40), 16);
            b.Put(Rgb565(40, 50, 60 + by * 64), 16);
            for (uint32_t i = 0; i < 16; ++i) b.Put(ramp[i % 4], 2);
            out.insert(out.end(), b.bytes, b.bytes + 16);
        }
    return out;
}

// A 16 x 8 BC7 payload of mode-6 blocks: each block a 16-step ramp in texel order between an
// endpoint of even channels (p-bit 0) and one of odd channels (p-bit 1).
std::vector<uint8_t> Bc7Payload() {
    std::vector<uint8_t> out;
    for (uint32_t by = 0; by < 2; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx) {
            const uint32_t e0[4] = {bx * 60, 40, 200 - by * 100, 254}, e1[4] = {255, 201 - bx * 40, 31 + by * 160, 255};
            BlockBits b;
            b.Put(1u << 6, 7);
            for (int c = 0; c < 4; ++c) {
                b.Put(e0[c] >> 1, 7);
                b.Put(e1[c] >> 1, 7);
            }
            b.Put(0, 1);
            b.Put(1, 1);
            for (uint32_t i = 0; i < 16; ++i) b.Put(i, i == 0 ? 3 : 4);
            out.insert(out.end(), b.bytes, b.bytes + 16);
        }
    return out;
}

constexpr uint32_t kFourCCDXT5 = 0x35545844u, kFourCCDX10 = 0x30315844u;

class LoadGolden : public GoldenScene {
protected:
    void TearDown() override {
        g_CurrentRoom = nullptr;
        Surface_ResetStack();
        Surface_FreeAllTargets();
        Sprite_FreeTable();
        GoldenScene::TearDown();
    }
    // A sprite made from encoded bytes, as a URL's response or a file's would be.
    static int32_t FromBytes(const std::vector<uint8_t>& bytes, int32_t frames, bool removeBack) {
        int32_t index = Sprite_AddEmpty(nullptr);
        EXPECT_TRUE(Sprite_GetByIndex(index)->LoadFromImageData(bytes.data(), uint32_t(bytes.size()), frames, false,
                                                                removeBack, false, 0, 0, !removeBack));
        return index;
    }
    static void Call(const char* name, std::vector<double> values) { CallWithReals(name, values); }
};

TEST_F(LoadGolden, SpritesFromEveryImageKind) {
    Target(160, 40, eSurfaceFormat_RGBA8, true);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    std::vector<uint32_t> ball = Ball(16);
    int32_t png = FromBytes(datafile::EncodePngImage(ball.data(), 16, 16), 1, false);
    std::vector<uint32_t> photo(32 * 16);
    for (int32_t i = 0; i < 32 * 16; ++i) photo[size_t(i)] = Rgba(uint32_t(i % 32) * 8, uint32_t(i / 32) * 16, 160);
    int32_t jpeg = FromBytes(datafile::EncodeJpegImage(photo.data(), 32, 16, 90, false), 2, false);
    std::vector<uint8_t> indices(16 * 16);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i % 16) / 4 + (i / 64) % 2);
    int32_t gif = FromBytes(datafile::EncodeGifImage(16, 16, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 9, 9, 9},
                                                     {datafile::GifFrame{indices, 0}}),
                            1, false);
    // A strip keyed on its bottom-left colour, with the background removed.
    std::vector<uint32_t> keyed(32 * 16, Rgba(0, 0, 255));
    for (int32_t y = 4; y < 12; ++y)
        for (int32_t x = 4; x < 28; ++x) keyed[size_t(y) * 32 + size_t(x)] = Rgba(250, 200, 40);
    int32_t key = FromBytes(datafile::EncodePngImage(keyed.data(), 32, 16), 2, true);
    std::vector<uint8_t> encoded = datafile::EncodePngImage(ball.data(), 16, 16);
    std::vector<char> text(encoded.size() * 2 + 8);
    Base64_Encode(encoded.data(), int64_t(encoded.size()), text.data(), int64_t(text.size()));
    int32_t data = Sprite_Add((std::string("data:image/png;base64,") + text.data()).c_str(), 1, false, false, false, 8, 8);
    ASSERT_GE(data, 0);

    Call("draw_sprite", {double(png), 0, 4, 4});
    Call("draw_sprite", {double(jpeg), 0, 24, 4});
    Call("draw_sprite", {double(jpeg), 1, 24, 22});
    Call("draw_sprite_ext", {double(gif), 0, 44, 4, 1.5, 1.5, 0, double(0xFFFFFF), 1});
    Call("draw_sprite", {double(key), 0, 72, 4});
    Call("draw_sprite", {double(key), 1, 72, 22});
    Call("draw_sprite_ext", {double(data), 0, 110, 20, 2, 2, 45, double(0xFFFFFF), 1});
    ExpectFrame("sprite_loads");
}

// DDS images keep their blocks, which the device decodes when it uploads them: BC3 (a "DXT5"
// header) and BC7 (a "DX10" header); drawn plain, scaled and tinted. A pre-compressed block of
// the runner's own format has no device format on this back end: making its texture fails (with
// the back end's failed-call report), and its sprite draws its full size with the blank stage
// texture bound in its place.
TEST_F(LoadGolden, SpritesFromCompressedImages) {
    Target(120, 40, eSurfaceFormat_RGBA8, true);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    int32_t bc3 = FromBytes(datafile::MakeDdsImage(16, 16, 1, kFourCCDXT5, 0, Bc3Payload()), 1, false);
    int32_t bc7 = FromBytes(datafile::MakeDdsImage(16, 8, 1, kFourCCDX10, 98, Bc7Payload()), 1, false);
    std::vector<uint8_t> block = {0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 16, 0, 0, 12, 0, 0};
    for (int i = 0; i < 16 * 12; ++i) block.push_back(uint8_t(i * 37));
    int32_t compressed = FromBytes(block, 1, false);
    struct Expected {
        int32_t sprite, width, height, format;
    } expected[] = {{bc3, 16, 16, 5}, {bc7, 16, 8, 16}, {compressed, 16, 12, 17}};
    for (const Expected& e : expected) {
        const CSprite* s = Sprite_GetByIndex(e.sprite);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, e.width);
        EXPECT_EQ(s->height, e.height);
        EXPECT_EQ(int32_t(s->pixelFormat), e.format);
        EXPECT_EQ(s->frameCount, 1);
    }

    Call("draw_sprite", {double(bc3), 0, 4, 4});
    Call("draw_sprite_ext", {double(bc3), 0, 24, 4, 2, 2, 0, double(0x80FFFF), 1});
    Call("draw_sprite", {double(bc7), 0, 60, 4});
    Call("draw_sprite_ext", {double(bc7), 0, 60, 16, 1.5, 2, 0, double(0xFFFFFF), 0.5});
    Call("draw_sprite", {double(compressed), 0, 100, 4});
    ExpectFrame("sprite_loads_compressed");
}

TEST_F(LoadGolden, SurfaceDraws) {
    Target(160, 64, eSurfaceFormat_RGBA8, true);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    int32_t s = Surface_Create(16, 12, -1, eSurfaceFormat_RGBA8);
    ASSERT_GE(s, 0);
    std::vector<uint32_t> px(16 * 12);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            px[size_t(y) * 16 + size_t(x)] = x < 4 && y < 4 ? Rgba(255, 255, 255) : Rgba(uint32_t(x) * 16, uint32_t(y) * 20, 200);
    D3DTexture_WriteRect(px.data(), GR_Texture_GetHandle(Surface_GetTexture(s)), 0, 0, 16, 12);
    CRoom room;
    room.width = 160;
    room.height = 64;
    // Tiled over the whole room (both ways) from (120, 40), at half scale, faint, under the rest.
    g_CurrentRoom = &room;
    Call("draw_surface_tiled_ext", {double(s), 120, 40, 0.5, 0.5, double(0xFFFFFF), 0.25});
    Call("draw_surface_ext", {double(s), 4, 4, 1, 1, 0, double(0xFFFFFF), 1});
    // A quarter turn about the top-left corner: the surface lies above and right of it.
    Call("draw_surface_ext", {double(s), 24, 20, 1, 1, 90, double(0xFFFFFF), 1});
    Call("draw_surface_part_ext", {double(s), 4, 4, 8, 6, 44, 4, 2, 2, double(0xFFC0C0), 1});
    Call("draw_surface_general", {double(s), 0, 0, 16, 12, 70, 4, 2, 2, 20, double(0x0000FF), double(0x00FF00),
                                  double(0xFF0000), double(0xFFFFFF), 0.9});
    Call("draw_surface_stretched", {double(s), 110, 4, -20, 20});  // nothing: negative width
    ExpectFrame("surface_draws");
}

TEST_F(LoadGolden, SurfaceCopiesIncludingOntoItself) {
    Target(8, 8, eSurfaceFormat_RGBA8, false);
    int32_t a = Surface_Create(4, 4, -1, eSurfaceFormat_RGBA8), b = Surface_Create(8, 8, -1, eSurfaceFormat_RGBA8);
    auto fill = [](int32_t id, uint32_t colour) {
        // The first bind clears a new surface: bound once before it is filled.
        Surface_SetTarget(0, id, -1);
        Surface_ResetTarget();
        std::vector<uint32_t> px(size_t(Surface_GetWidth(id)) * size_t(Surface_GetHeight(id)), colour);
        D3DTexture_WriteRect(px.data(), GR_Texture_GetHandle(Surface_GetTexture(id)), 0, 0, Surface_GetWidth(id),
                             Surface_GetHeight(id));
    };
    auto pixel = [](int32_t id, int32_t x, int32_t y) {
        uint8_t* px = D3DTexture_ReadPixels(GR_Texture_GetHandle(Surface_GetTexture(id)), x, y, 1, 1);
        uint32_t out = 0xDEADBEEF;
        if (px) std::memcpy(&out, px, 4);
        MemoryManager_Free(px);
        return out;
    };
    fill(a, 0x8000FF00u);
    fill(b, 0xFF000000u);
    Call("surface_copy", {double(b), 2, 3, double(a)});
    EXPECT_EQ(pixel(b, 2, 3), 0x8000FF00u) << "copied as it is, alpha included";
    EXPECT_EQ(pixel(b, 5, 6), 0x8000FF00u);
    EXPECT_EQ(pixel(b, 1, 3), 0xFF000000u);
    // A rectangle of the surface onto another part of itself.
    Call("surface_copy_part", {double(b), 4, 0, double(b), 2, 3, 2, 2});
    EXPECT_EQ(pixel(b, 4, 0), 0x8000FF00u);
    EXPECT_EQ(pixel(b, 6, 0), 0xFF000000u);
    EXPECT_EQ(Surface_GetTarget(), -1) << "the target is reset after the copy";
}

} // namespace
