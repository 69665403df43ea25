// The activation built-ins and their cached snapshots.
#include <initializer_list>

#include "Files/Function/Function_Game.h"
#include "Files/Object/Object_Lists.h"
#include "runner/Files/Function/GameFixture.h"

namespace {

class GameActivationTest : public GameBuiltinTest {
protected:
    void SetUp() override {
        GameBuiltinTest::SetUp();
        object = DefineObject("o_a", 0, DefineSprite(0, 0, 9, 9));
        bare = DefineObject("o_bare");
    }

    void Call(const char* name, CInstance* self, std::initializer_list<double> values) {
        BuiltinFunction fn = Builtin(name);
        ASSERT_NE(fn, nullptr);
        std::vector<RValue> args;
        for (double d : values) {
            RValue v;
            v.flags = 0;
            RValue_InitReal(&v, d);
            args.push_back(v);
        }
        Value result;
        fn(result.v, self, nullptr, static_cast<int32_t>(args.size()), args.data());
    }
    static bool Deactivated(const CInstance* i) { return i->instanceFlags & INSTANCE_DEACTIVATED; }

    int32_t object = -1;
    int32_t bare = -1;
};

TEST_F(GameActivationTest, DeactivateAllSparesTheCallerAndActivateAllBringsBackEverySpace) {
    CInstance* caller = Place(object, 0, 0);
    CInstance* a = Place(object, 50, 0);
    CInstance* ui = Place(object, 100, 0);
    ui->instanceFlags |= INSTANCE_COLLISION_SPACE_1;

    Call("instance_deactivate_all", caller, {1});
    EXPECT_FALSE(Deactivated(caller));
    EXPECT_TRUE(Deactivated(a));
    EXPECT_FALSE(Deactivated(ui)) << "only the caller's space";
    UpdateActiveLists();
    EXPECT_TRUE(g_CurrentRoom->deactivated.Contains(a));

    Call("instance_deactivate_all", caller, {0, 3});
    EXPECT_TRUE(Deactivated(caller));
    EXPECT_TRUE(Deactivated(ui));
    Call("instance_activate_all", nullptr, {0});
    EXPECT_FALSE(Deactivated(a)) << "activated before the lists were applied";
    EXPECT_TRUE(Deactivated(ui));
    Call("instance_activate_all", nullptr, {3});
    EXPECT_FALSE(Deactivated(ui));
    UpdateActiveLists();
    EXPECT_EQ(g_CurrentRoom->deactivated.count, 0);
}

TEST_F(GameActivationTest, ActivateObjectTestsTheSpaceOnlyForObjects) {
    CInstance* caller = Place(object, 0, 0);
    CInstance* ui = Place(object, 0, 0);
    CInstance* uiToo = Place(object, 0, 0);
    for (CInstance* i : {ui, uiToo}) {
        i->instanceFlags |= INSTANCE_COLLISION_SPACE_1;
        i->Deactivate();
    }
    UpdateActiveLists();
    Call("instance_activate_object", caller, {static_cast<double>(object)});
    EXPECT_TRUE(Deactivated(ui)) << "an object: the caller's space only";
    Call("instance_activate_object", caller, {static_cast<double>(ui->id)});
    EXPECT_FALSE(Deactivated(ui)) << "an id: whatever its space";
    Call("instance_activate_object", caller, {static_cast<double>(object), 1});
    EXPECT_FALSE(Deactivated(uiToo));

    Call("instance_deactivate_object", caller, {SELECTOR_SELF});
    EXPECT_TRUE(Deactivated(caller));
    Call("instance_activate_object", caller, {SELECTOR_SELF});
    EXPECT_FALSE(Deactivated(caller));
}

TEST_F(GameActivationTest, RegionsTestBoxesAndBarePositions) {
    CInstance* caller = Place(object, 0, 0);    // box 0..9
    CInstance* inside = Place(object, 20, 20);  // box 20..29, touches the region
    CInstance* outside = Place(object, 60, 60); // wholly outside
    CInstance* barePoint = Place(bare, 45, 45); // no sprite: its position is outside the region

    // Region 15..40 by 15..40; inside = true deactivates what touches it; the caller is not in it.
    Call("instance_deactivate_region", caller, {15, 15, 25, 25, 1, 1});
    EXPECT_TRUE(Deactivated(inside));
    EXPECT_FALSE(Deactivated(outside));
    EXPECT_FALSE(Deactivated(caller)) << "notme only restores a deactivated caller";

    Call("instance_deactivate_region", caller, {15, 15, 25, 25, 0, 1});
    EXPECT_TRUE(Deactivated(outside)) << "inside = false: the instances wholly outside";
    EXPECT_FALSE(Deactivated(caller)) << "outside but spared";
    UpdateActiveLists();

    barePoint->Deactivate();
    UpdateActiveLists();
    // Activating the outside instances by a region the bare one's position misses.
    Call("instance_activate_region", caller, {15, 15, 25, 25, 0});
    EXPECT_TRUE(Deactivated(inside));
    EXPECT_FALSE(Deactivated(outside));
    EXPECT_FALSE(Deactivated(barePoint)) << "tested by its position (45, 45)";
    Call("instance_activate_region", caller, {15, 15, 25, 25, 1});
    EXPECT_FALSE(Deactivated(inside));
}

TEST_F(GameActivationTest, ReusedSnapshotsNeverReachRemovedInstances) {
    CInstance* caller = Place(object, 0, 0);
    std::vector<CInstance*> others;
    for (int k = 0; k < 40; ++k) others.push_back(Place(object, 0, 0)); // past the first capacity
    Call("instance_deactivate_all", caller, {1});
    UpdateActiveLists();
    Call("instance_activate_all", nullptr, {0});
    Call("instance_activate_all", nullptr, {0}); // repeated in one step
    Call("instance_deactivate_all", caller, {1});
    UpdateActiveLists();
    Call("instance_activate_object", caller, {static_cast<double>(bare)}); // a fresh deactivated snapshot

    // Destroyed without events (no stale mark of its own), then freed by the room.
    others[3]->instanceFlags |= INSTANCE_DESTROYED;
    ++g_PendingDestroyCount;
    g_CurrentRoom->RemoveDeadInstances(true);
    Call("instance_activate_all", nullptr, {0}); // ASan catches a freed entry
    UpdateActiveLists();
    EXPECT_EQ(g_CurrentRoom->active.count, 40);
    EXPECT_EQ(g_CurrentRoom->deactivated.count, 0);
}

} // namespace
