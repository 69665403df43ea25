// Collision queries, place tests and motion commands.
#include <cmath>

#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {
using Hits = std::vector<CInstance*>;

// The instances a list query appended, in order.
Hits HitsOf(const CDS_List& list) {
    Hits out;
    for (int32_t k = 0; k < list.Size(); ++k) {
        const RValue* v = list.GetItem(k);
        EXPECT_EQ(RValue_Kind(v), VALUE_PTR);
        out.push_back(static_cast<CInstance*>(v->ptr));
    }
    return out;
}
} // namespace

class CollisionTest : public CommandTest {
protected:
    int32_t box10 = -1, wall = -1, enemy = -1, bat = -1;
    void SetUp() override {
        CommandTest::SetUp();
        box10 = DefineSprite(0, 0, 9, 9);
        wall = DefineObject("o_wall", OBJECT_SOLID, box10);
        enemy = DefineObject("par_enemy", 0, box10);
        bat = DefineObject("o_bat", 0, box10, enemy);
    }
};

TEST_F(CollisionTest, QueriesFilterByTargetNotMeAndList) {
    CInstance* w = Place(wall, 0, 0);
    CInstance* e = Place(enemy, 5, 0);
    CInstance* b = Place(bat, 8, 0);
    struct Case {
        const char* what;
        char shape; // p point, r rectangle, l line, e ellipse
        int32_t target;
        CInstance* self;
        bool notMe;
        CInstance* first;
    };
    const Case cases[] = {
        {"point, all", 'p', SELECTOR_ALL, nullptr, false, w},
        {"point, not me", 'p', SELECTOR_ALL, w, true, e},
        {"point, parent takes children", 'p', enemy, nullptr, false, e},
        {"point, child only", 'p', bat, nullptr, false, b},
        {"point, by id", 'p', b->id, nullptr, false, b},
        {"point, own id with not me", 'p', b->id, b, true, nullptr},
        {"point, unknown object", 'p', 77, nullptr, false, nullptr},
        // Through the tree: the first hit is the first entry in tree order (boxes refreshed
        // since insertion moved w and e behind b in the leaf).
        {"rectangle, all", 'r', SELECTOR_ALL, nullptr, false, b},
        {"rectangle, child", 'r', bat, nullptr, false, b},
        {"rectangle, own id with not me", 'r', w->id, w, true, nullptr},
        {"line, parent", 'l', enemy, nullptr, false, b},
        {"line, not me", 'l', SELECTOR_ALL, w, true, b},
        {"ellipse, by id", 'e', e->id, nullptr, false, e},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* hit = c.shape == 'p'   ? Command_CollisionPoint(c.self, 9, 5, c.target, false, c.notMe, nullptr)
                         : c.shape == 'r' ? Command_CollisionRectangle(c.self, 8, 2, 9, 8, c.target, false, c.notMe, nullptr)
                         : c.shape == 'l' ? Command_CollisionLine(c.self, 9, -5, 9, 20, c.target, false, c.notMe, nullptr)
                                          : Command_CollisionEllipse(c.self, 7, 3, 10, 7, c.target, false, c.notMe, nullptr);
        EXPECT_EQ(hit, c.first);
    }
    CDS_List list;
    EXPECT_EQ(Command_CollisionPoint(nullptr, 9, 5, SELECTOR_ALL, false, false, &list), nullptr);
    EXPECT_EQ(HitsOf(list), (Hits{w, e, b})) << "every hit, in visit order";
    CDS_List lined;
    EXPECT_EQ(Command_CollisionLine(nullptr, 9, -5, 9, 20, SELECTOR_ALL, false, false, &lined), nullptr);
    EXPECT_EQ(HitsOf(lined).size(), 3u);
    e->instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 8, 2, 9, 8, enemy, false, false, nullptr), b) << "the dead are skipped";
}

