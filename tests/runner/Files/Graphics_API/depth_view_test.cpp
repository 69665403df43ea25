// The 2-D depth range and the 2-D view's matrices.
#include <gtest/gtest.h>

#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

// Where the point lands after the view and projection set now (row vector times matrix).
void Project(float x, float y, float z, float out[4]) {
    const float* m = GR_GetMatrixPointer(MATRIX_WORLD_VIEW_PROJECTION);
    const float p[4] = {x, y, z, 1.0f};
    for (int j = 0; j < 4; ++j) {
        out[j] = 0.0f;
        for (int k = 0; k < 4; ++k) out[j] += p[k] * m[k * 4 + j];
    }
}

TEST(DepthRange, DepthsAreClampedToTheTwoDRange) {
    const float cases[][2] = {{20000, 16000}, {-20000, -16000}, {16000, 16000}, {-3.5f, -3.5f}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(Layer_ClampDepth(c[0]), c[1]) << c[0];
    SetCurrentDrawDepth(99999.0f);
    EXPECT_EQ(g_GR_Depth, 16000.0f);
    SetCurrentDrawDepth(-12.0f);
    EXPECT_EQ(g_GR_Depth, -12.0f);
}

TEST(View2D, TheUpVectorFollowsTheAngle) {
    // The view's second column holds the up vector.
    GR_SetView2D(0, 0, 640, 480, 0.0f);
    const float* view = GR_GetMatrixPointer(MATRIX_VIEW);
    EXPECT_FLOAT_EQ(view[1], 0.0f);
    EXPECT_FLOAT_EQ(view[5], 1.0f);
    EXPECT_FLOAT_EQ(view[9], 0.0f);
    GR_SetView2D(0, 0, 640, 480, 90.0f);
    view = GR_GetMatrixPointer(MATRIX_VIEW);
    EXPECT_FLOAT_EQ(view[1], -1.0f);
    EXPECT_NEAR(view[5], 0.0f, 1e-6f);
}

TEST(View2D, TheRectangleFillsClipSpaceFlippedAndCullingIsOff) {
    g_SpriteCullOff = 0;
    g_ProjectionOrthographic = false;
    GR_SetView2D(100, 50, 640, 480, 0.0f);
    EXPECT_EQ(g_SpriteCullOff, 1);
    EXPECT_TRUE(g_ProjectionOrthographic);
    EXPECT_EQ(g_ProjectionNear, 1.0f);
    EXPECT_EQ(g_ProjectionFar, 32000.0f);
    float p[4];
    Project(100, 50, 0, p);  // top-left corner
    EXPECT_NEAR(p[0] / p[3], -1.0f, 1e-5f);
    EXPECT_NEAR(p[1] / p[3], 1.0f, 1e-5f) << "y grows downwards on screen";
    Project(740, 530, 0, p);
    EXPECT_NEAR(p[0] / p[3], 1.0f, 1e-5f);
    EXPECT_NEAR(p[1] / p[3], -1.0f, 1e-5f);
    // Depth 0 lies 16000 in front of the eye: inside [0, 1].
    EXPECT_GT(p[2] / p[3], 0.0f);
    EXPECT_LT(p[2] / p[3], 1.0f);

    g_VerticalFlipSign = -1;
    GR_SetView2D(100, 50, 640, 480, 0.0f);
    Project(100, 50, 0, p);
    EXPECT_NEAR(p[1] / p[3], -1.0f, 1e-5f) << "drawing upside down into a target";
    g_VerticalFlipSign = 1;
}

TEST(View2D, AnEmptyOrthographicVolumeIsTheIdentity) {
    float m[16];
    Matrix_BuildOrtho(m, 0.0f, 10.0f, 1.0f, 100.0f);
    float identity[16];
    Matrix_Identity(identity);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], identity[i]);
    Matrix_BuildOrtho(m, 10.0f, 10.0f, 5.0f, 5.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], identity[i]);
}

} // namespace
