// Precise collision: the sampling rules' edge cases as tables, and seeded random checks against
// a brute-force sampler over per-pixel masks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Files/Code/Code_Compare.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"
#include "tests/common/TestSprites.h"

namespace {

// A sprite of its own (not in the table) with a mask from per-pixel bytes.
struct MaskedSprite {
    CSprite sprite;
    std::vector<uint8_t> pixels;
    MaskedSprite(int32_t w, int32_t h, int32_t ox, int32_t oy, std::vector<uint8_t> solid) : pixels(std::move(solid)) {
        sprite.width = w;
        sprite.height = h;
        sprite.xOrigin = ox;
        sprite.yOrigin = oy;
        sprite.frameCount = 1;
        sprite.bboxRight = static_cast<float>(w - 1);
        sprite.bboxBottom = static_cast<float>(h - 1);
        if (!pixels.empty()) TestSprite_SetMasks(&sprite, {pixels});
    }
    bool Solid(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < sprite.width && y < sprite.height && pixels[static_cast<size_t>(y * sprite.width + x)];
    }
    // The instance box at a placement: unrotated, the scaled mask box.
    CollisionBox Box(float x, float y, float sx = 1, float sy = 1) const {
        float l = x + (sprite.bboxLeft - sprite.xOrigin) * sx, r = x + (sprite.bboxRight + 1 - sprite.xOrigin) * sx;
        float t = y + (sprite.bboxTop - sprite.yOrigin) * sy, b = y + (sprite.bboxBottom + 1 - sprite.yOrigin) * sy;
        return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    }
};

std::vector<uint8_t> Full(int32_t w, int32_t h) { return std::vector<uint8_t>(static_cast<size_t>(w * h), 1); }

class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager_Startup();
        MathEpsilon = 0.00001;
    }
};

TEST_F(CollisionTest, SpriteSamplesOnlyTheBoxOverlap) {
    MaskedSprite a(8, 8, 0, 0, Full(8, 8)), b(8, 8, 0, 0, Full(8, 8));
    struct Case {
        const char* what;
        float xb, xscaleA, xscaleB;
        bool hit;
    } cases[] = {
        {"touching boxes give no sample", 8, 1, 1, false},
        {"one column of overlap", 7, 1, 1, true},
        {"a zero scale never collides", 4, 0, 1, false},
        {"nor on the other side", 4, 1, 0, false},
    };
    for (const Case& c : cases) {
        CollisionBox ba = a.Box(0, 0, c.xscaleA == 0 ? 1 : c.xscaleA), bb = b.Box(c.xb, 0);
        EXPECT_EQ(a.sprite.PreciseCollideSprite(0, ba, 0, 0, c.xscaleA, 1, 0, &b.sprite, 0, bb, c.xb, 0, c.xscaleB, 1, 0),
                  c.hit)
            << c.what;
    }
    // The single column sampled is 7.5: only A's last column and B's first.
    std::vector<uint8_t> lastColumn(64, 0), firstColumn(64, 0);
    for (int y = 0; y < 8; ++y) lastColumn[static_cast<size_t>(y * 8 + 7)] = 1, firstColumn[static_cast<size_t>(y * 8)] = 1;
    MaskedSprite c(8, 8, 0, 0, lastColumn), d(8, 8, 0, 0, firstColumn);
    EXPECT_TRUE(c.sprite.PreciseCollideSprite(0, c.Box(0, 0), 0, 0, 1, 1, 0, &d.sprite, 0, d.Box(7, 0), 7, 0, 1, 1, 0));
    EXPECT_FALSE(d.sprite.PreciseCollideSprite(0, d.Box(0, 0), 0, 0, 1, 1, 0, &c.sprite, 0, c.Box(7, 0), 7, 0, 1, 1, 0));
}

TEST_F(CollisionTest, MissingMasksAndFrames) {
    MaskedSprite none(8, 8, 0, 0, {}), empty(8, 8, 0, 0, std::vector<uint8_t>(64, 0));
    CollisionBox box = none.Box(0, 0);
    // A sprite without a mask is solid wherever a test reaches its mask.
    EXPECT_TRUE(none.sprite.PreciseCollideRect(0, box, 0, 0, 1, 1, 0, {2, 2, 3, 3}));
    EXPECT_TRUE(none.sprite.PreciseCollidePoint(0, 0, 0, 1, 1, 0, 3, 3));
    EXPECT_TRUE(none.sprite.PreciseCollideLine(0, box, 0, 0, 1, 1, 0, 1, 1, 6, 3));
    EXPECT_TRUE(none.sprite.PreciseCollideEllipse(0, box, 0, 0, 1, 1, 0, {1, 1, 5, 5}));
    EXPECT_FALSE(empty.sprite.PreciseCollideRect(0, box, 0, 0, 1, 1, 0, {0, 0, 8, 8}));
    EXPECT_FALSE(empty.sprite.PreciseCollideLine(0, box, 0, 0, 1, 1, 0, 0, 0, 8, 8));
    empty.sprite.frameCount = 0;
    EXPECT_FALSE(empty.sprite.PreciseCollidePoint(0, 0, 0, 1, 1, 0, 3, 3));
}

