// The matrix, render-state and sampler built-ins seen through drawing: frames drawn with the "Graphic.."
// built-ins under states set by the "3D.." built-ins, read back from the CPU device and compared
// byte for byte with PNGs (KW_UPDATE_GOLDENS=1 rewrites them).
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Function/Function_Graphics3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MainThread.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

class GpuStateGolden : public GoldenScene {
protected:
    void SetUp() override {
        MarkMainThread();
        GoldenScene::SetUp();
        Graphics3D_RegisterBuiltins();
        GR_SetDrawColour(0xFFFFFF);
        GR_SetDrawAlpha(1.0f);
        g_GR_Depth = 0.0f;
        g_SpriteCullOff = 0;
    }
    void TearDown() override {
        g_GR_Depth = 0.0f;
        g_SpriteCullOff = 0;
        GR_SetDrawAlpha(1.0f);
        GoldenScene::TearDown();
    }
    // A built-in on reals through the dispatcher; the result is dropped.
    static void Call(const char* name, std::vector<double> values) {
        std::vector<RValue> args;
        for (double d : values) args.push_back(Real(d));
        BuiltinCall call;
        call.Run(name, std::move(args));
    }
    // A target with depth and stencil, cleared to the colour, depth 1 and stencil 0.
    void DepthTarget(int32_t w, int32_t h, uint32_t colour) {
        Target(w, h, eSurfaceFormat_RGBA8, true);
        GR_ClearTarget(0xFF000000u | colour, 1.0f, 0, 7);
    }
    static void Rect(double x0, double y0, double x1, double y1, uint32_t colour) {
        Call("draw_rectangle_colour", {x0, y0, x1, y1, double(colour), double(colour), double(colour), double(colour), 0});
    }
};

TEST_F(GpuStateGolden, BlendModesEquationsWriteMaskAndAlphaTest) {
    Target(192, 96, eSurfaceFormat_RGBA8, false);
    Call("draw_clear", {double(0x303030)});
    // Row 1: every blend mode, then a separate-alpha pair, over a blue square.
    for (int mode = 0; mode < 7; ++mode) {
        double x = 4 + mode * 26;
        Call("gpu_set_blendmode", {0});
        Rect(x, 4, x + 16, 28, 0xC87832);
        if (mode < 6) Call("gpu_set_blendmode", {double(mode)});
        else Call("gpu_set_blendmode_ext_sepalpha", {5, 2, 1, 2});
        Call("draw_set_alpha", {0.6});
        Rect(x + 8, 10, x + 24, 22, 0x30C0F0);
        Call("draw_set_alpha", {1});
    }
    Call("gpu_set_blendmode", {0});
    // Row 2: maximum, reverse subtract, subtract and minimum with one-one factors; then a
    // write mask of red and alpha only.
    const double equations[] = {2, 3, 5, 4};
    for (int i = 0; i < 4; ++i) {
        double x = 4 + i * 26;
        Rect(x, 34, x + 16, 58, 0x9060C0);
        Call("gpu_set_blendmode_ext", {2, 2});
        Call("gpu_set_blendequation", {equations[i]});
        Rect(x + 8, 40, x + 24, 52, 0x40A060);
        Call("gpu_set_blendequation", {1});
        Call("gpu_set_blendmode", {0});
    }
    Call("gpu_set_colourwriteenable", {1, 0, 0, 1});
    Rect(112, 34, 140, 58, 0xFFFFFF);
    Call("gpu_set_colourwriteenable", {1, 1, 1, 1});
    // Row 3: an alpha ramp drawn plainly, then with the alpha test at reference 128.
    for (int tested = 0; tested < 2; ++tested) {
        Call("gpu_set_alphatestenable", {double(tested)});
        Call("gpu_set_alphatestref", {128});
        double x = 4 + tested * 92;
        Call("draw_primitive_begin", {5});
        Call("draw_vertex_colour", {x, 64, double(0xFFFFFF), 0});
        Call("draw_vertex_colour", {x, 92, double(0xFFFFFF), 0});
        Call("draw_vertex_colour", {x + 88, 64, double(0xFFFFFF), 1});
        Call("draw_vertex_colour", {x + 88, 92, double(0xFFFFFF), 1});
        Call("draw_primitive_end", {});
    }
    Call("gpu_set_alphatestenable", {0});
    ExpectFrame("gpu_blend");
}

