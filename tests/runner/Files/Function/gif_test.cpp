// GIF writing on the CPU device: frames from surfaces (fixed palette and quantised), read back
// with giflib's decoder from the buffer gif_save_buffer gives and from the file gif_save writes.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "common/TestFiles.h"
#include "runner/Files/Graphics_API/GoldenScene.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/RuntimeFixture.h"

namespace {

std::string g_Log;

struct Decoded {
    std::string version;
    int width = 0, height = 0, background = -1;
    struct Frame {
        std::vector<GifColorType> palette;
        std::vector<uint8_t> raster;
        int delay = -1;
        bool loops = false;
    };
    std::vector<Frame> frames;
    // The colour of frame f's pixel (i, j) through its palette, as 0x00BBGGRR.
    uint32_t Colour(size_t f, int i, int j) const {
        const GifColorType c = frames[f].palette[frames[f].raster[size_t(j) * size_t(width) + size_t(i)]];
        return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
    }
};

struct Reader {
    const uint8_t* bytes;
    size_t size, at = 0;
};

Decoded Decode(const uint8_t* bytes, size_t size) {
    Reader reader{bytes, size};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* out, int n) {
        auto* r = static_cast<Reader*>(g->UserData);
        int take = int(std::min(size_t(n), r->size - r->at));
        std::memcpy(out, r->bytes + r->at, size_t(take));
        r->at += size_t(take);
        return take;
    }, &error);
    Decoded d;
    if (!gif || DGifSlurp(gif) != GIF_OK) return d;
    d.version = std::string(reinterpret_cast<const char*>(bytes), 6);
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    d.background = gif->SBackGroundColor;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        Decoded::Frame f;
        const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
        f.palette.assign(map->Colors, map->Colors + map->ColorCount);
        f.raster.assign(s.RasterBits, s.RasterBits + size_t(s.ImageDesc.Width) * size_t(s.ImageDesc.Height));
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) f.delay = gcb.DelayTime;
        for (int e = 0; e < s.ExtensionBlockCount; ++e)
            if (s.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE && s.ExtensionBlocks[e].ByteCount == 11 &&
                std::memcmp(s.ExtensionBlocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
                f.loops = true;
        d.frames.push_back(f);
    }
    DGifCloseFile(gif, &error);
    return d;
}

class GifTest : public gamefolder::GameFolderTest<GoldenScene> {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        MarkMainThread();
        ErrorSuppressed = false;
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        for (int32_t id = 0; id < g_BufferSlots; ++id) DestroyBuffer(id);
        GameFolderTest::TearDown();
    }
    using Fn = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    static double Call(Fn f, std::vector<double> reals, const char* text = nullptr) {
        std::vector<RValue> args(reals.size() + (text ? 1 : 0));
        for (size_t i = 0; i < reals.size(); ++i) {
            args[i].flags = 0;
            RValue_InitReal(&args[i], reals[i]);
        }
        if (text) {
            args.back().flags = 0;
            RValue_InitString(&args.back(), text);
        }
        Value out;
        f(out.v, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) RValue_Release(&a);
        return RValue_ToReal(&out.v);
    }
    // A w x h surface holding the pixels (0xAABBGGRR), drawn from a texture.
    int32_t SurfaceOf(int32_t w, int32_t h, const std::vector<uint32_t>& pixels, int32_t format = 6) {
        int32_t surface = Surface_Create(w, h, -1, format);
        int32_t texture = GR_Texture_CreateFromPixels(w, h, pixels.data(), int32_t(pixels.size() * 4), eSurfaceFormat_RGBA8, 0);
        EXPECT_TRUE(Surface_SetTarget(0, surface, -1));
        GR_SetView2D(0, 0, float(w), float(h), 0);
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
        GR_DrawTexture(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        GR_Batch_Flush();
        EXPECT_TRUE(Surface_ResetTarget());
        return surface;
    }
    static std::vector<uint32_t> Pattern(int32_t w, int32_t h) {
        std::vector<uint32_t> p(size_t(w) * size_t(h));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                p[size_t(j) * size_t(w) + size_t(i)] = i < w / 2 ? (j < h / 2 ? 0xFF0000FFu : 0xFF00FF00u)
                                                                  : (j < h / 2 ? 0xFFFF0000u : 0xFF40C0E0u);
        return p;
    }
    static Decoded FromBuffer(int32_t buffer) {
        IBuffer* b = GetBufferByIndex(buffer);
        return b ? Decode(b->m_pData, size_t(b->m_UsedSize)) : Decoded{};
    }
};

