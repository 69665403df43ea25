// The primitive batcher on the CPU device: which requests share a draw, fans, growth of the
// vertex block, ring buffer sizes and reuse, and the draw call's choice of layout and shaders.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Shader/Shader_Main.h"
#include "GfxDevice.h"
#include "VertexFormatBuilder.h"
#include "host/gpu/GpuTestUtil.h"
#include "Platform/MainThread.h"
#include "tests/common/TestFiles.h"

using namespace host::gpu;
using testsupport::Captured;

namespace {

using gputest::ColourVertex;
using gputest::SpriteVertex;

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

class Batcher : public GfxDevice {
protected:
    D3DTexture* target = nullptr;
    StateValues savedStates;

    void SetUp() override {
        GfxDevice::SetUp();
        savedStates = g_StateManager.values;
        MarkMainThread();
        VertexFormat_FreeAll();
        g_CurrentShader = nullptr;
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
        g_StateManager.flags = kStateDirtyTransform | kStateDirtyStates | kStateDirtyLights;
        target = D3DTexture_Alloc(16, 16, 0, kCreateTarget, 6);
        GR_SetRenderTarget(0, target, nullptr);
        const float black[4] = {0, 0, 0, 1};
        m_device->immediateContext()->clearTarget(target->views->targetView, black);
        GR_ApplyViewport(0, 0, 16, 16);
        GR_SetView2D(0, 0, 16, 16, 0);
        GR_Batch_Flush();  // the defaults reach the pipeline-state cache
        Reset();
    }
    void TearDown() override {
        GR_Batch_Flush();
        GR_Batch_FreeRing();
        MemoryManager_Free(g_Batch.vertexBlock);
        g_Batch = {};
        VertexFormat_FreeAll();
        GR_SetView2D(0, 0, 1, 1, 0);
        GfxDevice::TearDown();
        g_StateManager.values = savedStates;
    }
    static void Reset() {
        g_Batch.drawCount = g_Batch.reserveCount = g_Batch.totalVertices = 0;
        g_Batch.primType = -1;
        g_Batch.vertexCount = 0;
        g_Batch.noAppend = true;
        g_Batch.texture = nullptr;
    }
    static void Quad(float x0, float y0, float x1, float y1, uint32_t colour, D3DTexture* texture = nullptr) {
        auto* v = static_cast<SpriteVertex*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 24, 6));
        const SpriteVertex a{0, 0, colour, x0, y0, 0}, b{1, 0, colour, x1, y0, 0}, c{1, 1, colour, x1, y1, 0},
            d{0, 1, colour, x0, y1, 0};
        v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
    }
    uint32_t Pixel(int32_t x, int32_t y) {
        GR_Batch_Flush();
        return ReadPixel(target, x, y);
    }
};

} // namespace

TEST_F(Batcher, SameStatesShareOneDrawAndAStateChangeSplitsIt) {
    // A cold block of 256 bytes holds one quad: the second flushes it, and the block grows
    // to hold both next time.
    ASSERT_EQ(g_Batch.capacityBytes, 0);
    Quad(0, 0, 8, 8, kRed, g_BlankStageTexture);
    Quad(8, 8, 16, 16, kGreen, g_BlankStageTexture);
    GR_Batch_Flush();
    EXPECT_EQ(g_Batch.drawCount, 2);
    EXPECT_EQ(g_Batch.capacityBytes, 512);

    Reset();
    Quad(0, 0, 8, 8, kRed, g_BlankStageTexture);
    Quad(8, 8, 16, 16, kGreen, g_BlankStageTexture);
    GR_Batch_Flush();
    EXPECT_EQ(g_Batch.drawCount, 1);
    EXPECT_EQ(g_Batch.totalVertices, 12);
    EXPECT_EQ(g_Batch.reserveCount, 2);
    EXPECT_EQ(Pixel(2, 2), kRed);
    EXPECT_EQ(Pixel(12, 12), kGreen);

    Reset();
    Quad(0, 0, 8, 8, kGreen, g_BlankStageTexture);
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 1);
    Quad(8, 0, 16, 8, kGreen, g_BlankStageTexture);
    GR_Batch_Flush();
    EXPECT_EQ(g_Batch.drawCount, 2);
    EXPECT_EQ(g_Batch.totalVertices, 12);
}

