// Bounding boxes and masks of sprites made at run time, and the collision box scaled for an
// instance.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"

namespace {

class SpriteMaskTest : public ::testing::Test {
protected:
    CSprite sprite;
    void SetUp() override { MemoryManager_Startup(); }
    // A run-time sprite of `frames` w x h bitmaps; `solid(f, x, y)` gives a pixel's alpha.
    template <class F>
    void Frames(int32_t w, int32_t h, int32_t frames, F alpha) {
        sprite.width = w;
        sprite.height = h;
        sprite.frameCount = frames;
        sprite.bitmapCount = frames;
        sprite.bitmaps = static_cast<CBitmap32**>(
            MemoryManager_Alloc(sizeof(CBitmap32*) * static_cast<size_t>(frames), __FILE__, __LINE__, true));
        for (int32_t f = 0; f < frames; ++f) {
            sprite.bitmaps[f] = new CBitmap32(w, h, 0xFFFFFF);
            uint32_t* p = sprite.bitmaps[f]->GetBits();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) p[y * w + x] = static_cast<uint32_t>(alpha(f, x, y)) << 24 | 0xFFFFFF;
        }
    }
    bool Bit(int32_t frame, int32_t x, int32_t y) const {
        const uint8_t* m = sprite.GetFrameMask(frame);
        int32_t L = static_cast<int32_t>(sprite.bboxLeft), T = static_cast<int32_t>(sprite.bboxTop);
        return (m[(x - L) / 8 + (y - T) * sprite.MaskStride()] >> (7 - ((x - L) & 7))) & 1;
    }
    void ExpectBox(float l, float t, float r, float b, const char* what) const {
        EXPECT_EQ(sprite.bboxLeft, l) << what;
        EXPECT_EQ(sprite.bboxTop, t) << what;
        EXPECT_EQ(sprite.bboxRight, r) << what;
        EXPECT_EQ(sprite.bboxBottom, b) << what;
    }
};

TEST_F(SpriteMaskTest, LayoutFollowsTheBox) {
    sprite.bboxLeft = 3, sprite.bboxRight = 12, sprite.bboxTop = 0, sprite.bboxBottom = 4;
    EXPECT_EQ(sprite.MaskStride(), 2);
    EXPECT_EQ(sprite.MaskRows(), 5);
    Frames(16, 5, 1, [](int32_t, int32_t x, int32_t y) { return x == 11 && y == 2 ? 255 : 0; });
    sprite.collisionKind = 1;
    sprite.BuildMasksFromBitmaps();
    ASSERT_EQ(sprite.maskCount, 1);
    // Pixel (11, 2) is bit 7 of byte 1 + 2 x 2.
    EXPECT_EQ(sprite.masks[0].bits[5], 0x80);
    for (int32_t i = 0; i < sprite.masks[0].size; ++i) {
        if (i != 5) {
            EXPECT_EQ(sprite.masks[0].bits[i], 0) << i;
        }
    }
}

TEST_F(SpriteMaskTest, CollisionMaskBoxes) {
    // A 64 x 64 sprite with one opaque pixel block at (10..19, 20..29) of alpha 128.
    Frames(64, 64, 2, [](int32_t, int32_t x, int32_t y) { return x >= 10 && x < 20 && y >= 20 && y < 30 ? 128 : 0; });
    struct Case {
        const char* what;
        int32_t mode, kind, tolerance;
        BitmapRect box;
        float l, t, r, b;
    } cases[] = {
        {"automatic", 0, 0, 0, {}, 10, 20, 19, 29},
        {"automatic, tolerance above every alpha", 0, 0, 255, {}, 0, 0, 0, 0},
        {"full image", 1, 0, 0, {}, 0, 0, 63, 63},
        {"manual precise clamps", 2, 0, 0, {-5, -5, 500, 500}, 0, 0, 63, 63},
        {"manual ellipse keeps", 2, 2, 0, {-5, -5, 500, 500}, -5, -5, 500, 500},
    };
    for (const Case& c : cases) {
        sprite.CollisionMask(true, c.mode, c.box, c.kind, c.tolerance);
        ExpectBox(c.l, c.t, c.r, c.b, c.what);
        EXPECT_EQ(sprite.maskCount, 2) << c.what;
    }
    sprite.CollisionMask(true, 0, {}, 1, 0);
    EXPECT_EQ(sprite.maskCount, 0) << "rectangles have no mask";
    sprite.CollisionMask(true, 0, {}, 0, 127);
    EXPECT_TRUE(Bit(0, 10, 20));
    sprite.CollisionMask(true, 0, {}, 0, 128);
    EXPECT_EQ(sprite.bboxRight, 0) << "alpha must pass the tolerance";
}