TEST_F(CollisionTest, PointInMaskEdges) {
    MaskedSprite s(4, 4, 0, 0, Full(4, 4));
    const uint8_t* m = s.sprite.GetFrameMask(0);
    struct Case {
        float x, y;
        bool floorFlag, hit;
    } cases[] = {
        {3.5f, 1, false, true},   // bboxRight + 0.5 is column bboxRight
        {4.0f, 1, false, false},
        {-0.5f, 1, false, true},  // truncation gives 0
        {-0.5f, 1, true, false},  // the floor gives -1
        {1, -0.5f, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.sprite.PointInMask(c.x, c.y, m, 1, 1, c.floorFlag), c.hit) << c.x << "," << c.y << " " << c.floorFlag;
    // A box set by hand past the mask's bytes reads clear there, never past the mask.
    s.sprite.bboxBottom = 100;
    EXPECT_FALSE(s.sprite.PointInMask(1, 90, m, 1, 1, false));
}

TEST_F(CollisionTest, NineSliceHiddenCentre) {
    MaskedSprite s(12, 12, 0, 0, Full(12, 12));
    s.sprite.nineSlice = new CNineSliceData();
    s.sprite.nineSlice->enabled = 1;
    s.sprite.nineSlice->left = s.sprite.nineSlice->top = s.sprite.nineSlice->right = s.sprite.nineSlice->bottom = 4;
    s.sprite.nineSlice->tileModes[NINESLICE_CENTRE] = NINESLICE_HIDE;
    const uint8_t* m = s.sprite.GetFrameMask(0);
    // Drawn at scale 3: 36 x 36 with 4-pixel borders; frame points are world / 3.
    EXPECT_FALSE(s.sprite.PointInMask(18 / 3.0f, 18 / 3.0f, m, 3, 3, false)) << "centre";
    EXPECT_TRUE(s.sprite.PointInMask(2 / 3.0f, 18 / 3.0f, m, 3, 3, false)) << "left border";
    EXPECT_TRUE(s.sprite.PointInMask(34 / 3.0f, 18 / 3.0f, m, 3, 3, false)) << "right border";
    EXPECT_TRUE(s.sprite.PreciseCollidePoint(0, 0, 0, 3, 3, 0, 1, 18));
    EXPECT_FALSE(s.sprite.PreciseCollidePoint(0, 0, 0, 3, 3, 0, 18, 18));
}

TEST_F(CollisionTest, RoundedPositions) {
    // A one-pixel-wide column at frame x 0.
    std::vector<uint8_t> column(16, 0);
    for (int y = 0; y < 4; ++y) column[static_cast<size_t>(y * 4)] = 1;
    MaskedSprite a(4, 4, 0, 0, column), b(1, 1, 0, 0, Full(1, 1));
    // B is one pixel at world (wx, 0); A sits at x and answers for column rint(x).
    struct Case {
        float xa;
        int32_t wx;
        float xscale;
        bool hit;
    } cases[] = {
        {10.5f, 10, 1, true}, {10.5f, 11, 1, false}, {11.5f, 12, 1, true}, {11.5f, 11, 1, false},
        // Not unit: a negative scale moves the position back one pixel first.
        {10, 9, -1, true}, {10, 10, -1, false},
    };
    for (const Case& c : cases) {
        CollisionBox ba{-100, -100, 100, 100}, bb{static_cast<float>(c.wx), 0, static_cast<float>(c.wx), 0};
        EXPECT_EQ(a.sprite.PreciseCollideSpriteRounded(0, ba, c.xa, 0, c.xscale, 1, 0, &b.sprite, 0, bb,
                                                       static_cast<float>(c.wx), 0, 1, 1, 0),
                  c.hit)
            << c.xa << " " << c.wx << " " << c.xscale;
    }
}

// Unrotated sprites at scale 1 on whole pixels collide exactly when their masks share a pixel.
TEST_F(CollisionTest, RandomUnitPlacementsMatchMaskOverlap) {
    std::mt19937 rng(7);
    auto randomMask = [&](int32_t w, int32_t h) {
        std::vector<uint8_t> m(static_cast<size_t>(w * h));
        for (uint8_t& p : m) p = rng() % 5 == 0;
        return m;
    };
    int hits = 0;
    for (int trial = 0; trial < 400; ++trial) {
        int32_t wa = 3 + static_cast<int32_t>(rng() % 10), ha = 3 + static_cast<int32_t>(rng() % 10);
        int32_t wb = 3 + static_cast<int32_t>(rng() % 10), hb = 3 + static_cast<int32_t>(rng() % 10);
        MaskedSprite a(wa, ha, static_cast<int32_t>(rng() % wa), static_cast<int32_t>(rng() % ha), randomMask(wa, ha));
        MaskedSprite b(wb, hb, static_cast<int32_t>(rng() % wb), static_cast<int32_t>(rng() % hb), randomMask(wb, hb));
        int32_t xa = static_cast<int32_t>(rng() % 20), ya = static_cast<int32_t>(rng() % 20);
        int32_t xb = static_cast<int32_t>(rng() % 20), yb = static_cast<int32_t>(rng() % 20);
        bool expected = false;
        for (int32_t py = -20; py < 40 && !expected; ++py)
            for (int32_t px = -20; px < 40 && !expected; ++px)
                expected = a.Solid(px - xa + a.sprite.xOrigin, py - ya + a.sprite.yOrigin) &&
                           b.Solid(px - xb + b.sprite.xOrigin, py - yb + b.sprite.yOrigin);
        hits += expected;
        bool got = a.sprite.PreciseCollideSprite(0, a.Box(float(xa), float(ya)), float(xa), float(ya), 1, 1, 0, &b.sprite, 0,
                                                 b.Box(float(xb), float(yb)), float(xb), float(yb), 1, 1, 0);
        ASSERT_EQ(got, expected) << "trial " << trial;
    }
    EXPECT_GT(hits, 40);
    EXPECT_LT(hits, 360);
}

// Rotated and scaled placements against a sampler that tests every pixel centre of the boxes'
// overlap through the inverse transform, without the test's shortcuts.
TEST_F(CollisionTest, RandomRotatedPlacementsMatchBruteForce) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(-180, 180), scale(0.4f, 2.5f), pos(0, 30);
    auto placementBox = [](const MaskedSprite& s, float x, float y, float sx, float sy, float a) {
        float r = a * 3.1415927f / 180.0f, c = std::cos(r), sn = std::sin(r);
        float l = (s.sprite.bboxLeft - s.sprite.xOrigin) * sx, rr = (s.sprite.bboxRight + 1 - s.sprite.xOrigin) * sx;
        float t = (s.sprite.bboxTop - s.sprite.yOrigin) * sy, b = (s.sprite.bboxBottom + 1 - s.sprite.yOrigin) * sy;
        float xs[4] = {l, rr, rr, l}, ys[4] = {t, t, b, b};
        CollisionBox box{1e9f, 1e9f, -1e9f, -1e9f};
        for (int k = 0; k < 4; ++k) {
            float wx = x + c * xs[k] + sn * ys[k], wy = y - sn * xs[k] + c * ys[k];
            box = {std::min(box.left, wx), std::min(box.top, wy), std::max(box.right, wx), std::max(box.bottom, wy)};
        }
        return box;
    };
    auto solidAt = [](const MaskedSprite& s, float wx, float wy, float x, float y, float sx, float sy, float a) {
        float r = a * 3.1415927f / 180.0f, c = std::cos(r), sn = std::sin(r);
        float dx = wx - x, dy = wy - y;
        float fx = (dx * c - dy * sn) / sx + s.sprite.xOrigin, fy = (dx * sn + dy * c) / sy + s.sprite.yOrigin;
        if (!(fx >= 0 && fy >= 0)) return false;
        return s.Solid(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
    };
    int hits = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> ma(80), mb(64);
        for (uint8_t& p : ma) p = rng() % 4 == 0;
        for (uint8_t& p : mb) p = rng() % 4 == 0;
        MaskedSprite a(10, 8, 5, 4, ma), b(8, 8, 0, 0, mb);
        float xa = pos(rng), ya = pos(rng), xb = pos(rng), yb = pos(rng);
        float sxa = scale(rng), sya = scale(rng), sxb = scale(rng), syb = scale(rng);
        float aa = angle(rng), ab = angle(rng);
        CollisionBox ba = placementBox(a, xa, ya, sxa, sya, aa), bb = placementBox(b, xb, yb, sxb, syb, ab);
        bool expected = false;
        for (float wx = std::floor(std::max(ba.left, bb.left)) + 0.5f; wx < std::ceil(std::min(ba.right, bb.right)) && !expected; wx += 1)
            for (float wy = std::floor(std::max(ba.top, bb.top)) + 0.5f; wy < std::ceil(std::min(ba.bottom, bb.bottom)) && !expected; wy += 1)
                expected = solidAt(a, wx, wy, xa, ya, sxa, sya, aa) && solidAt(b, wx, wy, xb, yb, sxb, syb, ab);
        hits += expected;
        bool got = a.sprite.PreciseCollideSprite(0, ba, xa, ya, sxa, sya, aa, &b.sprite, 0, bb, xb, yb, sxb, syb, ab);
        ASSERT_EQ(got, expected) << "trial " << trial;
    }
    EXPECT_GT(hits, 20);
}

