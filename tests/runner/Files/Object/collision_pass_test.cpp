// The R-tree, the collision trees' membership and the collision pass against brute force.
#include <random>
#include <set>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

using Tree = CollisionTree;

CInstance* Fake(uintptr_t n) { return reinterpret_cast<CInstance*>(n * 64); }
Tree::Rect Box(float x, float y, float w = 1, float h = 1) { return {{x, y}, {x + w, y + h}}; }

class CollisionPassTest : public CommandTest {
protected:
    int32_t box10 = -1;
    std::vector<std::pair<int32_t, int32_t>> seen; // (self id, other id) of collision events
    void SetUp() override {
        CommandTest::SetUp();
        box10 = DefineSprite(0, 0, 9, 9);
    }
    TestHandler Collide(int32_t other) {
        return {4, other, [this](CInstance* self, CInstance* o) { seen.push_back({self->id, o->id}); }};
    }
};

} // namespace

TEST(RTreeTest, SplitsDissolvesAndFallsBackToTheRootCover) {
    Tree tree(4);
    for (uintptr_t k = 1; k <= 6; ++k) tree.Insert(Box(static_cast<float>(k) * 10, 0), Fake(k));
    EXPECT_EQ(tree.Depth(), 0);
    tree.Insert(Box(70, 0), Fake(7));
    ASSERT_EQ(tree.Depth(), 1) << "the seventh entry splits the leaf root";
    EXPECT_EQ(tree.Root()->count, 2);
    EXPECT_GE(tree.Root()->branch[0].child->count, 2);
    EXPECT_GE(tree.Root()->branch[1].child->count, 2);
    EXPECT_EQ(tree.Check(), 7);

    // Touching boxes overlap.
    float lo[2] = {11, 1}, hi[2] = {20, 5};
    int32_t hits = tree.Search(lo, hi, [](CInstance*, void*) { return true; }, nullptr);
    EXPECT_EQ(hits, 2);
    EXPECT_FALSE(tree.locked);

    // A stale box still finds its entry through the root's cover; an unknown entry changes nothing.
    EXPECT_TRUE(tree.Remove(Box(500, 500), Fake(3))) << "not under that box";
    EXPECT_FALSE(tree.Remove(tree.Cover(tree.Root()), Fake(3)));
    EXPECT_TRUE(tree.Remove(tree.Cover(tree.Root()), Fake(99)));
    EXPECT_EQ(tree.Check(), 6);
    for (uintptr_t k : {1, 2, 4, 5, 6}) EXPECT_FALSE(tree.Remove(Box(static_cast<float>(k) * 10, 0), Fake(k)));
    EXPECT_EQ(tree.Depth(), 0) << "a root left with one branch gives way to its child";
    EXPECT_EQ(tree.Check(), 1);
}

TEST(RTreeTest, RandomInsertsAndRemovesKeepTheStructure) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 1000);
    Tree tree(16);
    std::vector<std::pair<Tree::Rect, uintptr_t>> live;
    for (int round = 0; round < 3000; ++round) {
        bool insert = live.empty() || rng() % 3 != 0;
        if (insert) {
            Tree::Rect r = Box(pos(rng), pos(rng), 5, 5);
            live.push_back({r, static_cast<uintptr_t>(round + 1)});
            tree.Insert(r, Fake(static_cast<uintptr_t>(round + 1)));
        } else {
            size_t k = rng() % live.size();
            EXPECT_FALSE(tree.Remove(live[k].first, Fake(live[k].second)));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (round % 250 == 0) {
            ASSERT_EQ(tree.Check(), static_cast<int32_t>(live.size())) << round;
        }
    }
    float lo[2] = {100, 100}, hi[2] = {400, 300};
    std::set<CInstance*> found;
    tree.Search(lo, hi, [](CInstance* i, void* c) {
        static_cast<std::set<CInstance*>*>(c)->insert(i);
        return true;
    }, &found);
    std::set<CInstance*> expected;
    for (auto& [r, n] : live)
        if (Tree::Overlap(r, Box(100, 100, 300, 200))) expected.insert(Fake(n));
    EXPECT_EQ(found, expected);
}