TEST_F(SpriteMaskTest, MasksWithoutSeparateAddTheFirstFrame) {
    Frames(8, 1, 3, [](int32_t f, int32_t x, int32_t) { return x == f ? 255 : 0; });
    sprite.CollisionMask(false, 1, {}, 0, 0);
    // Frame 2 holds its own pixel and frame 0's, not frame 1's.
    EXPECT_TRUE(Bit(2, 2, 0));
    EXPECT_TRUE(Bit(2, 0, 0));
    EXPECT_FALSE(Bit(2, 1, 0));
    sprite.CollisionMask(true, 1, {}, 0, 0);
    EXPECT_FALSE(Bit(2, 0, 0));
}

TEST_F(SpriteMaskTest, EllipseAndDiamondShapes) {
    Frames(4, 4, 1, [](int32_t, int32_t, int32_t) { return 255; });
    sprite.CollisionMask(true, 1, {}, 2, 0);
    // cx = cy = 1.5, rx = ry = 2: the four corners fall outside.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            float u = (x - 1.5f) / 2, v = (y - 1.5f) / 2;
            EXPECT_EQ(Bit(0, x, y), u * u + v * v < 1) << x << "," << y;
        }
    sprite.CollisionMask(true, 1, {}, 3, 0);
    EXPECT_FALSE(Bit(0, 0, 1));
    EXPECT_TRUE(Bit(0, 1, 1));
}

TEST_F(SpriteMaskTest, RunLengthMasks) {
    sprite.collisionKind = 1;
    sprite.bboxRight = 8; // 9 wide: 2 bytes a row, one row
    const uint8_t stream[] = {0x83, 0x0B};
    const uint8_t* streams[] = {stream};
    const int32_t sizes[] = {2};
    sprite.MasksFromRunLengths(streams, sizes, 1);
    ASSERT_EQ(sprite.maskCount, 1);
    EXPECT_EQ(sprite.masks[0].bits[0], 0xF0) << "4 solid bits, then clear ones";
    EXPECT_EQ(sprite.masks[0].bits[1], 0x00);
    sprite.collisionKind = 0;
    sprite.MasksFromRunLengths(streams, sizes, 1);
    EXPECT_EQ(sprite.maskCount, 0) << "only precise sprites";
}

TEST_F(SpriteMaskTest, BoxModes) {
    Frames(16, 16, 1, [](int32_t, int32_t x, int32_t y) { return x == 5 && y == 6 ? 255 : 0; });
    sprite.SetBBoxMode(3);
    EXPECT_EQ(sprite.bboxMode, 0) << "no such mode";
    sprite.SetBBoxMode(1);
    ExpectBox(0, 0, 15, 15, "full image");
    sprite.SetBBoxMode(0);
    ExpectBox(5, 6, 5, 6, "automatic");
    sprite.SetBBox({1, 2, 3, 4});
    ExpectBox(5, 6, 5, 6, "only in manual mode");
    sprite.SetBBoxMode(2);
    sprite.SetBBox({1, 2, 3, 4});
    ExpectBox(1, 2, 3, 4, "manual");
}

TEST_F(SpriteMaskTest, ScaledBounds) {
    sprite.width = sprite.height = 16;
    sprite.bboxRight = sprite.bboxBottom = 15;
    sprite.xOrigin = sprite.yOrigin = 8;
    struct Case {
        bool rounded;
        float sx, sy;
        CollisionBox box;
    } cases[] = {
        {false, -2, 1, {-16, -8, 16, 8}},
        {true, -2, 1, {-16, -8, 15, 7}},
        {false, 1, -0.5f, {-8, -4, 8, 4}},
    };
    for (const Case& c : cases) {
        CollisionRoundedMode = c.rounded;
        CollisionBox out;
        sprite.GetScaledBounds(&out, c.sx, c.sy);
        EXPECT_EQ(out.left, c.box.left);
        EXPECT_EQ(out.top, c.box.top);
        EXPECT_EQ(out.right, c.box.right);
        EXPECT_EQ(out.bottom, c.box.bottom);
    }
    CollisionRoundedMode = false;
    // Nine-slice: the whole frame maps to the drawn box.
    sprite.nineSlice = new CNineSliceData();
    sprite.nineSlice->enabled = 1;
    sprite.nineSlice->left = sprite.nineSlice->right = 4;
    CollisionBox out;
    sprite.GetScaledBounds(&out, 3, 1);
    EXPECT_EQ(out.left, -24);
    EXPECT_EQ(out.right, 24);
}

TEST(LineIntersectsTileBox, Cases) {
    const float bx[4] = {10, 20, 20, 10}, by[4] = {10, 10, 20, 20};
    struct Case {
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {0, 15, 30, 15, true},  {0, 5, 30, 5, false},  {15, 15, 15, 15, true}, {20, 15, 20, 15, false},
        {15, 0, 16, 30, true},  {0, 0, 5, 30, false},  {0, 0, 30, 30, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineIntersectsTileBox(bx, by, c.x1, c.y1, c.x2, c.y2), c.hit) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

} // namespace
