// Primitives of every kind drawn through their built-ins on the CPU device, read back and
// compared byte for byte with a PNG (KW_UPDATE_GOLDENS=1 rewrites it); and pixel reads of the
// current target.
#include <vector>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Platform/MainThread.h"
#include "host/gpu/GpuTestUtil.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GfxDevice.h"

namespace {

class PrimitiveGolden : public GfxDevice {
protected:
    static constexpr int32_t W = 192, H = 128;
    D3DTexture* frame = nullptr;

    void SetUp() override {
        MarkMainThread();
        GfxDevice::SetUp();
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
        Graphics_RegisterBuiltins();
        GR_SetDrawColour(0xFFFFFF);
        GR_SetDrawAlpha(1.0f);
        g_PrimitiveOffsetX = g_PrimitiveOffsetY = 1.0f;
        g_GR_Depth = 0.0f;
        Draw_InitCircleTable();
    }
    void TearDown() override {
        GR_Batch_Flush();
        GR_SetView2D(0, 0, 1, 1, 0);
        GR_Texture_FreeAll();
        GR_Batch_FreeRing();
        Function_FreeAll();
        GfxDevice::TearDown();
    }
    void Target(int32_t format) {
        frame = D3DTexture_Alloc(W, H, 0, kCreateTarget, format);
        GR_SetRenderTarget(0, frame, nullptr);
        GR_ApplyViewport(0, 0, W, H);
        GR_SetView2D(0, 0, float(W), float(H), 0.0f);
        GR_SetInterpolation(false);
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        GR_SetBlendMode(0);
    }
    static void Call(const char* name, std::vector<double> values) { CallWithReals(name, values); }
};

TEST_F(PrimitiveGolden, EveryKindOfPrimitive) {
    Target(eSurfaceFormat_RGBA8);
    Call("draw_clear", {double(0x241E1E)});
    // Row 1: points, lines, wide lines, an arrow, rectangles.
    for (int i = 0; i < 8; ++i) Call("draw_point_colour", {4.0 + 2 * i, 4.0 + i, double(0x00FFFF)});
    Call("draw_line", {22, 2, 40, 20});
    Call("draw_line_colour", {22, 20, 40, 2, double(0x0000FF), double(0xFF0000)});
    Call("draw_line_width", {44, 4, 62, 18, 4});
    Call("draw_line_width_colour", {44, 20, 62, 6, 2, double(0x00FF00), double(0xFF00FF)});
    Call("draw_arrow", {66, 18, 86, 4, 8});
    Call("draw_rectangle", {90, 2, 108, 20, 0});
    Call("draw_rectangle", {112, 2, 130, 20, 1});
    Call("draw_rectangle_colour", {134, 2, 160, 20, double(0x0000FF), double(0x00FF00), double(0xFF0000),
                                   double(0xFFFFFF), 0});
    Call("draw_rectangle_colour", {186, 20, 164, 2, double(0x0000FF), double(0x00FF00), double(0xFF0000),
                                   double(0xFFFFFF), 1});
    // Row 2: rounded rectangles, circles, ellipses.
    Call("draw_set_circle_precision", {32});
    Call("draw_roundrect", {2, 26, 30, 46, 0});
    Call("draw_roundrect_ext", {34, 26, 62, 46, 16, 12, 1});
    Call("draw_roundrect_colour_ext", {66, 26, 94, 46, 12, 12, double(0xFFFFFF), double(0x8000FF), 0});
    Call("draw_circle", {108, 36, 10, 0});
    Call("draw_circle_colour", {132, 36, 10, double(0xFFFFFF), double(0xFF8000), 0});
    Call("draw_circle", {156, 36, 10, 1});
    Call("draw_ellipse_colour", {168, 28, 190, 44, double(0x00FF80), double(0x004020), 1});
    Call("draw_set_circle_precision", {24});
    // Row 3: triangles, buttons, health bars, half-transparent shapes.
    Call("draw_triangle", {4, 70, 16, 50, 28, 70, 0});
    Call("draw_triangle_colour", {32, 70, 44, 50, 56, 70, double(0x0000FF), double(0x00FF00), double(0xFF0000), 0});
    Call("draw_triangle", {60, 70, 72, 50, 84, 70, 1});
    Call("draw_set_colour", {double(0xC0C0C0)});
    Call("draw_button", {88, 50, 112, 70, 1});
    Call("draw_button", {116, 50, 140, 70, 0});
    Call("draw_set_colour", {double(0xFFFFFF)});
    Call("draw_healthbar", {144, 52, 190, 58, 30, double(0x202020), double(0x0000FF), double(0x00FF00), 0, 1, 1});
    Call("draw_healthbar", {144, 62, 190, 68, 80, double(0x202020), double(0x0000FF), double(0x00FF00), 1, 1, 1});
    Call("draw_set_alpha", {0.5});
    Call("draw_ellipse", {2, 74, 60, 96, 0});
    Call("draw_rectangle_colour", {30, 80, 90, 100, double(0xFF0000), double(0xFF0000), double(0x00FFFF),
                                   double(0x00FFFF), 0});
    Call("draw_set_alpha", {1});
    // Row 4: primitive lists of every kind, one textured through a page item.
    Call("draw_primitive_begin", {1});
    for (int i = 0; i < 6; ++i) Call("draw_vertex", {96.0 + 3 * i, 76.0 + (i % 2) * 4});
    Call("draw_primitive_end", {});
    Call("draw_primitive_begin", {2});
    Call("draw_vertex_colour", {96, 86, double(0x0000FF), 1});
    Call("draw_vertex_colour", {112, 98, double(0x00FF00), 1});
    Call("draw_primitive_end", {});
    Call("draw_primitive_begin", {3});
    for (int i = 0; i < 5; ++i) Call("draw_vertex", {116.0 + 4 * i, 76.0 + (i % 2) * 20});
    Call("draw_primitive_end", {});
    Call("draw_primitive_begin", {5});
    for (int i = 0; i < 6; ++i)
        Call("draw_vertex_colour", {140.0 + 6 * (i / 2), 76.0 + (i % 2) * 10, double(0x20A0FF), 0.25 + 0.15 * i});
    Call("draw_primitive_end", {});
    Call("draw_primitive_begin", {6});
    Call("draw_vertex_colour", {170, 90, double(0xFFFFFF), 1});
    for (int i = 0; i <= 6; ++i)
        Call("draw_vertex_colour", {170.0 + 14 * g_CircleCos[i * 4], 90.0 + 14 * g_CircleSin[i * 4],
                                    double(0x0080FF * (i & 1) + 0x8000 * !(i & 1)), 1});
    Call("draw_primitive_end", {});

    // A 16 x 16 checker on a 32 x 32 page, reached through its page item.
    std::vector<uint32_t> page(32 * 32, gputest::rgba(255, 0, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            page[size_t((y + 16) * 32 + x + 8)] = ((x / 4 + y / 4) & 1) ? gputest::rgba(40, 40, 200) : gputest::rgba(250, 240, 200);
    int32_t id = GR_Texture_CreateFromPixels(32, 32, page.data(), int32_t(page.size() * 4), eSurfaceFormat_RGBA8, 0);
    TexturePageItem* item = TexturePageItem_Make();
    *item = {8, 16, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
    Call("draw_primitive_begin_texture", {4, double(reinterpret_cast<uintptr_t>(item))});
    Call("draw_vertex_texture", {4, 102, 0, 0});
    Call("draw_vertex_texture", {36, 102, 1, 0});
    Call("draw_vertex_texture", {4, 126, 0, 1});
    Call("draw_vertex_texture_colour", {36, 102, 1, 0, double(0x80FFFF), 1});
    Call("draw_vertex_texture_colour", {36, 126, 1, 1, double(0x80FFFF), 1});
    Call("draw_vertex_texture_colour", {4, 126, 0, 1, double(0x80FFFF), 1});
    Call("draw_primitive_end", {});
    GR_Batch_Flush();

    gputest::Image image;
    image.width = W;
    image.height = H;
    uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, W, H);
    ASSERT_NE(px, nullptr);
    image.rgba.assign(px, px + size_t(W) * H * 4);
    MemoryManager_Free(px);
    EXPECT_TRUE(gputest::matchesGolden("primitive_scene", image));
    TexturePageItem_Free(item);
}

TEST_F(PrimitiveGolden, GetPixelReadsTheCurrentTarget) {
    Target(eSurfaceFormat_RGBA8);
    Call("draw_clear_alpha", {double(0x332211), 0.5});
    Call("draw_rectangle_colour", {10, 10, 20, 20, double(0x0000FF), double(0x0000FF), double(0x0000FF),
                                   double(0x0000FF), 0});
    BuiltinCall call;
    EXPECT_EQ(call.Run("draw_getpixel_ext", {Real(12), Real(12)}).real, double(0xFF0000FFu));
    EXPECT_EQ(call.Run("draw_getpixel", {Real(12), Real(12)}).real, double(0x0000FF));
    EXPECT_EQ(call.Run("draw_getpixel_ext", {Real(2), Real(2)}).real, double(0x7F332211u));
    // Outside the target the read fails: 0.
    EXPECT_EQ(call.Run("draw_getpixel_ext", {Real(-5), Real(2)}).real, 0.0);
}

TEST_F(PrimitiveGolden, GetPixelOfAFloatTargetIsAnArray) {
    Target(eSurfaceFormat_RGBA16F);
    Call("draw_clear_alpha", {double(0x0000FF), 0.5});
    BuiltinCall call;
    RValue& ext = call.Run("draw_getpixel_ext", {Real(1), Real(1)});
    ASSERT_EQ(RValue_Kind(&ext), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(RValueArray_GetLength(ext.arr), 4);
    EXPECT_EQ(RValueArray_GetItem(ext.arr, 0)->real, 1.0);
    EXPECT_EQ(RValueArray_GetItem(ext.arr, 2)->real, 0.0);
    EXPECT_NEAR(RValueArray_GetItem(ext.arr, 3)->real, 127.0 / 255.0, 1e-3);
    RValue& plain = call.Run("draw_getpixel", {Real(1), Real(1)});
    ASSERT_EQ(RValue_Kind(&plain), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(RValueArray_GetLength(plain.arr), 3);
    EXPECT_EQ(RValueArray_GetItem(plain.arr, 0)->real, 1.0);
}

} // namespace
