// Sprites loaded from PNG, JPEG, GIF and "data:" images, and surfaces drawn with the
// draw_surface family, on the CPU device; compared byte for byte with PNGs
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
