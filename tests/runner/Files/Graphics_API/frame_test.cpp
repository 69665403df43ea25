// The frame's views and clears: culling rectangles, the view area, the matrix table and its
// frustum planes, view rectangles from matrices, and clearing targets either way.
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Room/Room_Main.h"
#include "GfxDevice.h"
#include "Win32/Win32_SharedBlock.h"

using namespace host::gpu;

namespace {

void ExpectRect(const CullRect& r, float l, float t, float rt, float b) {
    EXPECT_NEAR(r.left, l, 1e-3f);
    EXPECT_NEAR(r.top, t, 1e-3f);
    EXPECT_NEAR(r.right, rt, 1e-3f);
    EXPECT_NEAR(r.bottom, b, 1e-3f);
}

class Frame : public GfxDevice {
protected:
    StateValues savedStates;
    void SetUp() override {
        GfxDevice::SetUp();
        savedStates = g_StateManager.values;
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
    }
    void TearDown() override {
        GR_Batch_Flush();
        GR_Batch_FreeRing();
        GR_SetView2D(0, 0, 1, 1, 0);
        GfxDevice::TearDown();
        g_StateManager.values = savedStates;
    }
};

} // namespace

TEST(FrameViews, CullRectanglesGrowByAMarginOrBoundTheRotatedView) {
    GR_SetCullRect(0, 0, 640, 360, 0);
    ExpectRect(g_CullRect, -0.999f, -0.999f, 640.999f, 360.999f);
    GR_SetCullRect(0, 0, 640, 360, 90);
    ExpectRect(g_CullRect, 140, -140, 500, 500);
}

TEST(FrameViews, MatrixInverseRefusesASingularMatrix) {
    float m[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3};
    float copy[16];
    std::memcpy(copy, m, sizeof m);
    EXPECT_FALSE(Matrix_Inverse(m));
    EXPECT_EQ(0, std::memcmp(m, copy, sizeof m));
    float s[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
    ASSERT_TRUE(Matrix_Inverse(s));
    const float want[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(s[i], want[i]) << i;
}

TEST(FrameViews, APerspectiveProjectionViewsTheWholeRoom) {
    float view[16], projection[16];
    Matrix_Identity(view);
    Matrix_BuildPerspectiveFov(projection, 1.0f, 1.5f, 1.0f, 1000.0f);
    CRoom* saved = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    GR_ApplyViewAndProjection(view, projection, nullptr, nullptr);
    EXPECT_EQ(std::vector<float>(g_ViewRect, g_ViewRect + 5), (std::vector<float>{0, 0, 1, 1, 0}));
    CRoom room;
    room.width = 800, room.height = 600;
    g_CurrentRoom = &room;
    GR_ApplyViewAndProjection(view, projection, nullptr, nullptr);
    EXPECT_EQ(std::vector<float>(g_ViewRect, g_ViewRect + 5), (std::vector<float>{0, 0, 800, 600, 0}));
    g_CurrentRoom = saved;
    // An orthographic view of an area gives that area back.
    GR_SetViewProjectionForArea(10, 20, 320, 240, 0);
    GR_ApplyViewAndProjection(GR_GetMatrixPointer(MATRIX_VIEW), GR_GetMatrixPointer(MATRIX_PROJECTION), nullptr, nullptr);
    const float area[4] = {10, 20, 320, 240};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(g_ViewRect[i], area[i], 1e-2f) << i;
}

TEST_F(Frame, FrustumPlanesFollowViewAndProjectionOnly) {
    GR_SetViewProjectionForArea(0, 0, 200, 100, 0);
    FrustumPlanes before = GR_GetFrustumPlanes();
    // A world change re-sends the transforms but leaves the planes alone.
    g_StateManager.flags = 0;
    float world[16];
    Matrix_Identity(world);
    world[12] = 50;
    GR_SetMatrix(MATRIX_WORLD, world);
    EXPECT_EQ(g_StateManager.flags & kStateDirtyTransform, kStateDirtyTransform);
    EXPECT_EQ(0, std::memcmp(&before, &GR_GetFrustumPlanes(), sizeof before));
    EXPECT_FLOAT_EQ(GR_GetMatrixPointer(MATRIX_WORLD_VIEW)[12], GR_GetMatrixPointer(MATRIX_VIEW)[12] + 50);
    // A view change does recompute them: the left plane moves with the view.
    GR_SetViewProjectionForArea(100, 0, 200, 100, 0);
    const FrustumPlanes& after = GR_GetFrustumPlanes();
    EXPECT_NE(before.plane[0][3], after.plane[0][3]);
    Matrix_Identity(world);
    GR_SetMatrix(MATRIX_WORLD, world);
}

TEST_F(Frame, TheViewAreaIsClampedToTheWindowAndNotRepeated) {
    SharedRunnerBlock block{};
    SharedRunnerBlock_SetDefaults(&block);
    block.clientWidth = 320, block.clientHeight = 200;
    SharedRunnerBlock* saved = g_SharedRunnerBlock;
    g_SharedRunnerBlock = &block;
    g_ViewAreaWidth = g_ViewAreaHeight = 0;
    GR_SetViewArea(640, 100);
    EXPECT_EQ(g_ViewAreaWidth, 320);
    EXPECT_EQ(g_ViewAreaHeight, 100);
    EXPECT_EQ(std::vector<int32_t>(g_ViewportRect, g_ViewportRect + 4), (std::vector<int32_t>{0, 0, 320, 100}));
    EXPECT_EQ(g_ViewRect[2], 320.0f);
    // The same size again: nothing, not even a flush of the queued batch.
    GR_Batch_Reserve(PrimType_TriangleList, nullptr, 16, 3);
    std::memset(g_Batch.vertexBlock, 0, 48);
    GR_SetViewArea(320, 100);
    EXPECT_EQ(g_Batch.vertexCount, 3);
    GR_Batch_Unreserve(3);
    g_SharedRunnerBlock = saved;
}

TEST_F(Frame, ClearsDirectlyOrByDrawingAndKeepTheStates) {
    D3DTexture* target = D3DTexture_Alloc(16, 16, 0, kCreateTarget, 6);
    GR_SetRenderTarget(0, target, nullptr);
    GR_ApplyViewport(0, 0, 16, 16);
    GR_ClearTarget(0xFF0000FFu, 1.0f, 0, 0);  // flags 0: nothing
    GR_ClearTarget(0xFF00FF00u, 1.0f, 0, 1);
    EXPECT_EQ(ReadPixel(target, 3, 3), 0xFF00FF00u);
    GR_ClearTarget(0xFF0000FFu, 1.0f, 0, 0);
    EXPECT_EQ(ReadPixel(target, 3, 3), 0xFF00FF00u);

    // A viewport larger than the target: the clear is drawn, and the states stay as set.
    GR_ApplyViewport(0, 0, 32, 32);
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 2);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
    g_RenderStateManager.Flush();
    StateValues before = g_StateManager.values;
    GR_ClearTarget(0xFFFF0000u, 1.0f, 0, 1);
    EXPECT_EQ(ReadPixel(target, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(0, std::memcmp(&before, &g_StateManager.values, sizeof before));
}
