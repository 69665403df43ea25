// Filter drawing on the CPU device: a whole-target filter over a surface and a single-layer
// filter composited with premultiplied alpha, compared byte for byte with PNGs (KW_UPDATE_GOLDENS=1
// rewrites them), and the uniforms a filter sends, read back from the shader's constants.
#include "EffectsFixture.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Object_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics/TexturePageItem.h"
#include "datafile/FilterShaders.h"
#include "host/gpu/GpuTestUtil.h"

namespace shadertest {
namespace {

// Swaps red and blue and scales them by g_Strength; alpha passes through.
const char* const kSwapPixel = R"(
ps
sample r0, v1.xy, t0, s0
mul o0.xyz, r0.zyx, c1[0].xxx
mov o0.w, r0.w
)";

// The filter's uniforms, read back by the test, and its sprite sampled at three times the
// surface's coordinates, so that wrapping and clamping differ.
const char* const kProbePixel = R"(
ps
sample r0, v1.xy, t0, s0
mul r2.xy, v1.xy, l(3.0)
sample r1, r2.xy, t1, s1
mov o0, r1
)";

datafile::ShaderEntry Swap() {
    return datafile::FilterShader("swap_shader", kSwapPixel, {{"g_Strength", 0, 0, 4, 3, 1, 1, 0}});
}

datafile::ShaderEntry Probe() {
    return datafile::FilterShader("probe_shader", kProbePixel,
                                  {{"g_Amount", 0, 0, 4, 3, 1, 1, 0},
                                   {"kw_vTime", 0, 16, 4, 3, 1, 1, 0},
                                   {"kw_pTime", 0, 32, 4, 3, 1, 1, 0},
                                   {"kw_pSurfaceDimensions", 0, 48, 8, 3, 2, 1, 0},
                                   {"kw_pSurfaceTexelSize", 0, 64, 8, 3, 2, 1, 0},
                                   {"kw_pCamOffset", 0, 80, 8, 3, 2, 1, 0},
                                   {"kw_pPreMultiplyAlpha", 0, 96, 4, 3, 1, 1, 0},
                                   {"g_NoiseDimensions", 0, 112, 8, 3, 2, 1, 0},
                                   {"g_NoiseTexelSize", 0, 128, 8, 3, 2, 1, 0}},
                                  {{"g_Noise", 1}});
}

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

void Rectangle(float x1, float y1, float x2, float y2, uint32_t c) {
    auto* v = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_TriangleList, nullptr, 16, 6));
    v[0] = {x1, y1, 0, c}, v[1] = {x2, y1, 0, c}, v[2] = {x2, y2, 0, c};
    v[3] = {x1, y1, 0, c}, v[4] = {x2, y2, 0, c}, v[5] = {x1, y2, 0, c};
}

class FilterDrawTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
        ASSERT_TRUE(Load({Swap(), Probe()}));
        Define("swap", R"({"name":"swap","type":"filter","parameters":[
            {"name":"g_Strength","type":"float","elements":1,"default":0.75}]})");
        Define("probe", R"({"name":"probe","type":"filter","parameters":[
            {"name":"g_Amount","type":"float","elements":1,"default":2,"convertValueToTimeModulated":1},
            {"name":"g_Noise","type":"sampler","elements":1,"options":"repeat"}]})");
        savedType = g_EventType, savedNumber = g_EventNumber;
        g_EventType = 8, g_EventNumber = 0;
    }
    void TearDown() override {
        g_EventType = savedType, g_EventNumber = savedNumber;
        GR_Batch_Flush();
        GR_SetView2D(0, 0, 1, 1, 0);
        Sprite_FreeTable();
        GR_Texture_FreeAll();
        GR_Batch_FreeRing();
        EffectsTest::TearDown();
    }
    // A surface drawn into as the room would: a dark background and two rectangles.
    int32_t Scene(int32_t w, int32_t h) {
        const int32_t surface = Surface_Create(w, h, -1, 6);
        Surface_SetTarget(0, surface, -1);
        GR_ApplyViewport(0, 0, w, h);
        GR_SetView2D(0, 0, float(w), float(h), 0);
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        GR_SetBlendMode(0);
        Draw_ClearAlpha(0x302020, 1);
        Rectangle(4, 4, 40, 28, 0xFF2040E0);
        Rectangle(24, 16, 60, 44, 0xFFE0C020);
        return surface;
    }
    void ExpectSurface(int32_t surface, const char* golden) {
        GR_Batch_Flush();
        const int32_t w = Surface_GetWidth(surface), h = Surface_GetHeight(surface);
        gputest::Image image;
        image.width = uint32_t(w);
        image.height = uint32_t(h);
        uint8_t* px = D3DTexture_ReadPixels(GR_Texture_GetHandle(Surface_GetTexture(surface)), 0, 0, w, h);
        ASSERT_NE(px, nullptr);
        image.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
        MemoryManager_Free(px);
        EXPECT_TRUE(gputest::matchesGolden(golden, image));
    }
    std::vector<float> Sent(const char* uniform, int32_t count) {
        const Shader* s = Shader_Get(1);
        return UniformFloats(s, Shader_GetUniform(s, uniform), count);
    }
    int32_t savedType = 0, savedNumber = 0;
};

