// Instance bounding boxes and the shape tests.
#include <cmath>

#include "runner/Files/Run/CommandFixture.h"

namespace {
struct BoxCase {
    const char* what;
    float maskL, maskT, maskR, maskB;
    int32_t ox, oy;
    float x, y, xscale, yscale, angle;
    bool wholePixel;
    float l, t, r, b;
};
} // namespace

TEST_F(CommandTest, BoxFollowsMaskOriginScaleAndAngle) {
    const BoxCase cases[] = {
        {"plain", 0, 0, 15, 15, 0, 0, 10, 10, 1, 1, 0, false, 10, 10, 26, 26},
        {"whole pixels", 0, 0, 15, 15, 0, 0, 10, 10, 1, 1, 0, true, 10, 10, 25, 25},
        {"origin and scale", 2, 4, 9, 7, 5, 5, 100, 50, 2, 0.5f, 0, false, 94, 49.5f, 110, 51.5f},
        {"mirrored swaps", 0, 0, 9, 9, 0, 0, 50, 50, -1, 1, 0, false, 40, 50, 50, 60},
        {"fractional rounds to even", 0, 0, 9, 9, 0, 0, 10.5f, 11.5f, 1, 1, 0, true, 10, 12, 19, 21},
        {"quarter turn", 0, 0, 9, 19, 0, 0, 100, 100, 1, 1, 90, false, 100, 90, 120, 100},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionRoundedMode = c.wholePixel;
        int32_t sprite = DefineSprite(c.maskL, c.maskT, c.maskR, c.maskB, c.ox, c.oy);
        CInstance* i = Place(DefineObject("o", 0, sprite), c.x, c.y);
        i->SetImageXScale(c.xscale);
        i->SetImageYScale(c.yscale);
        i->SetImageAngle(c.angle);
        ExpectBox(i, c.l, c.t, c.r, c.b);
    }
}

TEST_F(CommandTest, RotatedBoxAndItsCorners) {
    CInstance* i = Place(DefineObject("o", 0, DefineSprite(0, 0, 9, 9, 5, 5)), 0, 0);
    i->SetImageAngle(45);
    i->EnsureBoundingBox(false);
    EXPECT_NEAR(i->bbox_right - i->bbox_left, 14.142f, 0.01f);
    // The corners turn counter-clockwise on screen (y down): top-left (-5,-5) goes to (-7.07,0).
    OrientedBox box = i->GetOrientedBox();
    EXPECT_NEAR(box.x[0], -7.071f, 1e-3f);
    EXPECT_NEAR(box.y[0], 0.0f, 1e-3f);
    EXPECT_NEAR(box.x[1], 0.0f, 1e-3f);
    EXPECT_NEAR(box.y[1], -7.071f, 1e-3f);
}

