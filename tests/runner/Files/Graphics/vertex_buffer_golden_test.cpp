// A frame of vertex buffer draws on the CPU device: a surface drawn into by one buffer and then
// sampled by another through surface_get_texture, unfrozen and frozen, compared byte for byte
// with a PNG (KW_UPDATE_GOLDENS=1 rewrites it).
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "VertexBufferFixture.h"
#include "host/gpu/GpuTestUtil.h"

namespace vbtest {
namespace {

class VertexBufferGolden : public VertexBuffers {
protected:
    void SetUp() override {
        VertexBuffers::SetUp();
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
        Graphics_RegisterBuiltins();
    }
    void TearDown() override {
        GR_Batch_Flush();
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        g_NextSurfaceId = 0;
        GR_SetView2D(0, 0, 1, 1, 0);
        GR_Texture_FreeAll();
        VertexBuffers::TearDown();
    }
    // A buffer of vertices (x, y, colour[, u, v]) in the format, ended.
    static int32_t Build(int32_t format, const std::vector<std::vector<double>>& vertices) {
        const int32_t vb = Create();
        Call("vertex_begin", {double(vb), double(format)});
        for (const std::vector<double>& v : vertices) {
            EXPECT_EQ(Call("vertex_position", {double(vb), v[0], v[1]}), "<no error>");
            EXPECT_EQ(Call("vertex_argb", {double(vb), v[2]}), "<no error>");
            if (v.size() > 3) {
                EXPECT_EQ(Call("vertex_texcoord", {double(vb), v[3], v[4]}), "<no error>");
            }
        }
        EXPECT_EQ(Call("vertex_end", {double(vb)}), "<no error>");
        return vb;
    }
    static std::vector<std::vector<double>> Quad(double x, double y, double size, double colour) {
        return {{x, y, colour, 0, 0},        {x + size, y, colour, 1, 0}, {x, y + size, colour, 0, 1},
                {x + size, y, colour, 1, 0}, {x + size, y + size, colour, 1, 1}, {x, y + size, colour, 0, 1}};
    }
};

TEST_F(VertexBufferGolden, SurfaceSampledByFrozenAndUnfrozenBuffers) {
    const int32_t coloured = BuildVertexFormat({"vertex_format_add_position", "vertex_format_add_colour"});
    const int32_t textured =
        BuildVertexFormat({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    const double red = 0xFF2020E0, blue = 0xFFE04020, yellow = 0xFF20E0E0, white = 0xFFFFFFFF;

    // The surface: four triangles meeting in its centre.
    double surface = -1;
    ASSERT_EQ(Call("surface_create", {16, 16}, &surface), "<no error>");
    ASSERT_TRUE(Surface_SetTarget(0, int32_t(surface), -1));
    GR_SetView2D(0, 0, 16, 16, 0);
    const int32_t pattern = Build(coloured, {{0, 0, red}, {16, 0, red}, {8, 8, red},
                                             {16, 0, blue}, {16, 16, blue}, {8, 8, blue},
                                             {16, 16, yellow}, {0, 16, yellow}, {8, 8, yellow},
                                             {0, 16, white}, {0, 0, white}, {8, 8, white}});
    ASSERT_EQ(Call("vertex_submit", {double(pattern), PrimType_TriangleList, -1}), "<no error>");
    ASSERT_TRUE(Surface_ResetTarget());

    const int32_t W = 112, H = 48;
    D3DTexture* frame = D3DTexture_Alloc(W, H, 0, kCreateTarget, 6);
    GR_SetRenderTarget(0, frame, nullptr);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    GR_ApplyViewport(0, 0, W, H);
    GR_SetView2D(0, 0, float(W), float(H), 0.0f);

    double texture = -1;
    ASSERT_EQ(Call("surface_get_texture", {surface}, &texture), "<no error>");
    const int32_t unfrozen = Build(textured, Quad(4, 4, 32, white));
    ASSERT_EQ(Call("vertex_submit", {double(unfrozen), PrimType_TriangleList, texture}), "<no error>");
    const int32_t frozen = Build(textured, Quad(40, 4, 32, 0xFF80FFFF));
    ASSERT_EQ(Call("vertex_freeze", {double(frozen)}), "<no error>");
    ASSERT_EQ(Call("vertex_submit", {double(frozen), PrimType_TriangleList, texture}), "<no error>");
    // An untextured strip, frozen, then its first two triangles again unfrozen below it.
    const int32_t strip = Build(coloured, {{76, 4, red}, {108, 4, blue}, {76, 20, yellow}, {108, 20, white}});
    ASSERT_EQ(Call("vertex_freeze", {double(strip)}), "<no error>");
    ASSERT_EQ(Call("vertex_submit", {double(strip), PrimType_TriangleStrip, -1}), "<no error>");
    const int32_t again = Build(coloured, {{76, 24, red}, {108, 24, blue}, {76, 44, yellow}, {108, 44, white}});
    ASSERT_EQ(Call("vertex_submit_ext", {double(again), PrimType_TriangleStrip, -1, 1, 3}), "<no error>");
    GR_Batch_Flush();

    gputest::Image image;
    image.width = W;
    image.height = H;
    uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, W, H);
    ASSERT_NE(px, nullptr);
    image.rgba.assign(px, px + size_t(W) * H * 4);
    MemoryManager_Free(px);
    EXPECT_TRUE(gputest::matchesGolden("vertex_buffer_scene", image));
}

}  // namespace
}  // namespace vbtest
