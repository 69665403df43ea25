// TBitmap blocks, the bitmap loader and CBitmap32's conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

class Bitmaps : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager_Startup(); }
};

// A format-7 bitmap of the given 0xAARRGGBB words.
std::unique_ptr<TBitmap> Bitmap32(int32_t w, int32_t h, const std::vector<uint32_t>& words) {
    BitmapLoader loader(words.data(), w, h);
    return std::unique_ptr<TBitmap>(loader.GetFrame(0));
}

uint32_t At(const CBitmap32& b, int x, int y) { return b.GetBits()[y * b.GetWidth() + x]; }

} // namespace

TEST_F(Bitmaps, StridesFollowTheFormat) {
    const int32_t strides[][2] = {{1, 2}, {2, 8}, {3, 16}, {4, 32}, {5, 32}, {6, 48}, {7, 64}, {0, 64}, {99, 64}};
    TBitmap b;
    EXPECT_EQ(b.GetFormat(), 7);
    EXPECT_EQ(b.Changes(), -1);
    b.SetWidth(16);
    for (const auto& s : strides) {
        b.SetFormat(s[0]);
        EXPECT_EQ(b.Stride(), s[1]) << s[0];
    }
    EXPECT_EQ(b.Changes(), 9);
}

TEST_F(Bitmaps, LockMakesABlockWithItsHeader) {
    TBitmap b;
    b.SetFormat(eBitmap_24Bit);
    b.SetWidth(3);
    b.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* start = b.Lock(1, &row, &stride);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(stride, 9);
    EXPECT_EQ(row, start + 9);
    EXPECT_EQ(b.BlockSize(), 52u + 18);
    uint32_t words[3];
    std::memcpy(words, b.Block(), 12);
    EXPECT_EQ(words[0], 70u);
    EXPECT_EQ(words[2], 52u);
    uint16_t bits;
    std::memcpy(&bits, b.Block() + 26, 2);
    EXPECT_EQ(bits, 24);
    b.Lock(2, &row, &stride);
    EXPECT_EQ(row, nullptr);
    // Growing the size after the block exists does not lend rows past it.
    b.SetHeight(5);
    b.Lock(3, &row, &stride);
    EXPECT_EQ(row, nullptr);
}

TEST_F(Bitmaps, AttachChecksTheHeaderAgainstTheBlock) {
    uint8_t* block = static_cast<uint8_t*>(MemoryManager_Alloc(52 + 16, __FILE__, __LINE__, true));
    TBitmap_WriteHeader(block, 68, 2, 2, 32);
    TBitmap b;
    EXPECT_TRUE(b.Attach(block, 68));
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.Stride(), 8);
    const struct {
        int32_t width, height;
        uint32_t offset, size;
    } bad[] = {{3, 2, 52, 68}, {2, 2, 56, 68}, {-2, 2, 52, 68}, {2, 0, 52, 68}, {2, 2, 40, 68},
               {2, 2, 52, 40}, {0x10000, 0x10000, 52, 68}};
    for (const auto& c : bad) {
        uint8_t* other = static_cast<uint8_t*>(MemoryManager_Alloc(68, __FILE__, __LINE__, true));
        TBitmap_WriteHeader(other, 68, c.width, c.height, 32);
        std::memcpy(other + 8, &c.offset, 4);
        TBitmap t;
        EXPECT_FALSE(t.Attach(other, c.size)) << c.width << "x" << c.height << " at " << c.offset;
        EXPECT_EQ(t.Block(), nullptr);
        MemoryManager_Free(other);
    }
}

TEST_F(Bitmaps, LoaderFramesAndAssign) {
    std::vector<uint32_t> words = {0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC};
    BitmapLoader loader(words.data(), 2, 2);
    EXPECT_FALSE(loader.IsAnimated());
    EXPECT_EQ(loader.GetFrameCount(), 1);
    EXPECT_EQ(loader.GetFrame(1), nullptr);
    std::unique_ptr<TBitmap> frame(loader.GetFrame(0));
    ASSERT_TRUE(frame);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    frame->Lock(1, &row, &stride);
    EXPECT_EQ(0, std::memcmp(row, &words[2], 8));
    TBitmap copy;
    copy.Assign(frame.get());
    EXPECT_EQ(copy.GetFormat(), 7);
    copy.Lock(0, &row, &stride);
    EXPECT_EQ(0, std::memcmp(row, &words[0], 8));
}

TEST_F(Bitmaps, ColourConstructorAndConversions) {
    CBitmap32 one(0, -5, 0x0000FF);
    EXPECT_TRUE(one.IsValid());
    EXPECT_EQ(one.GetWidth(), 1);
    EXPECT_EQ(At(one, 0, 0), 0xFFFF0000u);

    auto b = Bitmap32(2, 1, {0x10203040, 0x00506070});
    CBitmap32 rgb;
    rgb.CreateFromTBitmapOptions(b.get(), false, false, false);
    EXPECT_EQ(At(rgb, 0, 0), 0xFF203040u);
    EXPECT_EQ(At(rgb, 1, 0), 0xFF506070u);
    CBitmap32 alpha;
    alpha.CreateFromTBitmapOptions(b.get(), false, false, true);
    EXPECT_EQ(At(alpha, 1, 0), 0x00506070u);

    TBitmap eight;
    eight.SetFormat(eBitmap_8Bit);
    eight.SetWidth(4);
    eight.SetHeight(1);
    CBitmap32 none;
    none.CreateFromTBitmapWithAlpha(&eight, false, false);
    EXPECT_FALSE(none.IsValid());
    none.CreateFromTBitmap(&eight, false, false);
    EXPECT_FALSE(none.IsValid());

    std::unique_ptr<TBitmap> back(alpha.ToTBitmap());
    uint8_t* row = nullptr;
    int32_t stride = 0;
    back->Lock(0, &row, &stride);
    uint32_t words[2];
    std::memcpy(words, row, 8);
    EXPECT_EQ(words[1], 0x00506070u);
}