TEST_F(FilterDrawTest, WholeTargetFilterOverTheSurface) {
    EffectInstance* fx = g_EffectsManager.CreateEffectInstance("swap");
    ASSERT_NE(fx, nullptr);
    auto* host = static_cast<FilterHost*>(fx->host);
    const int32_t surface = Scene(64, 48);
    host->LayerBegin(); // nothing before the layer on this path
    EXPECT_TRUE(g_EffectsManager.tempSurfaces.empty());
    Rectangle(44, 30, 62, 46, 0xFF40FF40);
    host->LayerEnd();
    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_EQ(g_CurrentShader, nullptr);
    Surface_ResetTarget();
    ExpectSurface(surface, "filter_whole_target");
    ASSERT_EQ(g_EffectsManager.tempSurfaces.size(), 1u);
    EXPECT_FALSE(g_EffectsManager.tempSurfaces[0]->inUse);
}

TEST_F(FilterDrawTest, SingleLayerFilterCompositedPremultiplied) {
    EffectInstance* fx = g_EffectsManager.CreateEffectInstance("swap");
    ASSERT_NE(fx, nullptr);
    const uint8_t single = 1;
    fx->SetParameterFromData("kwAffectsSingleLayerOnly", EFFECT_PARAM_BOOL, 1, &single);
    auto* host = static_cast<FilterHost*>(fx->host);
    const int32_t surface = Scene(64, 48);
    host->LayerBegin();
    EXPECT_NE(Surface_GetTarget(), surface);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1u);
    Rectangle(10, 20, 54, 40, 0x80FFFFFF); // half transparent white through the filter
    Rectangle(30, 2, 50, 12, 0xFF0000FF);
    host->LayerEnd();
    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_EQ(host->tempSurface, -1);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SEPARATEALPHABLENDENABLE), 0u);
    Surface_ResetTarget();
    ExpectSurface(surface, "filter_single_layer");
}

TEST_F(FilterDrawTest, OnlyInTheDrawEventAndOnASurface) {
    EffectInstance* fx = g_EffectsManager.CreateEffectInstance("swap");
    auto* host = static_cast<FilterHost*>(fx->host);
    const int32_t surface = Scene(64, 48);
    Surface_ResetTarget();
    EXPECT_EQ(ErrorFrom([&] { host->LayerEnd(); }), "<no error>"); // the back buffer: nothing
    g_EventType = 8, g_EventNumber = 64; // Draw GUI
    Surface_SetTarget(0, surface, -1);
    host->LayerEnd();
    Surface_ResetTarget();
    EXPECT_TRUE(g_EffectsManager.tempSurfaces.empty());
    // The single-layer path works on the back buffer, its surface taking the back buffer's size.
    g_EventType = 8, g_EventNumber = 0;
    const uint8_t single = 1;
    fx->SetParameterFromData("kwAffectsSingleLayerOnly", EFFECT_PARAM_BOOL, 1, &single);
    const int32_t savedW = g_ViewAreaWidth, savedH = g_ViewAreaHeight;
    g_ViewAreaWidth = 32, g_ViewAreaHeight = 24;
    EXPECT_EQ(ErrorFrom([&] { host->LayerBegin(); }), "<no error>");
    g_ViewAreaWidth = savedW, g_ViewAreaHeight = savedH;
    const int32_t w = 32, h = 24;
    ASSERT_EQ(g_EffectsManager.tempSurfaces.size(), 1u);
    EXPECT_EQ(g_EffectsManager.tempSurfaces[0]->width, w);
    EXPECT_EQ(g_EffectsManager.tempSurfaces[0]->height, h);
    host->LayerEnd();
    EXPECT_EQ(host->tempSurface, -1);
}

