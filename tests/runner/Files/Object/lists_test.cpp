// Instance lists, the instance iterator, per-event object lists and collision pairs.
#include "Files/Object/Object_Lists.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

class ListsTest : public CommandTest {
protected:
    std::vector<int32_t> Ids(int32_t selector, bool withDeactivated) {
        std::vector<int32_t> ids;
        InstanceIterator it;
        for (it.Init(selector, nullptr, nullptr, withDeactivated); CInstance* i = it.Current(); it.Next()) ids.push_back(i->id);
        return ids;
    }
};

} // namespace

TEST_F(ListsTest, IteratorAddsThisStepsChangesAndActivations) {
    int32_t parent = DefineObject("o_parent");
    int32_t child = DefineObject("o_child", 0, -1, parent);
    int32_t other = DefineObject("o_other");
    CInstance* p = Place(parent, 0, 0);
    CInstance* c = Place(child, 0, 0);
    CInstance* o = Place(other, 0, 0);
    EXPECT_EQ(Object_FindByIndex(parent)->instancesWithDescendants.count, 2);
    EXPECT_EQ(Object_FindByIndex(parent)->instances.count, 1);
    EXPECT_EQ(Ids(parent, false), (std::vector<int32_t>{p->id, c->id}));

    o->ChangeObject(child); // still in o_other's lists until they are updated
    EXPECT_EQ(Ids(parent, false), (std::vector<int32_t>{p->id, c->id, o->id}));
    EXPECT_EQ(Ids(other, false), (std::vector<int32_t>{o->id}));

    // Waiting in the deactivated list with its activation requested: found through the set;
    // with the deactivated list asked for too, found twice.
    Object_RemoveInstance(c->objectDef, c);
    c->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED;
    g_CurrentRoom->deactivated.Append(static_cast<CInstance*>(c));
    c->Activate();
    EXPECT_EQ(Ids(child, false), (std::vector<int32_t>{o->id, c->id}));
    EXPECT_EQ(Ids(child, true), (std::vector<int32_t>{o->id, c->id, c->id}));
    g_CurrentRoom->deactivated.Clear();
    EXPECT_TRUE(Ids(-4, false).empty());
    EXPECT_TRUE(Ids(999, false).empty());
}

TEST_F(ListsTest, EventListsCoverTheirRangesAndPairsIncludeDescendants) {
    TestObject a;
    a.name = "A";
    a.handlers = {{4, 1, {}}, {5, 200, {}}, {5, 65, {}}, {3, 2, {}}};
    int32_t ai = Object_Define(a);
    int32_t b = DefineObject("B");
    int32_t c = DefineObject("C", 0, -1, b);
    int32_t d = DefineObject("D", 0, -1, b);
    int32_t e = DefineObject("E");
    ObjectLists_Build();
    EXPECT_EQ(ObjectLists_Get(5, 65).count, 1);
    EXPECT_EQ(ObjectLists_Get(5, 200).count, 0) << "key 200 lies outside the keyboard range";
    EXPECT_EQ(ObjectLists_Get(4, 1).count, 0) << "collision events have no list";
    EXPECT_EQ(ObjectLists_Get(3, 2).items[0], ai);
    for (int32_t o : {ai, b, c, d}) EXPECT_TRUE(Object_FindByIndex(o)->flags & OBJECT_COLLISION_EVENTS) << o;
    EXPECT_FALSE(Object_FindByIndex(e)->flags & OBJECT_COLLISION_EVENTS);
    auto key = [](uint64_t lo, uint64_t hi) { return lo | (hi << 32); };
    std::vector<uint64_t> pairs = CollisionPairs_Get();
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<uint64_t>{key(0, 1), key(0, 2), key(0, 3)}));
    ObjectLists_Free();
}