TEST_F(CollisionTest, RectLineAndEllipse) {
    // A 10 x 10 ring (solid border, empty 6 x 6 middle) at (100, 100), origin 0.
    std::vector<uint8_t> ring(100, 1);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) ring[static_cast<size_t>(y * 10 + x)] = 0;
    MaskedSprite s(10, 10, 0, 0, ring);
    CollisionBox box = s.Box(100, 100);
    struct Case {
        const char* what;
        bool (*test)(const MaskedSprite&, const CollisionBox&);
        bool hit;
    } cases[] = {
        {"rect in the hole", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideRect(0, b, 100, 100, 1, 1, 0, {103, 103, 106, 106}); }, false},
        {"rect over the border", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideRect(0, b, 100, 100, 1, 1, 0, {100, 103, 106, 106}); }, true},
        {"rounded rect in the hole", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideRectRounded(0, b, 100, 100, 1, 1, 0, {103, 103, 106, 106}); }, false},
        {"rounded rect on column 1", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideRectRounded(0, b, 100, 100, 1, 1, 0, {101, 103, 101, 106}); }, true},
        {"line in the hole", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideLine(0, b, 100, 100, 1, 1, 0, 103, 103, 106, 106); }, false},
        {"line to the border", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideLine(0, b, 100, 100, 1, 1, 0, 103, 103, 109, 109); }, true},
        {"steep line to the border", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideLine(0, b, 100, 100, 1, 1, 0, 104, 103, 105, 109); }, true},
        {"rounded line in the hole", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideLineRounded(0, b, 100, 100, 1, 1, 0, 103, 103, 106, 105); }, false},
        {"rounded line to the border", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideLineRounded(0, b, 100, 100, 1, 1, 0, 103, 103, 109, 108); }, true},
        {"point of a line in the hole", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideLine(0, b, 100, 100, 1, 1, 0, 105, 105, 105, 105); }, false},
        {"ellipse in the hole", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideEllipse(0, b, 100, 100, 1, 1, 0, {103, 103, 107, 107}); }, false},
        {"ellipse over the border", [](const MaskedSprite& m, const CollisionBox& b) { return m.sprite.PreciseCollideEllipse(0, b, 100, 100, 1, 1, 0, {98, 103, 103, 107}); }, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(s, box), c.hit) << c.what;
}