TEST_F(FilterDrawTest, UniformsTimeAndSamplers) {
    // A 4 x 2 bitmap sprite for the sampler: red on the left, green on the right.
    std::vector<uint32_t> pixels = {0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u,
                                    0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u};
    const int32_t texture = GR_Texture_CreateFromPixels(4, 2, pixels.data(), 32, eSurfaceFormat_RGBA8, 0);
    const int32_t sprite = Sprite_AddEmpty("spr_noise");
    CSprite* s = Sprite_GetByIndex(sprite);
    s->ownsFrames = 1;
    s->ownedFrameCount = 1;
    s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
    s->frames[0] = TexturePageItem_Make();
    *s->frames[0] = {0, 0, 4, 2, 0, 0, 4, 2, 4, 2, int16_t(texture)};
    s->frameCount = 1;
    s->width = 4, s->height = 2;

    EffectInstance* fx = g_EffectsManager.CreateEffectInstance("probe");
    ASSERT_NE(fx, nullptr);
    auto* host = static_cast<FilterHost*>(fx->host);
    RValue noise;
    noise.flags = 0;
    RValue_InitReal(&noise, sprite);
    fx->SetParameter("g_Noise", &noise);
    const int32_t surface = Surface_Create(1280, 720, -1, 6);
    Surface_SetTarget(0, surface, -1);
    host->LayerEnd(); // never stepped
    EXPECT_EQ(Sent("kw_vTime", 1)[0], 0.0f);
    EXPECT_EQ(Sent("kw_pSurfaceDimensions", 2), (std::vector<float>{1280, 720}));
    EXPECT_EQ(Sent("kw_pSurfaceTexelSize", 2), (std::vector<float>{1.0f / 1280, 1.0f / 720}));
    EXPECT_EQ(Sent("kw_pCamOffset", 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(Sent("kw_pPreMultiplyAlpha", 1)[0], 0.0f);
    EXPECT_EQ(Sent("g_Amount", 1)[0], 0.0f); // time 0: the start of a cycle
    EXPECT_EQ(Sent("g_NoiseDimensions", 2), (std::vector<float>{4, 2}));
    EXPECT_EQ(Sent("g_NoiseTexelSize", 2), (std::vector<float>{0.25f, 0.5f}));
    Surface_ResetTarget();

    // A small surface from here on. At 0.4 of its width the sprite is read at u = 1.2: red
    // with wrapping ("repeat"), the right edge's green when clamped.
    const int32_t small = Surface_Create(20, 4, -1, 6);
    Surface_SetTarget(0, small, -1);
    const D3DTexture* pixels0 = GR_Texture_GetHandle(Surface_GetTexture(small));
    host->LayerEnd();
    EXPECT_EQ(ReadPixel(const_cast<D3DTexture*>(pixels0), 8, 1), 0xFF0000FFu);

    // 2 cycles a second: a quarter second in, half a cycle; negative values count down.
    host->firstStepTime = 0;
    host->elapsedTime = 250000;
    host->LayerEnd();
    EXPECT_EQ(Sent("kw_vTime", 1)[0], 0.25f);
    EXPECT_EQ(Sent("g_Amount", 1)[0], 0.5f);
    RValue amount;
    amount.flags = 0;
    RValue_InitReal(&amount, -2);
    fx->SetParameter("g_Amount", &amount);
    host->LayerEnd();
    EXPECT_EQ(Sent("g_Amount", 1)[0], -0.5f);

    fx->info->params[1].repeat = 0;
    host->LayerEnd();
    EXPECT_EQ(ReadPixel(const_cast<D3DTexture*>(pixels0), 8, 1), 0xFF00FF00u);

    // A sampler value outside the sprite table raises its error while the layer draws.
    RValue_InitReal(&noise, -1);
    fx->SetParameter("g_Noise", &noise);
    EXPECT_NE(ErrorFrom([&] { host->LayerEnd(); }).find("invalid reference to (sprite)"), std::string::npos);
    // The error ends the frame where it stood: what the filter had pushed is popped here.
    g_RenderStateManager.RestoreStates(false);
    while (Surface_GetTarget() != -1) Surface_ResetTarget();
}

} // namespace
} // namespace shadertest
