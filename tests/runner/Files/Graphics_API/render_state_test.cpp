// The render-state manager: the dirty rule, the hand-over, the GPU state stack and the
// texture recorded per stage.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"

namespace {

class RenderStates : public ::testing::Test {
protected:
    void SetUp() override {
        m.ApplyAll();
        block = g_StateManager;
        g_StateManager.flags = 0;
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        g_StateManager = block;
    }
    std::string Console() { return testing::internal::GetCapturedStdout(); }
    RenderStateManager m;
    StateManager block;
};

D3DTexture* Fake(uintptr_t n) { return reinterpret_cast<D3DTexture*>(n * 64); }

} // namespace

TEST_F(RenderStates, StartsWithTheDefaultsAllPending) {
    RenderStateManager fresh;
    EXPECT_EQ(fresh.GetRenderState(RS_SRCBLEND), 5u);
    EXPECT_EQ(fresh.GetRenderState(RS_STENCILMASK), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.GetRenderState(RS_FOGEND), 0x3F800000u);
    EXPECT_EQ(fresh.GetSamplerState(7, SS_MAXMIP), 0x41800000u);
    EXPECT_EQ(fresh.GetSamplerState(7, SS_MIPENABLE), 2u);
    EXPECT_EQ(fresh.dirty, (uint64_t(1) << 38) - 1);
    EXPECT_EQ(fresh.anyDirty, fresh.dirty | 1);
}

TEST_F(RenderStates, DirtyRule) {
    EXPECT_EQ(m.anyDirty, 0u);
    m.SetRenderState(RS_ZENABLE, 0);  // the current value: nothing
    EXPECT_EQ(m.anyDirty, 0u);
    m.SetRenderState(RS_ZENABLE, 1);
    EXPECT_EQ(m.dirty, uint64_t(1) << RS_ZENABLE);
    EXPECT_EQ(m.anyDirty, m.dirty);
    m.SetRenderState(RS_ZENABLE, 0);  // back to the applied value before a flush
    EXPECT_EQ(m.anyDirty, 0u);
    m.SetSamplerState(2, SS_ADDRESSU, 0);
    EXPECT_EQ(m.samplerDirty[0], uint64_t(1) << 22);
    EXPECT_EQ(m.anyDirty, 1u);
    m.SetSamplerState(7, SS_MIPENABLE, 0);
    EXPECT_EQ(m.samplerDirty[1], uint64_t(1) << (79 - 64));
    m.Flush();
    EXPECT_EQ(m.anyDirty, 0u);
    EXPECT_EQ(m.GetAppliedSamplerState(2, SS_ADDRESSU), 0u);
    EXPECT_EQ(g_StateManager.values.samplers[2].addressU, 0);
}

TEST_F(RenderStates, OutOfRangeIndicesReadZeroAndChangeNothing) {
    EXPECT_EQ(m.GetRenderState(38), 0u);
    EXPECT_EQ(m.GetRenderState(-1), 0u);
    EXPECT_EQ(m.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(m.GetSamplerState(0, 10), 0u);
    EXPECT_EQ(m.GetAppliedSamplerState(0, 10), 0u);
    m.SetSamplerState(0, 10, 5);
    m.SetSamplerState(8, 0, 5);
    m.SetRenderState(38, 5);
    EXPECT_EQ(m.anyDirty, 0u);
}

TEST_F(RenderStates, FlushHandsOverOnlyChangedStatesInTheDeviceNumbering) {
    m.SetRenderState(RS_BLENDOP, 2);
    m.SetRenderState(RS_STENCILREF, 9);
    m.Flush();
    EXPECT_EQ(g_StateManager.flags, kStateDirtyBlend | kStateDirtyDepthStencil);
    EXPECT_EQ(g_StateManager.values.blend.op, 2);
    EXPECT_EQ(g_StateManager.values.depthStencil.stencilRef, 9);
    g_StateManager.flags = 0;
    m.Flush();
    EXPECT_EQ(g_StateManager.flags, 0);
}

TEST_F(RenderStates, BlendModesSetBothFactorPairs) {
    const struct {
        int32_t mode;
        uint32_t src, dst;
    } cases[] = {{1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {0, 5, 6}, {7, 5, 6}};
    for (const auto& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SRCBLENDALPHA), c.src) << c.mode;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), c.dst) << c.mode;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLENDALPHA), c.dst) << c.mode;
    }
    g_RenderStateManager.ApplyAll();
    GR_SetBlendMode(1);
    GR_SetBlendMode(0);
    EXPECT_EQ(g_RenderStateManager.dirty, 0u);
}