TEST_F(CollisionTest, SmallTargetsAreTestedDirectlyAndTreesTrackMoves) {
    for (int k = 0; k < 40; ++k) Place(enemy, 100.0f + 20 * k, 100);
    CInstance* w = Place(wall, 0, 0);
    // All instances into the trees, deep enough that a one-instance target skips them.
    EXPECT_EQ(Collision_PrepareTarget(SELECTOR_ALL), 1);
    EXPECT_GE(Collision_GetTree(0)->Depth(), 2);
    EXPECT_EQ(Collision_PrepareTarget(wall), 2);
    EXPECT_EQ(Collision_PrepareTarget(enemy), 1);
    EXPECT_EQ(Collision_PrepareTarget(77), -1);
    EXPECT_EQ(Collision_PrepareTarget(w->id), 2);

    w->RemoveFromCollision();
    EXPECT_EQ(Command_CollisionLine(nullptr, -5, 5, 20, 5, wall, false, false, nullptr), w) << "tested directly";
    EXPECT_FALSE(w->instanceFlags & INSTANCE_IN_TREE) << "the trees untouched";

    EXPECT_EQ(Command_CollisionRectangle(nullptr, 95, 95, 105, 105, SELECTOR_ALL, false, false, nullptr)->x, 100.0f);
    CInstance* first = Command_CollisionRectangle(nullptr, 95, 95, 105, 105, enemy, false, false, nullptr);
    ASSERT_NE(first, nullptr);
    first->SetPosition(500, 500);
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 95, 95, 105, 105, enemy, false, false, nullptr), nullptr)
        << "the moved box is refreshed before the search";
    EXPECT_EQ(Command_CollisionRectangle(nullptr, 502, 502, 503, 503, SELECTOR_ALL, false, false, nullptr), first);

    CInstance* other = Place(enemy, 500, 500);
    other->instanceFlags |= INSTANCE_COLLISION_SPACE_1;
    Collision_ResetTrees(true);
    CDS_List space0;
    Command_CollisionRectangle(nullptr, 502, 502, 503, 503, SELECTOR_ALL, false, false, &space0);
    EXPECT_EQ(HitsOf(space0), (Hits{first})) << "the caller's space only";
}

TEST_F(CollisionTest, PlaceTestsIgnoreSelfAndRestoreIt) {
    CInstance* self = Place(wall, 0, 0);
    CInstance* other = Place(wall, 20, 0);
    CInstance* ghost = Place(enemy, 30, 0);
    EXPECT_TRUE(self->PlaceFree(0, 0)) << "its own position";
    EXPECT_FALSE(self->PlaceFree(15, 0));
    EXPECT_TRUE(self->PlaceFree(33, 0)) << "not solid";
    EXPECT_FALSE(self->PlaceEmpty(33, 0, SELECTOR_ALL));
    EXPECT_TRUE(self->PlaceEmpty(33, 0, wall));
    EXPECT_EQ(self->InstancePlace(25, 0, SELECTOR_ALL, nullptr), other);
    CDS_List list;
    EXPECT_EQ(self->InstancePlace(25, 0, SELECTOR_ALL, &list), nullptr);
    EXPECT_EQ(HitsOf(list), (Hits{other, ghost}));
    EXPECT_EQ(self->x, 0.0f);
    ExpectBox(self, 0, 0, 10, 10);
    EXPECT_EQ(Command_CollisionPoint(nullptr, 5, 5, SELECTOR_ALL, false, false, nullptr), self);

    Collision_SetRollbackMode();
    other->instanceFlags |= INSTANCE_MANAGED;
    Collision_ResetTrees(true);
    EXPECT_FALSE(other->instanceFlags & INSTANCE_IN_TREE) << "managed instances stay out";
    EXPECT_FALSE(self->PlaceFree(15, 0)) << "a rollback game walks the room";
    Collision_ClearRollbackMode();
    EXPECT_TRUE(other->instanceFlags & INSTANCE_IN_TREE);
}

TEST_F(CollisionTest, PositionQueries) {
    CInstance* w = Place(wall, 0, 0);
    CInstance* far = Place(wall, 0, 100);
    far->instanceFlags |= INSTANCE_COLLISION_SPACE_2;
    EXPECT_EQ(Command_InstancePosition(5, 5, SELECTOR_ALL, 0, nullptr), w);
    EXPECT_TRUE(Position_IsOccupied(5, 105, 2));
    EXPECT_FALSE(Position_IsOccupied(5, 105, 0));
    EXPECT_FALSE(Position_IsOccupied(50, 50, 0));
}