TEST_F(Bitmaps, RemoveBackgroundBleedsColoursIntoTheHoles) {
    const uint32_t W = 0xFFFFFFFF, R = 0xFFFF0000, G = 0xFF00FF00;
    auto b = Bitmap32(3, 2, {W, R, W, W, G, W});
    CBitmap32 c;
    c.CreateFromTBitmap(b.get(), true, false);
    // Row 0: (0,0) takes its right neighbour red; (2,0) its left, red.
    EXPECT_EQ(At(c, 0, 0), 0x00FF0000u);
    EXPECT_EQ(At(c, 1, 0), R);
    EXPECT_EQ(At(c, 2, 0), 0x00FF0000u);
    EXPECT_EQ(At(c, 0, 1), 0x0000FF00u);
    EXPECT_EQ(At(c, 2, 1), 0x0000FF00u);
}

TEST_F(Bitmaps, SmoothingSoftensTheNeighboursOfTheKeyPixel) {
    std::vector<uint32_t> words(9, 0xFF808080);
    words[6] = 0xFF000000;  // bottom-left: the key colour, found nowhere else
    auto b = Bitmap32(3, 3, words);
    CBitmap32 c;
    c.CreateFromTBitmapWithAlpha(b.get(), true, true);
    EXPECT_EQ(At(c, 0, 2) >> 24, 0u);
    EXPECT_EQ(At(c, 1, 2) >> 24, 223u);
    EXPECT_EQ(At(c, 0, 1) >> 24, 223u);
    EXPECT_EQ(At(c, 1, 1) >> 24, 223u);
    EXPECT_EQ(At(c, 2, 0) >> 24, 255u);
}

TEST_F(Bitmaps, PartsCopiesBoundsMasksAndResizing) {
    std::vector<uint32_t> words(16);
    for (uint32_t i = 0; i < 16; ++i) words[i] = 0xFF000000u | i;
    auto b = Bitmap32(4, 4, words);
    CBitmap32 c;
    c.CreateFromTBitmapWithAlpha(b.get(), false, false);
    const int32_t parts[][5] = {{0, 0, 4, 4, 1}, {1, 2, 3, 2, 1}, {2, 2, 3, 1, 0}, {-1, 0, 2, 2, 0}, {0, 3, 1, 2, 0}};
    for (const auto& p : parts) {
        CBitmap32 part;
        part.CreateFromPart(c, p[0], p[1], p[2], p[3]);
        EXPECT_EQ(part.IsValid(), p[4] != 0) << p[0] << "," << p[1] << " " << p[2] << "x" << p[3];
    }
    CBitmap32 part;
    part.CreateFromPart(c, 1, 2, 3, 2);
    EXPECT_EQ(At(part, 0, 0), 0xFF000009u);
    CBitmap32 copy;
    copy.CreateCopy(c);
    CBitmap32 invalid, invalidCopy;
    invalidCopy.CreateCopy(invalid);
    EXPECT_FALSE(invalidCopy.IsValid());

    BitmapRect rect;
    c.GetOpaqueBounds(&rect);
    EXPECT_EQ(rect.right, 3.0f);
    EXPECT_EQ(rect.bottom, 3.0f);
    auto sparse = Bitmap32(4, 3, {0, 0, 0, 0, 0, 0, 0xFF000000, 0, 0, 0x01000000, 0, 0});
    CBitmap32 s;
    s.CreateFromTBitmapWithAlpha(sparse.get(), false, false);
    s.GetOpaqueBounds(&rect);
    EXPECT_EQ(rect.left, 1.0f);
    EXPECT_EQ(rect.top, 1.0f);
    EXPECT_EQ(rect.right, 2.0f);
    EXPECT_EQ(rect.bottom, 2.0f);
    auto empty = Bitmap32(2, 1, {0, 0});
    s.CreateFromTBitmapWithAlpha(empty.get(), false, false);
    s.GetOpaqueBounds(&rect);
    EXPECT_EQ(rect.right, 0.0f);

    CBitmap32 mask(4, 4, 0x303030);  // brightness 48
    copy.ApplyMask(&mask);
    EXPECT_EQ(At(copy, 3, 3), 0x3000000Fu);

    c.Resize(2, 2);
    EXPECT_EQ(c.GetWidth(), 2);
    EXPECT_EQ(At(c, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(c, 1, 0), 0xFF000002u);
    EXPECT_EQ(At(c, 0, 1), 0xFF000008u);
    EXPECT_EQ(At(c, 1, 1), 0xFF00000Au);
}