TEST_F(RenderStates, InterpolationAndLighting) {
    GR_SetInterpolation(false);
    EXPECT_FALSE(GR_GetInterpolation());
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(7, SS_MINFILTER), 0u);
    GR_SetInterpolation(true);
    EXPECT_TRUE(GR_GetInterpolation());
    GR_SetLighting(true);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_LIGHTING), 1u);
    GR_SetLighting(false);
}

TEST_F(RenderStates, StackHoldsThirtyOneLevels) {
    for (uint32_t i = 1; i <= 31; ++i) {
        m.SetRenderState(RS_STENCILREF, i);
        m.SaveStates();
    }
    EXPECT_EQ(m.Depth(), 31);
    EXPECT_EQ(Console(), "");
    testing::internal::CaptureStdout();
    m.SetRenderState(RS_STENCILREF, 32);
    m.SaveStates();
    EXPECT_EQ(Console(), "GPU state stack has run out of space\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.Depth(), 31);
    m.SetRenderState(RS_STENCILREF, 99);
    m.RestoreStates(false);
    EXPECT_EQ(m.GetRenderState(RS_STENCILREF), 31u);
    EXPECT_EQ(m.PeekPrevState(RS_STENCILREF), 30u);
    EXPECT_EQ(m.PeekPrevState(38), 0u);
}

TEST_F(RenderStates, PopOnAnEmptyStackRestoresEntryZero) {
    m.SetRenderState(RS_FOGCOLOR, 0x123);
    m.SaveStates();
    m.RestoreStates(false);
    m.SetRenderState(RS_FOGCOLOR, 0x456);
    EXPECT_EQ(Console(), "");
    testing::internal::CaptureStdout();
    m.RestoreStates(false);
    EXPECT_EQ(Console(), "Attempting to drop below bottom of GPU state stack\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.Depth(), 0);
    EXPECT_EQ(m.GetRenderState(RS_FOGCOLOR), 0x123u);
    EXPECT_EQ(m.PeekPrevState(RS_FOGCOLOR), 0u);
    EXPECT_EQ(Console(), "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    testing::internal::CaptureStdout();
}

TEST_F(RenderStates, RestoreMarksOnlyDifferingValues) {
    m.SaveStates();
    m.SetRenderState(RS_CULLMODE, 2);
    m.Flush();
    m.RestoreStates(false);
    EXPECT_EQ(m.dirty, uint64_t(1) << RS_CULLMODE);
}

TEST_F(RenderStates, SetDefaultsKeepsTheDepth) {
    m.SaveStates();
    m.SaveStates();
    m.SetDefaults();
    EXPECT_EQ(m.Depth(), 2);
}

TEST_F(RenderStates, ForgottenTexturesLeaveStagesAndPushedEntries) {
    m.RecordTexture(0, Fake(1));
    m.RecordTexture(3, Fake(1));
    m.RecordTexture(4, Fake(2));
    m.RecordTexture(8, Fake(1));  // ignored
    m.SaveStates();
    m.SaveStates();
    m.ForgetTexture(nullptr);
    m.ForgetTexture(Fake(1));
    EXPECT_EQ(m.GetRecordedTexture(0), nullptr);
    EXPECT_EQ(m.GetRecordedTexture(3), nullptr);
    EXPECT_EQ(m.GetRecordedTexture(4), Fake(2));
    for (int level = 0; level < 2; ++level) {
        EXPECT_EQ(m.stack[level].textures[0], nullptr);
        EXPECT_EQ(m.stack[level].textures[4], Fake(2));
    }
}

TEST_F(RenderStates, WriteStatesGivesStatesOneToThirtySeven) {
    IBuffer buffer(16, eBuffer_Grow, 1);
    m.SetRenderState(RS_BLENDOPALPHA, 4);
    EXPECT_EQ(m.WriteStates(&buffer), 37);
    ASSERT_GE(buffer.m_UsedSize, 37 * 4);
    uint32_t words[37];
    std::memcpy(words, buffer.m_pData, sizeof words);
    EXPECT_EQ(words[0], m.GetRenderState(1));
    EXPECT_EQ(words[RS_SRCBLEND - 1], 5u);
    EXPECT_EQ(words[36], 4u);
}