TEST_F(Batcher, StripsNeverMergeAndFansBecomeLists) {
    for (int i = 0; i < 2; ++i) {
        auto* v = static_cast<ColourVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, nullptr, 16, 4));
        float x = 8.0f * float(i);
        v[0] = {x, 0, 0, kRed}, v[1] = {x + 8, 0, 0, kRed}, v[2] = {x, 8, 0, kRed}, v[3] = {x + 8, 8, 0, kRed};
    }
    GR_Batch_Flush();
    EXPECT_EQ(g_Batch.drawCount, 2);
    EXPECT_EQ(g_Batch.totalVertices, 8);
    EXPECT_EQ(Pixel(3, 3), kRed);
    EXPECT_EQ(Pixel(12, 3), kRed);

    // A pentagon-ish fan covering the lower half: (0,1,2), (0,2,3), (0,3,4).
    Reset();
    auto* v = static_cast<ColourVertex*>(GR_Batch_Reserve(PrimType_TriangleFan, nullptr, 16, 5));
    v[0] = {0, 8, 0, kGreen}, v[1] = {16, 8, 0, kGreen}, v[2] = {16, 16, 0, kGreen}, v[3] = {8, 16, 0, kGreen},
    v[4] = {0, 16, 0, kGreen};
    GR_Batch_Flush();
    EXPECT_EQ(g_Batch.drawCount, 1);
    EXPECT_EQ(g_Batch.totalVertices, 9);
    for (auto [x, y] : {std::pair{14, 10}, {10, 14}, {2, 14}}) EXPECT_EQ(Pixel(x, y), kGreen) << x << "," << y;
}

TEST_F(Batcher, TheBlockGrowsAndRingBuffersAreSizedAndReused) {
    auto* big = static_cast<uint8_t*>(GR_Batch_Reserve(PrimType_TriangleList, nullptr, 16, 20000));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0, 20000 * 16);  // every byte is writable
    EXPECT_GE(g_Batch.capacityBytes, 20000 * 16);
    GR_Batch_Flush();
    ASSERT_EQ(g_BufferRing.count, 1);
    EXPECT_EQ(g_BufferRing.head->capacity, 0x90000 - 0x90000 % 16);  // 320,000 bytes fit the least size

    // 600,000 bytes of 24-byte vertices: a buffer of exactly that, appended.
    GR_Batch_Reserve(PrimType_TriangleList, nullptr, 24, 25000);
    std::memset(g_Batch.vertexBlock, 0, 600000);
    GR_Batch_Flush();
    ASSERT_EQ(g_BufferRing.count, 2);
    EXPECT_EQ(g_BufferRing.current->capacity, 600000);
    EXPECT_EQ(g_BufferRing.current, g_BufferRing.head->next);

    // Full buffers mapped this frame are not reused; after the frame they are.
    GR_Batch_Reserve(PrimType_TriangleList, nullptr, 24, 25000);
    std::memset(g_Batch.vertexBlock, 0, 600000);
    GR_Batch_Flush();
    EXPECT_EQ(g_BufferRing.count, 3);
    GR_Batch_EndFrame();
    GR_Batch_Reserve(PrimType_TriangleList, nullptr, 24, 25000);
    std::memset(g_Batch.vertexBlock, 0, 600000);
    GR_Batch_Flush();
    EXPECT_EQ(g_BufferRing.count, 3);
    EXPECT_EQ(g_BufferRing.current, g_BufferRing.head->next);
    EXPECT_EQ(g_BufferRing.current->used, 600000);
}

TEST_F(Batcher, VertexFormatHandlesChooseTheirShadersOrDrawNothing) {
    int32_t textured = BuildVertexFormat({"vertex_format_add_position_3d", "vertex_format_add_colour",
                                   "vertex_format_add_textcoord"});
    ASSERT_EQ(VertexFormat_Get(textured)->usageMask, 22);
    ASSERT_EQ(VertexFormat_Get(textured)->stride, 24);
    auto* v = static_cast<float*>(GR_Batch_Reserve(PrimType_TriangleList, g_BlankStageTexture, textured, 3));
    const float tri[3][6] = {{0, 0, 0, 0, 0, 0}, {16, 0, 0, 0, 0, 0}, {0, 16, 0, 0, 0, 0}};
    std::memcpy(v, tri, sizeof tri);
    for (int i = 0; i < 3; ++i) std::memcpy(&v[i * 6 + 3], &kGreen, 4);
    EXPECT_EQ(Captured([&] { GR_Batch_Flush(); }), "");
    EXPECT_EQ(g_Batch.drawCount, 1);
    EXPECT_EQ(Pixel(2, 2), kGreen);

    // Position only: no built-in shader takes it, so nothing is drawn.
    int32_t positions = BuildVertexFormat({"vertex_format_add_position_3d"});
    GR_Batch_Reserve(PrimType_TriangleList, nullptr, positions, 3);
    std::memset(g_Batch.vertexBlock, 0, 36);
    EXPECT_EQ(Captured([&] { GR_Batch_Flush(); }), "Draw failed due to invalid input layout\n");

    // A deleted handle is reported with its value and counts as stride 1.
    int32_t gone = positions + 5;
    std::string text = Captured([&] { GR_Batch_Reserve(PrimType_TriangleList, nullptr, gone, 4); });
    char want[64];
    std::snprintf(want, sizeof want, "Invalid vertex format: 0x%x\n", unsigned(gone));
    EXPECT_EQ(text, want);
    EXPECT_EQ(g_Batch.stride, 1);
    GR_Batch_Unreserve(4);
    EXPECT_EQ(g_Batch.vertexCount, 0);
}
