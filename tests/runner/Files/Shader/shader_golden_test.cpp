// A frame drawn partly through a shader of the SHDR chunk (placed by its kw_Matrices, tinted by
// a colour uniform set between draws) on the CPU device, compared byte for byte with a PNG
// (KW_UPDATE_GOLDENS=1 rewrites it).
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "ShaderFixture.h"
#include "host/gpu/GpuTestUtil.h"

namespace shadertest {
namespace {

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// Two triangles of a rectangle, its corners coloured top-left, top-right, bottom-right,
// bottom-left.
void Rectangle(float x1, float y1, float x2, float y2, const uint32_t c[4]) {
    auto* v = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_TriangleList, nullptr, 16, 6));
    v[0] = {x1, y1, 0, c[0]}, v[1] = {x2, y1, 0, c[1]}, v[2] = {x2, y2, 0, c[2]};
    v[3] = {x1, y1, 0, c[0]}, v[4] = {x2, y2, 0, c[2]}, v[5] = {x1, y2, 0, c[3]};
}

class ShaderGolden : public ShaderAssets {
protected:
    void SetUp() override {
        ShaderAssets::SetUp();
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
    }
    void TearDown() override {
        GR_SetView2D(0, 0, 1, 1, 0);
        GR_Texture_FreeAll();
        GR_Batch_FreeRing();
        ShaderAssets::TearDown();
    }
};

TEST_F(ShaderGolden, ColourUniformBetweenDraws) {
    ASSERT_TRUE(Load({Tinted("shd_tint")}));
    const int32_t W = 96, H = 48;
    D3DTexture* frame = D3DTexture_Alloc(W, H, 0, kCreateTarget, 6);
    GR_SetRenderTarget(0, frame, nullptr);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    GR_ApplyViewport(0, 0, W, H);
    GR_SetView2D(0, 0, float(W), float(H), 0.0f);

    const uint32_t warm[4] = {0xFF2020F0, 0xFF20F0F0, 0xFF20F020, 0xFFF0F0F0};
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    Rectangle(4, 4, 28, 44, warm);  // the built-in shaders
    const int32_t tint = Shader_GetUniform(Shader_Get(0), "u_tint");
    ASSERT_EQ(Call("shader_set", {Real(0)}), "<no error>");
    ASSERT_EQ(Call("shader_set_uniform_f", {Real(tint), Real(1), Real(0.5), Real(0.25), Real(1)}), "<no error>");
    Rectangle(32, 4, 52, 44, warm);
    Rectangle(54, 4, 62, 44, white);
    // The setter flushes first: the rectangles above keep the first tint.
    ASSERT_EQ(Call("shader_set_uniform_f", {Real(tint), Real(0.2), Real(1), Real(0.6), Real(1)}), "<no error>");
    Rectangle(64, 4, 74, 44, white);
    ASSERT_EQ(Call("shader_reset", {}), "<no error>");
    Rectangle(78, 4, 92, 44, warm);
    GR_Batch_Flush();

    gputest::Image image;
    image.width = W;
    image.height = H;
    uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, W, H);
    ASSERT_NE(px, nullptr);
    image.rgba.assign(px, px + size_t(W) * H * 4);
    MemoryManager_Free(px);
    EXPECT_TRUE(gputest::matchesGolden("shader_scene", image));
}

}  // namespace
}  // namespace shadertest