TEST_F(CollisionTest, Tiles) {
    // A 16 x 16 tile set frame whose left half is solid; the tile drawn at (32, 0) unflipped.
    std::vector<uint8_t> half(256, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) half[static_cast<size_t>(y * 16 + x)] = 1;
    MaskedSprite tiles(16, 16, 0, 0, half);
    const uint8_t* mask = tiles.sprite.GetFrameMask(0);
    CSprite::TileQuad quad{{32, 48, 48, 32}, {0, 0, 16, 16}, {0, 16, 16, 0}, {0, 0, 16, 16}};
    EXPECT_TRUE(tiles.sprite.PreciseCollideTileRect(mask, quad, 30, 4, 34, 6));
    EXPECT_FALSE(tiles.sprite.PreciseCollideTileRect(mask, quad, 42, 4, 60, 6));
    EXPECT_TRUE(tiles.sprite.PreciseCollideTileLine(mask, quad, 20, 8, 60, 8));
    EXPECT_FALSE(tiles.sprite.PreciseCollideTileLine(mask, quad, 42, 0, 46, 20));
    EXPECT_TRUE(tiles.sprite.PreciseCollideTileEllipse(mask, quad, 28, 2, 36, 10));
    EXPECT_FALSE(tiles.sprite.PreciseCollideTileEllipse(mask, quad, 42, 2, 50, 10));
    EXPECT_TRUE(Collision_EllipseMeetsBox(quad, 44, 2, 60, 10));
    EXPECT_FALSE(Collision_EllipseMeetsBox(quad, 60, 2, 70, 10));
    // An instance sprite (4 x 4, solid) against the tile: touches only the solid half.
    MaskedSprite inst(4, 4, 0, 0, Full(4, 4));
    EXPECT_TRUE(inst.sprite.PreciseCollideTileInstance(0, inst.Box(38, 4), 38, 4, 1, 1, 0, quad, mask, &tiles.sprite));
    EXPECT_FALSE(inst.sprite.PreciseCollideTileInstance(0, inst.Box(41, 4), 41, 4, 1, 1, 0, quad, mask, &tiles.sprite));
    EXPECT_TRUE(inst.sprite.PreciseCollideTileInstance(0, inst.Box(41, 4), 41, 4, 1, 1, 0, quad, nullptr, &tiles.sprite))
        << "a tile set without a mask is solid";
}

} // namespace