TEST_F(GpuStateGolden, CullDepthStencilScissorAndFog) {
    DepthTarget(160, 96, 0x202020);
    // Row 1: no culling, culling clockwise, culling counter-clockwise; each cell a triangle of
    // each winding.
    for (int mode = 0; mode < 3; ++mode) {
        Call("gpu_set_cullmode", {double(mode)});
        double x = 4 + mode * 36;
        Call("draw_triangle_colour", {x, 4, x + 14, 28, x, 28, double(0x3060F0), double(0x3060F0), double(0x3060F0), 0});
        Call("draw_triangle_colour", {x + 16, 4, x + 30, 28, x + 30, 4, double(0xF06030), double(0xF06030), double(0xF06030), 0});
    }
    Call("gpu_set_cullmode", {0});
    // Depth: the nearer red square is drawn first and hides the farther green one; with writes
    // off the blue square leaves no depth behind, so yellow lands over it.
    Call("gpu_set_ztestenable", {1});
    Call("gpu_set_zwriteenable", {1});
    Call("gpu_set_depth", {-100});
    Rect(112, 4, 136, 28, 0x0000FF);
    Call("gpu_set_depth", {100});
    Rect(124, 14, 156, 40, 0x00FF00);
    Call("gpu_set_zwriteenable", {0});
    Call("gpu_set_depth", {-200});
    Rect(4, 36, 28, 60, 0xFF0000);
    Call("gpu_set_zwriteenable", {1});
    Call("gpu_set_depth", {50});
    Rect(16, 44, 40, 66, 0x00FFFF);
    Call("gpu_set_ztestenable", {0});
    Call("gpu_set_depth", {0});
    // Stencil: an invisible band writes 3, then a square is drawn only where 3 is.
    Call("gpu_set_stencil_enable", {1});
    Call("gpu_set_stencil_func", {8});
    Call("gpu_set_stencil_ref", {3});
    Call("gpu_set_stencil_pass", {3});
    Call("gpu_set_colourwriteenable", {0, 0, 0, 0});
    Rect(44, 46, 100, 54, 0xFFFFFF);
    Call("gpu_set_colourwriteenable", {1, 1, 1, 1});
    Call("gpu_set_stencil_func", {3});
    Call("gpu_set_stencil_pass", {1});
    Rect(52, 36, 76, 64, 0xF0A040);
    Call("gpu_set_stencil_enable", {0});
    // Scissor from four values, then from a struct.
    Call("gpu_set_scissor", {108, 44, 12, 20});
    Rect(100, 40, 156, 66, 0x80FF80);
    {
        RValue box;
        box.flags = 0;
        RValue_NewStruct(&box);
        InitStructObject(&box);
        const std::pair<const char*, int32_t> members[] = {{"x", 128}, {"y", 50}, {"w", 24}, {"h", 8}};
        for (auto [name, value] : members) box.obj->AddNamedInt(name, value, MEMBER_ATTRIBUTES_DATA);
        BuiltinCall call;
        call.Run("gpu_set_scissor", {box});
    }
    Rect(100, 40, 156, 66, 0xFF80FF);
    Call("gpu_set_scissor", {0, 0, 160, 96});
    // Fog on the built-in shaders: squares further into the fog range take more fog colour.
    Call("gpu_set_fog", {1, double(0x2020E0), 16000, 16200});
    for (int i = 0; i < 5; ++i) {
        Call("gpu_set_depth", {i * 50.0});
        Rect(4 + i * 30, 72, 28 + i * 30, 92, 0xE0E0E0);
    }
    Call("gpu_set_fog", {0, 0, 0, 1});
    Call("gpu_set_depth", {0});
    ExpectFrame("gpu_raster");
}

