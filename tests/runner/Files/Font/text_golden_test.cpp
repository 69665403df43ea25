// Text drawn through the draw_text built-ins on the CPU device with the built-in default font (a
// sheet font on a page item, drawn as data fonts are), read back and compared byte for byte with
// a PNG (KW_UPDATE_GOLDENS=1 rewrites it). FreeType text has no golden frame: its rasteriser may
// change between releases.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "common/TestFiles.h"
#include "host/gpu/GpuTestUtil.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GfxDevice.h"

namespace {

class TextGolden : public GfxDevice {
protected:
    void SetUp() override {
        GfxDevice::SetUp();
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
        Graphics_RegisterBuiltins();
        Font_FreeAll();
        Font_SetCurrent(-1);
    }
    void TearDown() override {
        Font_FreeAll();
        Draw_ResetTextState();
        GR_SetView2D(0, 0, 1, 1, 0);
        GR_Texture_FreeAll();
        GR_Batch_FreeRing();
        Function_FreeAll();
        GfxDevice::TearDown();
    }
    // A built-in called with x, y, a text, then reals.
    static void Text(const char* name, double x, double y, const char* text, std::vector<double> rest = {}) {
        std::vector<RValue> args(3 + rest.size());
        for (RValue& a : args) a.flags = 0;
        RValue_InitReal(&args[0], x);
        RValue_InitReal(&args[1], y);
        RValue_InitString(&args[2], text);
        for (size_t i = 0; i < rest.size(); ++i) RValue_InitReal(&args[3 + i], rest[i]);
        BuiltinCall call;
        call.Run(name, std::move(args));
    }
};

TEST_F(TextGolden, DefaultFontInEveryPlacing) {
    const int32_t W = 320, H = 200;
    D3DTexture* frame = D3DTexture_Alloc(W, H, 0, kCreateTarget, 6);
    D3DTexture* depth = D3DTexture_Alloc(W, H, 0, kCreateDepth, eSurfaceFormat_DepthStencil);
    GR_SetRenderTarget(0, frame, depth);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    GR_ApplyViewport(0, 0, W, H);
    GR_SetView2D(0, 0, float(W), float(H), 0.0f);
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);

    Text("draw_text", 4, 2, "Left {default}");
    Text_SetHAlign(1);
    Text("draw_text", 160, 24, "Centre");
    Text_SetHAlign(2);
    Text("draw_text", 316, 24, "Right");
    Text_SetHAlign(0);
    Text_SetVAlign(1);
    Text("draw_text", 4, 60, "Middle\nof two");
    Text_SetVAlign(2);
    Text("draw_text", 100, 90, "Bottom");
    Text_SetVAlign(0);
    Text("draw_text_ext", 4, 96, "wrapped into a narrow column", {16, 120});
    Text("draw_text_colour", 140, 96, "Gradient", {255, 0xFF0000, 0x00FF00, 0x00FFFF, 1});
    Text("draw_text_transformed", 300, 190, "Up", {1, 1, 90});
    Text("draw_text_transformed", 140, 120, "Scaled", {2, 1.5, 0});
    Text("draw_text_transformed", 150, 170, "Turned", {1, 1, 20});
    Text("draw_text_transformed_colour", 240, 150, "Both", {1.5, 1.5, -15, 0xFFFF, 0xFFFF, 0xFF00FF, 0xFF00FF, 0.8});
    GR_Batch_Flush();

    gputest::Image image;
    image.width = W;
    image.height = H;
    uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, W, H);
    ASSERT_NE(px, nullptr);
    image.rgba.assign(px, px + size_t(W) * H * 4);
    MemoryManager_Free(px);
    EXPECT_TRUE(gputest::matchesGolden("text_default_font", image));
}

// More distinct glyphs than a small cache has slots, in one frame: every reused slot flushes the
// queued glyphs first, so the frame has the same bytes as with a cache that holds them all.
TEST_F(TextGolden, ASmallGlyphCacheDrawsWhatALargeOneDraws) {
    std::filesystem::path home = testsupport::ScratchFolder("text_golden_");
    std::filesystem::create_directories(home / "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", home / "fonts" / "DejaVuSans.ttf");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
    Font_InitFreeType();
    const int32_t W = 360, H = 60;
    auto render = [&](int64_t pageSize) {
        g_FontTexturePageSize = pageSize;
        int32_t font = Font_Add("DejaVuSans", 14, false, false, 32, 127);
        EXPECT_GE(font, 0);
        D3DTexture* frame = D3DTexture_Alloc(W, H, 0, kCreateTarget, 6);
        D3DTexture* depth = D3DTexture_Alloc(W, H, 0, kCreateDepth, eSurfaceFormat_DepthStencil);
        GR_SetRenderTarget(0, frame, depth);
        const float black[4] = {0, 0, 0, 1};
        m_device->immediateContext()->clearTarget(frame->views->targetView, black);
        GR_ApplyViewport(0, 0, W, H);
        GR_SetView2D(0, 0, float(W), float(H), 0.0f);
        GR_SetInterpolation(false);
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        GR_SetBlendMode(0);
        Font_SetCurrent(font);
        Text_Draw(4, 4, "The quick brown fox jumps\nover the lazy dog 0123456789", -1, -1);
        GR_Batch_Flush();
        uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, W, H);
        std::vector<uint8_t> bytes(px, px + size_t(W) * H * 4);
        MemoryManager_Free(px);
        EXPECT_LT(Font_GetObject(font)->cache.slotCount, pageSize > 100 ? 100000 : 10);
        return bytes;
    };
    std::vector<uint8_t> small = render(64), large = render(1024);
    EXPECT_EQ(small, large);
    int32_t lit = 0;
    for (size_t i = 0; i < large.size(); i += 4) lit += large[i] > 128;
    EXPECT_GT(lit, 300); // the text is there
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    g_FontTexturePageSize = 1024;
}

} // namespace