TEST_F(CommandTest, BoxWithoutSpriteCollapsesAndNanBoxIsAnError) {
    CInstance* bare = Place(DefineObject("o_bare"), 7, 8);
    ExpectBox(bare, 7, 8, 7, 8);
    EXPECT_FALSE(bare->CollisionPoint(7, 8, false)) << "no collision sprite";

    int32_t object = DefineObject("o_bad", 0, DefineSprite(0, 0, 9, 9));
    CInstance* bad = Place(object, 0, 0);
    bad->SetImageXScale(std::nanf(""));
    std::string expected = "Attempting to set Instance id " + std::to_string(bad->id) + " with Object Index " +
                           std::to_string(object) + " (o_bad) with invalid bound top 0.000000 bottom 10.000000 left ";
    std::string message = ErrorFrom([&] { bad->EnsureBoundingBox(true); });
    EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
    EXPECT_NE(message.find("nan"), std::string::npos) << message;
    EXPECT_FALSE(bad->instanceFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(CommandTest, PointTestEdgesAndWholePixels) {
    CInstance* i = Place(DefineObject("o", 0, DefineSprite(0, 0, 15, 15)), 10, 10); // box 10..26
    EXPECT_TRUE(i->CollisionPoint(10, 10, false));
    EXPECT_TRUE(i->CollisionPoint(25.9f, 25.9f, false));
    EXPECT_FALSE(i->CollisionPoint(26, 12, false)) << "the right edge is outside";
    EXPECT_FALSE(i->CollisionPoint(9.99f, 12, false));
    CollisionRoundedMode = true;
    i->instanceFlags |= INSTANCE_BBOX_DIRTY; // box 10..25
    EXPECT_TRUE(i->CollisionPoint(25, 12, false)) << "right is inside";
    EXPECT_FALSE(i->CollisionPoint(26, 12, false));
    i->instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_FALSE(i->CollisionPoint(12, 12, false));

    CInstance* empty = Place(DefineObject("o_empty", 0, DefineSprite(0, 0, 15, 15, 0, 0, 0, 0)), 10, 10);
    EXPECT_FALSE(empty->CollisionPoint(12, 12, false)) << "a sprite with no frames never collides";
    EXPECT_FALSE(empty->CollisionRectangle(0, 0, 100, 100, false));
}

TEST_F(CommandTest, RectangleLineAndEllipseAgainstTheBox) {
    CInstance* i = Place(DefineObject("o", 0, DefineSprite(0, 0, 9, 9)), 10, 10); // box 10..20
    struct Shape {
        const char* what;
        char kind; // r rectangle, l line, e ellipse
        float x1, y1, x2, y2;
        bool hit;
    };
    const Shape shapes[] = {
        {"rect overlapping, corners reversed", 'r', 25, 25, 15, 15, true},
        {"rect touching the right edge", 'r', 20, 10, 30, 20, false},
        {"rect overlap rounds to nothing", 'r', 19.6f, 10, 30, 20, false},
        {"line through", 'l', 0, 0, 30, 30, true},
        {"line right to left through", 'l', 30, 15, 0, 15, true},
        {"line passing above", 'l', 0, 0, 30, 5, false},
        {"line beside the corner", 'l', 0, 45, 45, 0, false},
        {"ellipse containing the box", 'e', 0, 0, 30, 30, true},
        {"ellipse near the corner but not on it", 'e', 0, 0, 11, 11, false},
        {"ellipse reaching the corner", 'e', 2, 2, 14, 14, true},
        {"thin ellipse is tested as a rectangle", 'e', 0, 15, 30, 15.2f, false},
        {"thin ellipse outside", 'e', 0, 35, 30, 35.2f, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        bool hit = s.kind == 'r'   ? i->CollisionRectangle(s.x1, s.y1, s.x2, s.y2, false)
                   : s.kind == 'l' ? i->CollisionLine(s.x1, s.y1, s.x2, s.y2, false)
                                   : i->CollisionEllipse(s.x1, s.y1, s.x2, s.y2, false);
        EXPECT_EQ(hit, s.hit);
    }
}

TEST_F(CommandTest, InstancePairsOverlapByAtLeastOnePixel) {
    struct Pair {
        const char* what;
        float ax, bx;
        bool wholePixel;
        bool hit;
    };
    // Both 10 pixels wide: a spans ax..ax+10, b bx..bx+10.
    const Pair pairs[] = {
        {"edges touch", 10, 20, false, false},
        {"edges touch, whole pixels", 10, 20, true, false},
        {"shared column, whole pixels", 10, 19, true, true},
        {"overlap 10.6..10.9 is under a pixel", 0.9f, 10.6f, false, false},
        {"overlap 10.2..10.5 crosses a pixel centre", 0.5f, 10.2f, false, true},
        {"far apart", 10, 40, false, false},
    };
    int32_t object = DefineObject("o", 0, DefineSprite(0, 0, 9, 9));
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        CollisionRoundedMode = p.wholePixel;
        CInstance* a = Place(object, p.ax, 0);
        CInstance* b = Place(object, p.bx, 0);
        EXPECT_EQ(Collision_Instance(a, b, true), p.hit);
        EXPECT_EQ(Collision_Instance(b, a, true), p.hit);
        EXPECT_FALSE(Collision_Instance(a, a, true));
        Command_DestroyInstance(a, false);
        Command_DestroyInstance(b, false);
        EXPECT_FALSE(Collision_Instance(a, b, true)) << "destroyed";
        g_CurrentRoom->RemoveDeadInstances(false);
    }
}

TEST_F(CommandTest, RotatedRectangleKindUsesTheOrientedBox) {
    // A 20 x 2 bar turned 45 degrees: its box corner (near (x - 7, y - 7)) is empty.
    CInstance* bar = Place(DefineObject("o_bar", 0, DefineSprite(0, 0, 19, 1, 10, 1, SPRITE_COLLISION_ROTATED_RECT)), 50, 50);
    bar->SetImageAngle(45);
    EXPECT_TRUE(bar->CollisionPoint(50, 50, false));
    EXPECT_FALSE(bar->CollisionPoint(43, 43.5f, false)) << "inside the box, outside the bar";
    EXPECT_TRUE(bar->CollisionPoint(43, 57, false)) << "along the bar";
    EXPECT_FALSE(bar->CollisionRectangle(42, 42, 44, 44, false));
    EXPECT_TRUE(bar->CollisionLine(40, 50, 60, 50, false));
    EXPECT_FALSE(bar->CollisionLine(41, 44, 44, 41, false));

    CInstance* block = Place(DefineObject("o_block", 0, DefineSprite(0, 0, 1, 1)), 43, 43);
    EXPECT_FALSE(Collision_Instance(bar, block, true)) << "boxes overlap, the bar misses the block";
    block->SetPosition(49, 49);
    EXPECT_TRUE(Collision_Instance(bar, block, true));
}

TEST_F(CommandTest, PreciseMaskDecidesWhenAsked) {
    // A 10 x 10 ring: solid border, empty 6 x 6 middle.
    TestSprite ring;
    ring.width = ring.height = 10;
    ring.bboxRight = ring.bboxBottom = 9;
    ring.collisionKind = SPRITE_COLLISION_PRECISE;
    ring.pixels.assign(100, 1);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) ring.pixels[static_cast<size_t>(y * 10 + x)] = 0;
    int32_t ringObject = DefineObject("o_ring", 0, Sprite_Add(ring));
    CInstance* i = Place(ringObject, 100, 100);
    EXPECT_TRUE(i->CollisionPoint(105, 105, false)) << "not precise: the box";
    EXPECT_FALSE(i->CollisionPoint(105, 105, true));
    EXPECT_TRUE(i->CollisionPoint(100.5f, 105, true));
    EXPECT_FALSE(i->CollisionRectangle(103, 103, 106, 106, true));
    EXPECT_TRUE(i->CollisionRectangle(100, 103, 106, 106, true));
    EXPECT_FALSE(i->CollisionLine(103, 103, 106, 106, true));
    EXPECT_TRUE(i->CollisionLine(103, 103, 109, 109, true));
    EXPECT_FALSE(i->CollisionEllipse(103, 103, 107, 107, true));
    EXPECT_TRUE(i->CollisionEllipse(98, 103, 103, 107, true));

    CInstance* dot = Place(DefineObject("o_dot", 0, DefineSprite(0, 0, 1, 1)), 104, 104);
    EXPECT_FALSE(Collision_Instance(i, dot, true)) << "in the hole";
    dot->SetPosition(100, 104);
    EXPECT_TRUE(Collision_Instance(i, dot, true));
    dot->SetPosition(102, 105);
    EXPECT_FALSE(Collision_Instance(i, dot, true));
    i->SetImageXScale(2);
    EXPECT_TRUE(Collision_Instance(i, dot, true)) << "the border scaled to 4 pixels";
}