TEST_F(GifTest, FixedPaletteFramesInABuffer) {
    int32_t surface = SurfaceOf(40, 20, Pattern(40, 20));
    double id = Call(F_gif_open, {64, 32, double(0x0000FF)});
    ASSERT_EQ(id, 0);
    EXPECT_EQ(Call(F_gif_add_surface, {id, double(surface), 7, 0, 0, 0}), 0);
    EXPECT_EQ(Call(F_gif_add_surface, {id, double(surface), 12, 10, 5, 0}), 0);
    double buffer = Call(F_gif_save_buffer, {id});
    ASSERT_GE(buffer, 0);
    Decoded d = FromBuffer(int32_t(buffer));
    EXPECT_EQ(d.version, "GIF89a");
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.background, 224) << "pure red";
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[0].delay, 7);
    EXPECT_EQ(d.frames[1].delay, 12);
    EXPECT_TRUE(d.frames[0].loops);
    ASSERT_EQ(d.frames[0].palette.size(), 256u);
    EXPECT_EQ(d.frames[0].palette[224].Red, 239);
    EXPECT_EQ(d.frames[0].palette[3].Blue, 223);
    // Inside the surface: the fixed palette's colour; outside: the background entry.
    EXPECT_EQ(d.frames[0].raster[0], 224);                      // red
    EXPECT_EQ(d.frames[0].raster[size_t(15) * 64 + 0], 28);     // green: (0, 7, 0)
    EXPECT_EQ(d.frames[0].raster[size_t(0) * 64 + 30], 3);      // blue
    EXPECT_EQ(d.frames[0].raster[size_t(0) * 64 + 50], 224);    // beyond the surface
    EXPECT_EQ(d.frames[0].raster[size_t(25) * 64 + 5], 224);
    // From (10, 5): frame pixel (9, 4) is surface pixel (19, 9), still the red quarter; (10, 4)
    // is (20, 9), the blue one.
    EXPECT_EQ(d.frames[1].raster[size_t(4) * 64 + 9], 224);
    EXPECT_EQ(d.frames[1].raster[size_t(4) * 64 + 10], 3);
    // The slot is free again.
    EXPECT_EQ(Call(F_gif_open, {8, 8}), 0);
    EXPECT_GE(Call(F_gif_save_buffer, {0}), 0);
}

TEST_F(GifTest, QuantisedFramesTakeTheirColoursFromTheImage) {
    int32_t surface = SurfaceOf(64, 32, Pattern(64, 32));
    double id = Call(F_gif_open, {64, 32});
    EXPECT_EQ(Call(F_gif_add_surface, {id, double(surface), 4, 0, 0, 2}), 0);
    EXPECT_EQ(Call(F_gif_save, {id}, "anim.gif"), 0);
    std::string file = testsupport::ReadFile(save / "anim.gif");
    Decoded d = Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.version, "GIF89a");
    for (auto [i, j, want] : {std::tuple{3, 3, 0x0000FFu}, {3, 20, 0x00FF00u}, {40, 3, 0xFF0000u}, {40, 20, 0x40C0E0u}}) {
        uint32_t got = d.Colour(0, i, j);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 8) << i << "," << j;
    }
    double again = Call(F_gif_open, {4, 4});
    EXPECT_EQ(again, id) << "ids are reused";
    Call(F_gif_save_buffer, {again});
}

TEST_F(GifTest, RefusalsAndErrors) {
    EXPECT_EQ(ErrorFrom([] { Call(F_gif_open, {16}); }), "gif_open: must specify dimensions for gif");
    int32_t surface = SurfaceOf(16, 16, Pattern(16, 16));
    double small = Call(F_gif_open, {16, 16});
    EXPECT_EQ(ErrorFrom([&] { Call(F_gif_add_surface, {small, double(surface), 1}); }), "Gif too small");
    EXPECT_EQ(Call(F_gif_add_surface, {small, double(surface), 1, 0, 0, 0}), 0) << "the fixed palette has no minimum";
    EXPECT_EQ(Call(F_gif_add_surface, {small + 5, double(surface), 1}), -1);
    EXPECT_EQ(Call(F_gif_add_surface, {small, 99, 1}), -1);
    int32_t r8 = Surface_Create(16, 16, -1, 12);
    EXPECT_EQ(Call(F_gif_add_surface, {small, double(r8), 1, 0, 0, 0}), -1);
    EXPECT_NE(g_Log.find("gif_add_surface - can't add surface with format surface_r8unorm, must be surface_rgba8unorm\n"),
              std::string::npos)
        << g_Log;
    EXPECT_EQ(Call(F_gif_save_buffer, {small + 1}), -1);
    EXPECT_GE(Call(F_gif_save_buffer, {small}), 0);
}

} // namespace
