// The motion built-ins and move_and_collide, called through the registry.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Function/Function_Game.h"
#include "runner/Files/Function/GameFixture.h"

namespace {

// 10 x 10 boxes: solid walls, a non-solid block, and the mover.
class GameMotionTest : public GameBuiltinTest {
protected:
    int32_t box10 = -1, wall = -1, block = -1, mover = -1;
    void SetUp() override {
        GameBuiltinTest::SetUp();
        box10 = DefineSprite(0, 0, 9, 9);
        wall = DefineObject("o_wall", OBJECT_SOLID, box10);
        block = DefineObject("o_block", 0, box10);
        mover = DefineObject("o_mover", 0, box10);
    }
    void Call2(const char* name, CInstance* self, double a, double b) {
        RValue x = Real(a), y = Real(b);
        Call(name, self, {&x, &y});
    }
    // The instance ids in an array result.
    std::vector<int32_t> Hits() {
        std::vector<int32_t> out;
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
        if (RValue_Kind(&result.v) != VALUE_ARRAY) return out;
        for (int32_t k = 0; k < result->arr->length; ++k) out.push_back(Ref_Index(result->arr->items[k].v64));
        return out;
    }
    // move_and_collide with the given arguments after dx, dy and the target.
    void MoveAndCollide(CInstance* self, double dx, double dy, double target, std::vector<double> rest = {}) {
        std::vector<RValue> values{Real(dx), Real(dy), Real(target)};
        for (double d : rest) values.push_back(Real(d));
        std::vector<const RValue*> pointers;
        for (const RValue& v : values) pointers.push_back(&v);
        BuiltinFunction fn = Builtin("move_and_collide");
        ASSERT_NE(fn, nullptr);
        RValue_Release(&result.v);
        RValue_InitReal(&result.v, 12345);
        fn(result.v, self, nullptr, static_cast<int32_t>(values.size()), values.data());
    }
};

TEST_F(GameMotionTest, ContactOutsideAndBounceTellSolidsFromAll) {
    CInstance* self = Place(mover, 0, 0);
    Place(block, 50, 0);
    Call2("move_contact_solid", self, 0, 0);
    EXPECT_EQ(self->x, 1000.0f) << "no limit: 1000 steps, through the non-solid block";
    self->SetPosition(0, 0);
    Call2("move_contact_all", self, 0, 0);
    EXPECT_EQ(self->x, 40.0f) << "the _all form stops at any instance";

    Place(wall, 200, 200);
    self->SetPosition(205, 205);
    Call2("move_contact_solid", self, 0, 50);
    EXPECT_EQ(self->x, 205.0f) << "starting inside a solid: no move";

    self->SetPosition(300, 0);
    Call2("move_outside_all", self, 0, 20);
    EXPECT_EQ(self->x, 300.0f) << "already free";
    self->SetPosition(55, 0);
    Call2("move_outside_solid", self, 180, 20);
    EXPECT_EQ(self->x, 55.0f) << "free of solids";
    Call2("move_outside_all", self, 180, 20);
    EXPECT_EQ(self->x, 40.0f);

    // A short obstacle to the right: only the horizontal speed turns.
    for (int32_t obstacle : {wall, block}) {
        CInstance* o = Place(obstacle, 412, 400);
        for (const char* name : {"move_bounce_solid", "move_bounce_all"}) {
            SCOPED_TRACE(std::string(name) + (obstacle == wall ? " wall" : " block"));
            self->SetPosition(400, 400);
            self->SetHSpeed(5);
            self->SetVSpeed(-3);
            RValue simple = Real(0);
            Call(name, self, {&simple});
            bool turns = obstacle == wall || std::string(name) == "move_bounce_all";
            EXPECT_EQ(self->hspeed, turns ? -5.0f : 5.0f);
            EXPECT_EQ(self->vspeed, -3.0f);
        }
        o->instanceFlags |= INSTANCE_DESTROYED;
    }

    Value plain;
    RValue_NewPlainStruct(&plain.v);
    auto* notInstance = reinterpret_cast<CInstance*>(plain->obj);
    EXPECT_EQ(ErrorFrom([&] { Call2("move_contact_all", notInstance, 0, 0); }), "current self is not an instance");
    EXPECT_EQ(ErrorFrom([&] { Call2("motion_set", notInstance, 0, 1); }), "motion_set() can only be called from an instance\n");
    EXPECT_EQ(ErrorFrom([&] { Call2("motion_add", notInstance, 0, 1); }), "motion_add() can only be called from an instance\n");
    EXPECT_EQ(ErrorFrom([&] { Call2("move_snap", notInstance, 0, 1); }), "current self is not an instance");
    RValue three = Real(3);
    EXPECT_EQ(ErrorFrom([&] { Call("move_towards_point", notInstance, {&three, &three, &three}); }), "<no error>");
    EXPECT_EQ(ErrorFrom([&] { Call("move_wrap", notInstance, {&three, &three, &three}); }), "<no error>");
}

TEST_F(GameMotionTest, MotionSnapWrapAndRandomPlacement) {
    CInstance* self = Place(mover, 0, 0);
    Call2("motion_set", self, 90, 4);
    EXPECT_NEAR(self->vspeed, -4.0f, 1e-5f);
    Call2("motion_add", self, 0, 4);
    EXPECT_NEAR(self->hspeed, 4.0f, 1e-5f);
    EXPECT_NEAR(self->direction, 45.0f, 1e-4f);
    RValue tx = Real(3), ty = Real(4), speed = Real(10);
    Call("move_towards_point", self, {&tx, &ty, &speed});
    EXPECT_NEAR(self->hspeed, 6.0f, 1e-5f);
    EXPECT_NEAR(self->vspeed, 8.0f, 1e-5f);

    struct Snapped {
        float x;
        double result;
    } snapped[] = {{32.0005f, 1}, {32.01f, 0}, {40, 0}, {48, 1}};
    for (const Snapped& c : snapped) {
        self->SetPosition(c.x, 7);
        Call2("place_snapped", self, 16, 0);
        EXPECT_EQ(ResultReal(), c.result) << c.x;
    }
    Call2("place_snapped", self, 16, 5);
    EXPECT_EQ(ResultReal(), 0) << "y is off its grid";
    self->SetPosition(37, 9);
    Call2("move_snap", self, 16, 0);
    EXPECT_EQ(self->x, 32.0f);
    EXPECT_EQ(self->y, 9.0f);

    RValue yes = Real(1), no = Real(0), zero = Real(0);
    self->SetPosition(-1, -1);
    Call("move_wrap", self, {&yes, &no, &zero});
    EXPECT_EQ(self->x, static_cast<float>(g_CurrentRoom->width - 1));
    EXPECT_EQ(self->y, -1.0f);
    Call("move_wrap", self, {&no, &yes, &zero});
    EXPECT_EQ(self->y, static_cast<float>(g_CurrentRoom->height - 1));

    // The room only fits the sprite at one place: the empty ranges take their minimum.
    g_CurrentRoom->width = 10;
    g_CurrentRoom->height = 10;
    self->SetPosition(5, 5);
    Call2("move_random", self, 0, 0);
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
}

TEST_F(GameMotionTest, DistancesMeasureBetweenBoxes) {
    CInstance* self = Place(mover, 0, 0);
    RValue wallObject = Real(wall);
    Call("distance_to_object", self, {&wallObject});
    EXPECT_EQ(ResultReal(), 1000000) << "no instance of the target";
    RValue moverObject = Real(mover);
    Call("distance_to_object", self, {&moverObject});
    EXPECT_EQ(ResultReal(), 1000000) << "only self";
    Place(wall, 20, 0);
    Place(wall, 50, 50);
    Call("distance_to_object", self, {&wallObject});
    EXPECT_EQ(ResultReal(), 10);
    Call2("distance_to_point", self, 13, 14);
    EXPECT_EQ(ResultReal(), 5);
    Call2("distance_to_point", self, 5, 5);
    EXPECT_EQ(ResultReal(), 0);
}

TEST_F(GameMotionTest, MoveAndCollideSlidesAroundWallsWithinItsLimits) {
    CInstance* self = Place(mover, 0, 0);
    CInstance* w = Place(wall, 18, 0);

    // Head-on: the second step meets the wall, then the rotated tries (up first) grow sideways
    // until the third clears the wall.
    MoveAndCollide(self, 20, 0, wall);
    EXPECT_EQ(Hits(), (std::vector<int32_t>{w->id}));
    EXPECT_NEAR(self->x, 5 + 5 * 0.70710677f, 1e-4f);
    EXPECT_NEAR(self->y, -15 * 0.70710677f, 1e-4f);

    self->SetPosition(0, 0);
    MoveAndCollide(self, 20, 0, wall, {4, 0, 1});
    EXPECT_NEAR(self->x, 5 + 5 * 0.70710677f, 1e-4f);
    EXPECT_NEAR(self->y, 15 * 0.70710677f, 1e-4f) << "the slide direction leads down";

    self->SetPosition(20, 0);
    MoveAndCollide(self, 5, 5, wall);
    EXPECT_EQ(Hits().front(), w->id) << "starting inside: that instance, no move";
    EXPECT_EQ(self->x, 20.0f);

    self->SetPosition(300, 300);
    MoveAndCollide(self, 10, 5, wall, {4, 0, 0, 0, -1});
    EXPECT_EQ(self->x, 300.0f) << "max_x_move 0 keeps x";
    EXPECT_NEAR(self->y, 305.0f, 1e-4f);
    EXPECT_TRUE(Hits().empty());

    MoveAndCollide(self, 10, 0, SELECTOR_NOONE);
    EXPECT_TRUE(Hits().empty());
    EXPECT_EQ(self->x, 300.0f) << "no-one: no move";
    MoveAndCollide(self, 0, 0, wall);
    EXPECT_TRUE(Hits().empty());
    EXPECT_EQ(ErrorFrom([&] { MoveAndCollide(nullptr, 1, 1, wall); }),
              "Error:: move_and_collide::current self is not an instance");

    // A wall too tall to get around, with one iteration: the whole length, then the two
    // 45-degree tries, and the call ends where it started.
    w->instanceFlags |= INSTANCE_DESTROYED;
    CInstance* tall = Place(wall, 18, -500);
    tall->image_yscale = 100;
    tall->instanceFlags |= INSTANCE_BBOX_DIRTY;
    self->SetPosition(0, 0);
    MoveAndCollide(self, 20, 0, wall, {1});
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
    EXPECT_EQ(Hits(), (std::vector<int32_t>{tall->id})) << "each instance once";
}

} // namespace
