// Matrix helpers, lights, the pipeline-state cache and the polygon projection.
#include <gtest/gtest.h>

#include <cfloat>
#include <bit>
#include <cstring>

#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"

namespace {

void Transform(const float m[16], const float v[4], float out[4]) {
    for (int c = 0; c < 4; ++c) {
        out[c] = 0.0f;
        for (int k = 0; k < 4; ++k) out[c] += v[k] * m[k * 4 + c];
    }
}

class StateBlock : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_StateManager;
        g_StateManager.flags = 0;
    }
    void TearDown() override { g_StateManager = saved; }
    StateManager saved;
};

} // namespace

TEST(Matrices, OrthoFallsBackToIdentityAndBuildsTheDepthRange) {
    float m[16], identity[16];
    Matrix_Identity(identity);
    Matrix_BuildOrtho(m, 0.0f, 10.0f, 1.0f, 100.0f);
    EXPECT_EQ(0, std::memcmp(m, identity, sizeof m));
    Matrix_BuildOrtho(m, 0.0f, 10.0f, 5.0f, 5.0f);
    EXPECT_EQ(0, std::memcmp(m, identity, sizeof m));
    Matrix_BuildOrtho(m, 200.0f, 100.0f, 1.0f, 11.0f);
    EXPECT_FLOAT_EQ(m[0], 0.01f);
    EXPECT_FLOAT_EQ(m[5], 0.02f);
    EXPECT_FLOAT_EQ(m[10], 0.1f);
    EXPECT_FLOAT_EQ(m[14], -0.1f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(Matrices, RotationLookAtAndPerspectives) {
    float m[16], out[4];
    Matrix_BuildRotationZ(m, 90.0f);
    const float x[4] = {1, 0, 0, 1};
    Transform(m, x, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], -1.0f, 1e-6f);
    EXPECT_EQ(out[3], 1.0f);

    const float eye[3] = {0, 0, -10}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix_BuildLookAt(m, eye, at, up);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;

    Matrix_BuildPerspective(m, 4.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[10], 1.5f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_FLOAT_EQ(m[14], -1.5f);
    EXPECT_EQ(m[15], 0.0f);
    Matrix_BuildPerspectiveFov(m, 1.5707964f, 2.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    Matrix_BuildPerspectiveFov(m, 0.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(Matrices, ProductAppliesTheLeftFactorFirst) {
    float translate[16], rotate[16], both[16], out[4];
    Matrix_Identity(translate);
    translate[12] = 5.0f;
    Matrix_BuildRotationZ(rotate, 90.0f);
    Matrix_Multiply(both, translate, rotate);
    const float origin[4] = {0, 0, 0, 1};
    Transform(both, origin, out);  // moved to (5, 0), then turned to (0, -5)
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], -5.0f, 1e-5f);
    Matrix_MultiplyArray(both, both, translate);
    Transform(both, origin, out);
    EXPECT_NEAR(out[0], 5.0f, 1e-5f);
}

TEST(Geometry, ProjectPolygonGivesTheDotProductRange) {
    const GeometryPoint triangle[3] = {{0, 0}, {2, 0}, {0, 1}};
    float lo = 0, hi = 0;
    Geometry_ProjectPolygon(triangle, 3, {1, 0}, &lo, &hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 2.0f);
    const GeometryPoint one[1] = {{3, 4}};
    Geometry_ProjectPolygon(one, 1, {2, 1}, &lo, &hi);
    EXPECT_EQ(lo, 10.0f);
    EXPECT_EQ(hi, 10.0f);
    const GeometryPoint rect[4] = {{1, 1}, {3, 1}, {3, -2}, {1, -2}};
    Geometry_ProjectPolygon(rect, 4, {0, -1}, &lo, &hi);  // not normalised
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 2.0f);
}

TEST_F(StateBlock, LightsAreDefinedWithoutBeingEnabled) {
    Light_DefinePoint(8, 1, 2, 3, 50, 0xFFFFFF);  // ignored
    Light_DefinePoint(2, 1, 2, 3, 50, 0x0000FF);
    EXPECT_EQ(g_Lights.kind[2], 1);
    EXPECT_EQ(g_Lights.range[2], 50.0f);
    EXPECT_EQ(g_Lights.colour[2][0], 1.0f);
    EXPECT_EQ(g_Lights.colour[2][2], 0.0f);
    EXPECT_EQ(g_Lights.colour[2][3], 1.0f);
    EXPECT_FALSE(g_Lights.enabled[2]);
    EXPECT_EQ(g_StateManager.flags, kStateDirtyLights);
    Light_Enable(2, true);
    EXPECT_TRUE(g_Lights.enabled[2]);
    Light_DefineDirection(0, 0, 0, -1, 0x00FF00);
    EXPECT_EQ(g_Lights.kind[0], 0);
    EXPECT_EQ(g_Lights.colour[0][1], 1.0f);
    Light_SetAmbient(0x808080);
    EXPECT_FLOAT_EQ(g_Lights.ambient[0], 128.0f / 255.0f);
}

TEST_F(StateBlock, EachKindMarksItsGroupAndIgnoredKindsMarkNothing) {
    const struct {
        int32_t kind;
        int32_t flags;
    } cases[] = {{1, 0x4},  {4, 0x4},  {9, 0x4},      {25, 0x4},  {31, 0x4},  {32, 0x4},  {2, 0x8},
                 {8, 0x8},  {6, 0x2},  {12, 0x2},     {24, 0x2},  {36, 0x2},  {37, 0x2},  {5, 0x1000},
                 {10, 0x1000}, {15, 0x1000}, {13, 0x3000}, {17, 0x2000}, {18, 0x2000}, {21, 0x2000},
                 {0, 0},    {3, 0},    {11, 0},       {14, 0},    {33, 0},    {38, 0}};
    for (const auto& c : cases) {
        g_StateManager.flags = 0;
        StateValues before = g_StateManager.values;
        StateManager_SetState(c.kind, 7);
        EXPECT_EQ(g_StateManager.flags, c.flags) << c.kind;
        if (c.flags == 0) {
            EXPECT_EQ(0, std::memcmp(&before, &g_StateManager.values, sizeof before)) << c.kind;
        }
    }
}

TEST_F(StateBlock, ValuesAreStoredAsTheirFieldsTakeThem) {
    StateManager_SetState(31, 0x1FF);
    EXPECT_EQ(g_StateManager.values.depthStencil.stencilReadMask, 0xFF);
    StateManager_SetState(15, 0x00332211);
    EXPECT_EQ(g_StateManager.values.fogColour[0], 0x11);
    EXPECT_EQ(g_StateManager.values.fogColour[2], 0x33);
    StateManager_SetState(17, std::bit_cast<int32_t>(2.5f));
    EXPECT_EQ(g_StateManager.values.fogStart, 2.5f);
    StateManager_SetState(1, 5);
    EXPECT_EQ(g_StateManager.values.depthStencil.depthEnable, 1);
    EXPECT_TRUE(g_StateManager.mirrorDepthTest);
    StateManager_SetState(8, 1);
    EXPECT_EQ(g_StateManager.mirrorCull, 1);
}

TEST_F(StateBlock, SamplerStatesOfAStageWithoutTextureAreStoredUnmarked) {
    StateManager_SetSamplerState(3, 0, 0);
    EXPECT_EQ(g_StateManager.values.samplers[3].magFilter, 0);
    StateManager_SetSamplerState(3, 6, std::bit_cast<int32_t>(3.0f));
    EXPECT_EQ(g_StateManager.values.samplers[3].maxLod, 3.0f);
    EXPECT_EQ(g_StateManager.flags, 0);
    StateValues before = g_StateManager.values;
    StateManager_SetSamplerState(8, 0, 0);  // stage 8 and kind 9 are not the block's
    StateManager_SetSamplerState(0, 9, 0);
    EXPECT_EQ(0, std::memcmp(&before, &g_StateManager.values, sizeof before));
}

TEST_F(StateBlock, DefaultsSaveAndRestore) {
    EXPECT_EQ(g_StateManager.values.samplers[0].maxLod, FLT_MAX);
    StateManager_SetDefaults();
    EXPECT_EQ(g_StateManager.flags, 0x3FFE);
    EXPECT_EQ(g_StateManager.values.blend.src, 2);
    EXPECT_EQ(g_StateManager.values.blend.dst, 1);
    EXPECT_EQ(g_StateManager.values.blend.enable, 0);
    EXPECT_EQ(g_StateManager.values.depthStencil.depthEnable, 1);
    EXPECT_EQ(g_StateManager.values.rasterizer.cull, 0);
    EXPECT_TRUE(g_StateManager.mirrorDepthTest);
    StateManager_Save();
    StateManager_SetState(1, 0);
    StateManager_SetState(13, 1);
    EXPECT_FALSE(g_StateManager.mirrorDepthTest);
    g_StateManager.flags = 0;
    StateManager_Restore();
    EXPECT_EQ(g_StateManager.flags, 0x3FFE);
    EXPECT_TRUE(g_StateManager.mirrorDepthTest);
    EXPECT_FALSE(g_StateManager.mirrorFog);
    EXPECT_EQ(g_StateManager.values.fogEnable, 0);
}
