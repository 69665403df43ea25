// The buffer's surface copies over real surfaces on the CPU device: rows follow one another at
// the position, a buffer that cannot grow stops at the first row that does not fit, a write
// clears the texture's not-yet-defined flag (0x800) so that the next bind keeps the pixels, and
// depth goes as one float per pixel.
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "runner/Files/Buffer/BufferFixture.h"
#include "runner/Files/Graphics_API/GfxDevice.h"

namespace {

using namespace buffertest;

constexpr int32_t kRowBytes = 3 * 4;
constexpr int32_t kRows = 2;
constexpr int32_t kNoSurface = 1 << 20;

class SurfaceTest : public GfxDevice {
  protected:
    int32_t surface = -1;
    void SetUp() override {
        GfxDevice::SetUp();
        g_SurfaceDepthEnabled = true;
        surface = Surface_Create(3, 2, -1, eSurfaceFormat_RGBA8);
        ASSERT_GE(surface, 0);
    }
    void TearDown() override {
        Surface_ResetStack();
        Surface_FreeAllTargets();
        g_NextSurfaceId = 0;
        GR_Texture_ResetTable();
        GfxDevice::TearDown();
    }
    D3DTexture* Texture(bool depth) const {
        const Surface* s = Surface_GetRecord(surface);
        return GR_Texture_GetHandle(depth ? s->depthTexture : s->colourTexture);
    }
    std::vector<uint8_t> Pixels() const {
        uint8_t* px = D3DTexture_ReadPixels(Texture(false), 0, 0, 3, 2);
        std::vector<uint8_t> out(px, px + kRowBytes * kRows);
        MemoryManager_Free(px);
        return out;
    }
    // Counts 1, 2, 3, ... over the colour texture's bytes.
    void Number() {
        Buffer_Standard b(kRowBytes * kRows, eBuffer_Fixed, 1);
        for (int32_t i = 0; i < kRowBytes * kRows; ++i) b.m_pData[i] = uint8_t(i + 1);
        b.SetSurface(surface, 0);
    }
};

TEST_F(SurfaceTest, GetThenSetRoundTrips) {
    Number();
    Buffer_Standard grow(0, eBuffer_Grow, 1);
    grow.Seek(0, 4);
    grow.GetSurface(surface);
    ASSERT_EQ(grow.m_UsedSize, 4 + kRowBytes * kRows);
    EXPECT_EQ(grow.m_pData[4], 1);
    EXPECT_EQ(grow.m_pData[4 + kRowBytes], kRowBytes + 1) << "the second row follows the first";

    for (int32_t i = 0; i < kRowBytes * kRows; ++i) grow.m_pData[4 + i] ^= 0xFF;
    grow.SetSurface(surface, 4);
    EXPECT_EQ(Pixels()[0], 0xFE);
    EXPECT_EQ(Pixels()[kRowBytes * kRows - 1], uint8_t(~(kRowBytes * kRows)));

    // Too few bytes after the offset, a negative offset, or no surface: nothing happens.
    Texture(false)->flags |= kTexClearOnFirstBind;
    grow.SetSurface(surface, grow.m_Size - kRowBytes * kRows + 1);
    grow.SetSurface(surface, -1);
    grow.SetSurface(kNoSurface, 0);
    EXPECT_TRUE(Texture(false)->flags & kTexClearOnFirstBind);
}

TEST_F(SurfaceTest, WrittenPixelsSurviveTheNextBind) {
    // A new surface's texture is not yet defined: its first bind would clear it.
    EXPECT_TRUE(Texture(false)->flags & kTexClearOnFirstBind);
    Number();
    EXPECT_FALSE(Texture(false)->flags & kTexClearOnFirstBind);
    ASSERT_TRUE(Surface_SetTarget(0, surface, -1));
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Pixels()[5], 6) << "the bind kept the written pixels";
}

TEST_F(SurfaceTest, FixedBuffersStopAtTheFirstRowThatDoesNotFit) {
    Number();
    Buffer_Standard fixed(kRowBytes + 4, eBuffer_Fixed, 1);
    fixed.Seek(0, 2);
    fixed.GetSurface(surface);
    EXPECT_EQ(fixed.m_Position, 2 + kRowBytes);
    EXPECT_EQ(fixed.m_pData[2], 1);
    EXPECT_EQ(fixed.m_pData[2 + kRowBytes], 0);
}

TEST_F(SurfaceTest, DepthGoesAsFloats) {
    Buffer_Standard b(64, eBuffer_Fixed, 1);
    const float values[6] = {0, 0.25f, 0.5f, 0.75f, 1, 0.125f};
    std::memcpy(b.m_pData + 1, values, sizeof values);  // unaligned on purpose
    EXPECT_TRUE(b.SetSurfaceDepth(surface, 1));
    EXPECT_FALSE(Texture(true)->flags & kTexClearOnFirstBind);
    Buffer_Standard out(64, eBuffer_Fixed, 1);
    EXPECT_TRUE(out.GetSurfaceDepth(surface));
    float read[6];
    std::memcpy(read, out.m_pData, sizeof read);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(read[i], values[i], 1e-6) << i;
    EXPECT_FALSE(out.GetSurfaceDepth(kNoSurface));
    // Without a depth target there is nothing to read.
    g_SurfaceDepthEnabled = false;
    int32_t flat = Surface_Create(3, 2, -1, eSurfaceFormat_RGBA8);
    EXPECT_FALSE(out.GetSurfaceDepth(flat));
    EXPECT_FALSE(out.SetSurfaceDepth(flat, 0));
}

} // namespace
