// The buffer's surface copies over a surface record whose pixels (3 x 2 of 4 bytes) are kept
// here in place of the drawing side's read-back: rows follow one another at the position, a buffer that cannot
// grow stops at the first row that does not fit, and a write clears the not-yet-defined flag.
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "runner/Files/Buffer/BufferFixture.h"

namespace {

// A surface made without a device: a record and its texture slots, no GPU objects.
int32_t kSurface = -1;
constexpr int32_t kNoSurface = 1 << 20;
constexpr int32_t kRowBytes = 3 * 4;
constexpr int32_t kRows = 2;

struct FakeTexture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kRowBytes * kRows);
    bool loaded = true;
    bool undefined = true; // the texture flag 0x800
    bool refuses = false;
};
FakeTexture g_Colour, g_Depth;

FakeTexture* Texture(int32_t id, bool depth) {
    if (id != kSurface) return nullptr;
    FakeTexture* t = depth ? &g_Depth : &g_Colour;
    return t->loaded ? t : nullptr;
}

} // namespace

bool BufferSurface_GetLayout(int32_t id, bool depth, int32_t* rowBytes, int32_t* rows) {
    if (!Texture(id, depth)) return false;
    *rowBytes = kRowBytes;
    *rows = kRows;
    return true;
}

uint8_t* BufferSurface_ReadPixels(int32_t id, bool depth) {
    FakeTexture* t = Texture(id, depth);
    if (!t) return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(t->pixels.size(), __FILE__, __LINE__, false));
    std::memcpy(block, t->pixels.data(), t->pixels.size());
    return block;
}

bool BufferSurface_WritePixels(int32_t id, bool depth, const uint8_t* bytes) {
    FakeTexture* t = Texture(id, depth);
    if (!t || t->refuses) return false;
    std::memcpy(t->pixels.data(), bytes, t->pixels.size());
    t->undefined = false;
    return true;
}

namespace {

using namespace buffertest;

class SurfaceTest : public BufferTest {
  protected:
    void SetUp() override {
        BufferTest::SetUp();
        kSurface = Surface_Create(3, 2, -1, 6);
        g_Colour = FakeTexture{};
        g_Depth = FakeTexture{};
        for (size_t i = 0; i < g_Colour.pixels.size(); ++i)
            g_Colour.pixels[i] = uint8_t(i + 1);
    }
    void TearDown() override {
        Surface_FreeAllTargets();
    }
};

TEST_F(SurfaceTest, GetThenSetRoundTrips) {
    Buffer_Standard grow(0, eBuffer_Grow, 1);
    grow.Seek(0, 4);
    grow.GetSurface(kSurface);
    ASSERT_EQ(grow.m_UsedSize, 4 + kRowBytes * kRows);
    EXPECT_EQ(grow.m_pData[4], 1);
    EXPECT_EQ(grow.m_pData[4 + kRowBytes], kRowBytes + 1) << "the second row follows the first";

    for (int32_t i = 0; i < kRowBytes * kRows; ++i)
        grow.m_pData[4 + i] ^= 0xFF;
    grow.SetSurface(kSurface, 4);
    EXPECT_EQ(g_Colour.pixels[0], 0xFE);
    EXPECT_FALSE(g_Colour.undefined) << "the next bind as a target keeps the pixels";

    // Too few bytes after the offset, a negative offset, or no surface: nothing happens.
    g_Colour.undefined = true;
    grow.SetSurface(kSurface, grow.m_Size - kRowBytes * kRows + 1);
    grow.SetSurface(kSurface, -1);
    grow.SetSurface(kNoSurface, 0);
    EXPECT_TRUE(g_Colour.undefined);
}

TEST_F(SurfaceTest, FixedBuffersStopAtTheFirstRowThatDoesNotFit) {
    Buffer_Standard fixed(kRowBytes + 4, eBuffer_Fixed, 1);
    fixed.Seek(0, 2);
    fixed.GetSurface(kSurface);
    EXPECT_EQ(fixed.m_Position, 2 + kRowBytes);
    EXPECT_EQ(fixed.m_pData[2 + kRowBytes], 0);
}

TEST_F(SurfaceTest, DepthReportsWhetherItWorked) {
    Buffer_Standard b(64, eBuffer_Fixed, 1);
    EXPECT_TRUE(b.GetSurfaceDepth(kSurface));
    EXPECT_TRUE(b.SetSurfaceDepth(kSurface, 0));
    EXPECT_FALSE(g_Depth.undefined);
    g_Depth.refuses = true; // a multisampled texture, or a device below the feature level
    EXPECT_FALSE(b.SetSurfaceDepth(kSurface, 0));
    g_Depth.loaded = false;
    EXPECT_FALSE(b.GetSurfaceDepth(kSurface));
    EXPECT_FALSE(b.GetSurfaceDepth(kNoSurface));
}

} // namespace