// A new view shifts what is drawn, a new projection scales it, and both move the culling
// volume that sprite drawing tests against.
TEST_F(GpuStateGolden, MatrixSetMovesTheDrawingAndTheCullingArea) {
    Target(64, 64, eSurfaceFormat_RGBA8, false);
    Call("draw_clear", {double(0x202020)});
    Rect(2, 44, 14, 60, 0x0000FF);
    EXPECT_TRUE(Sprite_SphereInView(10, 10, 0, 2));
    EXPECT_FALSE(Sprite_SphereInView(90, 10, 0, 2));

    BuiltinCall build;
    build.Run("matrix_build_lookat", {Real(64), Real(32), Real(-16000), Real(64), Real(32), Real(0), Real(0), Real(1), Real(0)});
    BuiltinCall set;
    set.Run("matrix_set", {Real(0), build.result});
    // The view now centres on (64, 32): x 10 has left it, x 90 is in view.
    EXPECT_FALSE(Sprite_SphereInView(10, 10, 0, 2));
    EXPECT_TRUE(Sprite_SphereInView(90, 10, 0, 2));
    EXPECT_FLOAT_EQ(g_ViewRect[0], 32.0f);
    EXPECT_FLOAT_EQ(g_ViewRect[2], 64.0f);
    Rect(48, 4, 64, 20, 0x00FF00);

    // Twice the area on the same target: drawing halves in size around the view's centre.
    BuiltinCall ortho;
    ortho.Run("matrix_build_projection_ortho", {Real(128), Real(-128), Real(1), Real(32000)});
    set.Run("matrix_set", {Real(1), ortho.result});
    EXPECT_TRUE(Sprite_SphereInView(10, 10, 0, 2));
    EXPECT_FLOAT_EQ(g_ViewRect[2], 128.0f);
    Rect(40, 40, 72, 72, 0xFF4040);
    ExpectFrame("matrix_view");
}

// A 4 x 4 texture of four colours magnified: point then linear filtering over 0..1, then
// -0.5..1.5 repeated and clamped.
TEST_F(GpuStateGolden, SamplerFilteringAndAddressing) {
    Target(176, 48, eSurfaceFormat_RGBA8, false);
    Call("draw_clear", {double(0x202020)});
    const uint32_t colours[4] = {gputest::rgba(230, 40, 40), gputest::rgba(40, 200, 60), gputest::rgba(40, 80, 230),
                                 gputest::rgba(240, 220, 60)};
    std::vector<uint32_t> px(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px[size_t(y * 4 + x)] = colours[(x + 2 * y) % 4];
    int32_t id = GR_Texture_CreateFromPixels(4, 4, px.data(), 64, eSurfaceFormat_RGBA8, 0);
    TexturePageItem* item = TexturePageItem_Make();
    *item = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
    struct Cell {
        bool linear, repeat;
        double u0, u1;
    } cells[] = {{false, false, 0, 1}, {true, false, 0, 1}, {false, true, -0.5, 1.5}, {false, false, -0.5, 1.5}};
    for (int i = 0; i < 4; ++i) {
        const Cell& c = cells[i];
        Call("gpu_set_texfilter", {double(c.linear)});
        Call("gpu_set_texrepeat", {double(c.repeat)});
        double x = 4 + i * 43;
        Call("draw_primitive_begin_texture", {5, double(reinterpret_cast<uintptr_t>(item))});
        Call("draw_vertex_texture", {x, 4, c.u0, c.u0});
        Call("draw_vertex_texture", {x + 40, 4, c.u1, c.u0});
        Call("draw_vertex_texture", {x, 44, c.u0, c.u1});
        Call("draw_vertex_texture", {x + 40, 44, c.u1, c.u1});
        Call("draw_primitive_end", {});
    }
    ExpectFrame("gpu_sampler");
    Call("gpu_set_texfilter", {0});
    Call("gpu_set_texrepeat", {0});
    TexturePageItem_Free(item);
}

}  // namespace