TEST_F(CollisionTest, MoveContactStepsAndOutside) {
    struct Case {
        const char* what;
        float maxDistance;
        float wallX; // none when < 0
        float endX;
    };
    const Case cases[] = {
        {"no limit stops at 1000", 0, -1, 1000},
        {"2.5 rounds to 2", 2.5f, -1, 2},
        {"3.5 rounds to 4", 3.5f, -1, 4},
        {"stops touching the wall", 0, 30, 20},
    };
    int32_t mover = DefineObject("o_mover", 0, box10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* m = Place(mover, 0, 0);
        CInstance* w = c.wallX >= 0 ? Place(wall, c.wallX, 0) : nullptr;
        m->MoveContact(0, c.maxDistance, false);
        EXPECT_NEAR(m->x, c.endX, 1e-3f);
        EXPECT_NEAR(m->y, 0, 1e-3f);
        Command_DestroyInstance(m, false);
        if (w) Command_DestroyInstance(w, false);
        g_CurrentRoom->RemoveDeadInstances(false);
    }
    CInstance* m = Place(mover, 25, 0);
    Place(wall, 30, 0);
    m->MoveContact(0, 0, false);
    EXPECT_EQ(m->x, 25.0f) << "already blocked: no move";
    m->MoveOutside(180, 0, false);
    EXPECT_NEAR(m->x, 20, 1e-3f);
}

TEST_F(CollisionTest, PreciseBounceRoundsTheDirectionToTens) {
    // A tall wall 2.5 pixels right of the mover: every try steeper than 50 degrees is blocked.
    int32_t tall = DefineObject("o_tall", OBJECT_SOLID, DefineSprite(0, 0, 9, 199));
    int32_t mover = DefineObject("o_mover", 0, box10);
    struct Case {
        float direction;
        float bounced;
    };
    // 45: A = 40 (4.5 to even), G = -60, F = 60 -> 140. 55: A = 60, G = -60, F = 70 -> 130.
    const Case cases[] = {{45, 140}, {55, 130}, {0, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CInstance* m = Place(mover, 0, 100);
        CInstance* w = Place(tall, 12.5f, 0);
        m->SetSpeed(0);
        m->SetDirection(c.direction);
        m->SetSpeed(4);
        m->Bounce(true, false);
        EXPECT_NEAR(m->direction, c.bounced, 1e-3f);
        Command_DestroyInstance(m, false);
        Command_DestroyInstance(w, false);
        g_CurrentRoom->RemoveDeadInstances(false);
    }
    CInstance* free = Place(mover, 500, 500);
    free->SetDirection(45);
    free->SetSpeed(4);
    free->Bounce(true, false);
    EXPECT_NEAR(free->direction, 45, 1e-3f) << "nothing blocked";
}

TEST_F(CollisionTest, SimpleBounceNegatesTheBlockedAxes) {
    int32_t mover = DefineObject("o_mover", 0, box10);
    struct Case {
        const char* what;
        float wallX, wallY;
        float h, v;
        float h2, v2;
    };
    const Case cases[] = {
        {"wall right", 12, 0, 4, 1, -4, 1},
        {"floor below", 0, 12, 1, 4, 1, -4},
        {"corner ahead", 13, 13, 4, 4, -4, -4},
        {"nothing", 100, 100, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* m = Place(mover, 0, 0);
        CInstance* w = Place(wall, c.wallX, c.wallY);
        m->SetHSpeed(c.h);
        m->SetVSpeed(c.v);
        m->Bounce(false, false);
        EXPECT_NEAR(m->hspeed, c.h2, 1e-4f);
        EXPECT_NEAR(m->vspeed, c.v2, 1e-4f);
        Command_DestroyInstance(m, false);
        Command_DestroyInstance(w, false);
        g_CurrentRoom->RemoveDeadInstances(false);
    }
}

TEST_F(CollisionTest, SnapAndMoveTowards) {
    CInstance* m = Place(DefineObject("o_mover", 0, box10), 13, 27);
    m->MoveSnap(0, 10);
    EXPECT_EQ(m->x, 13.0f) << "a snap of 0 keeps the coordinate";
    EXPECT_EQ(m->y, 30.0f);
    m->MoveSnap(10, -1);
    EXPECT_EQ(m->x, 10.0f);
    m->SetPosition(15, 25);
    m->MoveSnap(10, 10);
    EXPECT_EQ(m->x, 20.0f) << "1.5 rounds to even";
    EXPECT_EQ(m->y, 20.0f) << "2.5 rounds to even";
    m->MoveTowardsPoint(20, 40, 3);
    EXPECT_NEAR(m->direction, 270, 1e-3f);
    EXPECT_NEAR(m->speed, 3, 1e-4f);
    EXPECT_NEAR(m->vspeed, 3, 1e-4f);
}