TEST_F(CollisionPassTest, OnlyCollidingOrSolidOrAskedForInstancesEnterTheTrees) {
    int32_t quiet = DefineObject("o_quiet", 0, box10);
    TestObject a;
    a.name = "o_a";
    a.sprite = box10;
    a.handlers = {Collide(quiet)};
    int32_t withHandler = Object_Define(a);
    ObjectLists_Build();
    CInstance* q = Place(quiet, 0, 0);
    CInstance* h = Place(withHandler, 50, 0);
    Collision_ResetTrees(true);
    EXPECT_TRUE(q->instanceFlags & INSTANCE_IN_TREE) << "the other object of a handler takes part";
    EXPECT_TRUE(h->instanceFlags & INSTANCE_IN_TREE);
}

TEST_F(CollisionPassTest, PairsMatchBruteForceInThreeSpaces) {
    // P (with child C) handles collisions with Q; Q handles nothing; R has no collision handlers.
    TestObject p;
    p.name = "o_p";
    p.sprite = box10;
    int32_t pIndex = 0;
    TestObject q;
    q.name = "o_q";
    q.sprite = box10;
    int32_t qIndex = 1;
    p.handlers = {Collide(qIndex)};
    ASSERT_EQ(Object_Define(p), pIndex);
    ASSERT_EQ(Object_Define(q), qIndex);
    TestObject c;
    c.name = "o_c";
    c.sprite = box10;
    c.parent = pIndex;
    c.handlers = {Collide(pIndex)}; // C also handles its own kind
    int32_t cIndex = Object_Define(c);
    int32_t rIndex = DefineObject("o_r", 0, box10);
    ObjectLists_Build();

    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> pos(0, 300), step(-4, 4);
    std::vector<CInstance*> all;
    const int32_t kinds[] = {pIndex, qIndex, cIndex, rIndex};
    for (int k = 0; k < 120; ++k) {
        CInstance* i = Place(kinds[k % 4], pos(rng), pos(rng));
        uint32_t space = rng() % 3;
        if (space == 1) i->instanceFlags |= INSTANCE_COLLISION_SPACE_1;
        if (space == 2) i->instanceFlags |= INSTANCE_COLLISION_SPACE_1 | INSTANCE_COLLISION_SPACE_2;
        all.push_back(i);
    }
    Collision_ResetTrees(true);
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        for (CInstance* i : all) {
            i->xprevious = i->x;
            i->yprevious = i->y;
            if (rng() % 2) i->SetPosition(i->x + step(rng), i->y + step(rng));
        }
        seen.clear();
        HandleCollision();
        std::set<std::pair<int32_t, int32_t>> got(seen.begin(), seen.end());
        std::set<std::pair<int32_t, int32_t>> expected;
        for (CInstance* a : all)
            for (CInstance* b : all) {
                if (a == b || Collision_TreeIndexFor(a) != Collision_TreeIndexFor(b)) continue;
                if (!a->objectDef->GetEvent(4, b->object_index) || !Collision_Instance(a, b, true)) continue;
                expected.insert({a->id, b->id});
            }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(seen.size(), got.size()) << "each event once per frame";
        for (int32_t t = 0; t < 3; ++t) {
            Tree* tree = Collision_GetTree(t);
            EXPECT_GE(tree->Check(), 0);
        }
    }
}

TEST_F(CollisionPassTest, SolidPairsStayBackOrMoveOnByTheRoundedOption) {
    int32_t wall = DefineObject("o_wall", OBJECT_SOLID, box10);
    TestObject m;
    m.name = "o_mover";
    m.sprite = box10;
    m.handlers = {Collide(wall)};
    int32_t mover = Object_Define(m);
    ObjectLists_Build();
    for (bool rounded : {false, true}) {
        SCOPED_TRACE(rounded);
        CollisionRoundedMode = rounded;
        CInstance* w = Place(wall, 20, 0);
        CInstance* i = Place(mover, 5, 0);
        Collision_ResetTrees(true);
        HandleCollision();
        i->xprevious = i->x;
        i->hspeed = 10;
        i->SetPosition(15, 0); // into the wall
        seen.clear();
        HandleCollision();
        ASSERT_EQ(seen.size(), 1u);
        // Off: back at the previous position. On: moved on by hspeed, then back because
        // the pair still collides.
        EXPECT_EQ(i->x, 5.0f);
        i->hspeed = -20;
        i->xprevious = 5;
        i->SetPosition(15, 0);
        seen.clear();
        HandleCollision();
        EXPECT_EQ(i->x, rounded ? -15.0f : 5.0f) << "moved on only in the rounded mode";
        Command_DestroyInstance(w);
        Command_DestroyInstance(i);
        g_CurrentRoom->RemoveDeadInstances(false);
    }
    CollisionRoundedMode = false;
}
