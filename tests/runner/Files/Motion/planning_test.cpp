// Linear and potential-field stepping, as steps and as paths, and their built-ins.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Game.h"
#include "Files/Motion/Motion_Planning.h"
#include "runner/Files/Path/TestPaths.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

class PlanningTest : public CommandTest {
protected:
    int32_t wallObject = -1, walkerObject = -1;

    void SetUp() override {
        CommandTest::SetUp();
        g_MpPotentialSettings = MpPotentialSettings{};
        int32_t box = DefineSprite(0, 0, 9, 9);
        wallObject = DefineObject("o_wall", OBJECT_SOLID, box);
        walkerObject = DefineObject("o_walker", 0, box);
    }
    void TearDown() override {
        Path_FreeAll();
        g_MpPotentialSettings = MpPotentialSettings{};
        CommandTest::TearDown();
    }
};

} // namespace

TEST_F(PlanningTest, LinearStepLandsOnANearGoalWhetherOrNotItMoves) {
    CInstance* w = Place(walkerObject, 100, 100);
    EXPECT_TRUE(w->MpLinearStep(103, 100, 4, -3, false));
    EXPECT_EQ(w->x, 103.0f);
    Place(wallObject, 108, 100);
    EXPECT_TRUE(w->MpLinearStep(106, 100, 4, -3, false)) << "the goal is within one step";
    EXPECT_EQ(w->x, 103.0f) << "but blocked: the instance stays";
    CInstance* u = Place(walkerObject, 300, 300);
    EXPECT_FALSE(u->MpLinearStep(300, 250, 10, -3, false));
    EXPECT_EQ(u->y, 290.0f);
    EXPECT_EQ(u->direction, 90.0f);
    EXPECT_TRUE(u->MpLinearStep(300, 290, 10, -3, false)) << "already there";
}

TEST_F(PlanningTest, LinearPathStopsBeforeAnObstacleAndPutsTheInstanceBack) {
    CInstance* w = Place(walkerObject, 0, 100);
    w->SetDirection(45);
    Place(wallObject, 35, 100);
    int32_t path = MakePath({{1, 1, 100}});
    EXPECT_FALSE(w->MpLinearPath(path, 100, 100, 10, -3, false));
    CPathAsset* p = Path_GetByIndex(path);
    ASSERT_EQ(p->GetPointCount(), 3);
    EXPECT_EQ(p->GetPoint(0).x, 0.0f);
    EXPECT_EQ(p->GetPoint(2).x, 20.0f) << "the last free step before the wall";
    EXPECT_EQ(w->x, 0.0f);
    EXPECT_EQ(w->direction, 45.0f);
    EXPECT_FALSE(w->MpLinearPath(path, 100, 100, 0, -3, false));
    EXPECT_EQ(p->GetPointCount(), 3) << "a step of 0 leaves the path";
    EXPECT_TRUE(w->MpLinearPath(path, 0, 30, 10, -3, false));
    ASSERT_EQ(p->GetPointCount(), 8) << "the start, six steps and the goal";
    EXPECT_EQ(p->GetPoint(6).y, 40.0f);
    EXPECT_EQ(p->GetPoint(7).y, 30.0f);
}

TEST_F(PlanningTest, SettingsAreRaisedToOne) {
    SetMpPotentialSettings(0, 0, 0, false);
    EXPECT_EQ(g_MpPotentialSettings.maxRotation, 1.0f);
    EXPECT_EQ(g_MpPotentialSettings.rotationStep, 1.0f);
    EXPECT_EQ(g_MpPotentialSettings.aheadFactor, 1.0f);
    EXPECT_FALSE(g_MpPotentialSettings.onSpot);
}

TEST_F(PlanningTest, PotentialStepTurnsAtMostMaxRotation) {
    CInstance* w = Place(walkerObject, 100, 100);
    w->SetDirection(0);
    EXPECT_FALSE(w->MpPotentialStep(100, 0, 5, -3, false));
    EXPECT_EQ(w->direction, 30.0f) << "facing right, the goal straight up: 30 degrees at most";
    EXPECT_FALSE(w->MpPotentialStep(100, 0, 5, -3, false));
    EXPECT_GT(w->direction, 30.0f);
    EXPECT_LE(w->direction, 60.0f) << "again at most 30 degrees more";
    EXPECT_TRUE(w->MpPotentialStep(w->x, w->y - 3, 5, -3, false));
}

TEST_F(PlanningTest, PotentialPathAroundAnObstacleAndItsLimits) {
    CInstance* w = Place(walkerObject, 0, 100);
    Place(wallObject, 40, 90);
    Place(wallObject, 40, 100);
    Place(wallObject, 40, 110);
    int32_t path = MakePath({});
    EXPECT_TRUE(w->MpPotentialPath(path, 100, 100, 5, 4, -3, false));
    CPathAsset* p = Path_GetByIndex(path);
    EXPECT_EQ(p->GetPoint(p->GetPointCount() - 1).x, 100.0f);
    EXPECT_EQ(w->x, 0.0f) << "put back";
    EXPECT_FALSE(w->MpPotentialPath(path, 100, 100, 5, 1, -3, false)) << "factor 1 allows no detour";
    EXPECT_FALSE(w->MpPotentialPath(path, 100, 100, 5, 0.5f, -3, false));
}

TEST_F(PlanningTest, BoxedInTurnsOnTheSpotAndGivesUpAfterAHundredStalls) {
    CInstance* w = Place(walkerObject, 100, 100);
    for (float x : {88.0f, 100.0f, 112.0f})
        for (float y : {88.0f, 100.0f, 112.0f})
            if (x != 100 || y != 100) Place(wallObject, x, y);
    w->SetDirection(0);
    EXPECT_FALSE(w->MpPotentialStep(200, 100, 5, -3, false));
    EXPECT_EQ(w->x, 100.0f);
    EXPECT_EQ(w->direction, 30.0f);
    int32_t path = MakePath({});
    EXPECT_FALSE(w->MpPotentialPath(path, 200, 100, 5, 10, -3, false));
    EXPECT_EQ(Path_GetByIndex(path)->GetPointCount(), 1 + 101) << "the start and 101 moves without progress";
    EXPECT_EQ(w->direction, 30.0f);
}

TEST_F(PlanningTest, ObjectFormsTestAgainstTheGivenObjectOnly) {
    CInstance* w = Place(walkerObject, 100, 100);
    Place(walkerObject, 110, 100); // not solid, but named
    EXPECT_FALSE(w->MpLinearStep(200, 100, 10, walkerObject, true));
    EXPECT_EQ(w->x, 100.0f);
    EXPECT_FALSE(w->MpLinearStep(200, 100, 10, -3, false)) << "no solid instance there";
    EXPECT_EQ(w->x, 110.0f);
}

TEST_F(PlanningTest, BuiltinsNeedAnInstanceAndAnExistingPath) {
    int32_t id = -1;
    if (!Function_Find("mp_linear_path", &id)) Game_RegisterBuiltins();
    ASSERT_TRUE(Function_Find("mp_linear_path", &id));
    BuiltinFunction linearPath = g_BuiltinFunctions[id].implementation;
    ASSERT_TRUE(Function_Find("path_start", &id));
    BuiltinFunction pathStart = g_BuiltinFunctions[id].implementation;
    CInstance* w = Place(walkerObject, 0, 0);
    RValue result, args[5];
    result.flags = 0;
    RValue_InitUndefined(&result);
    for (RValue& a : args) {
        a.flags = 0;
        RValue_InitReal(&a, 0);
    }
    RValue_InitReal(&args[0], 5);
    EXPECT_EQ(ErrorFrom([&] { linearPath(result, w, w, 5, args); }), "Trying to assign to a non-existing path.");
    EXPECT_EQ(ErrorFrom([&] { linearPath(result, nullptr, nullptr, 5, args); }), "current self is not an instance");
    EXPECT_EQ(ErrorFrom([&] { pathStart(result, nullptr, nullptr, 4, args); }),
              "path_start :: function cannot be called from outside the scope of an instance");
}
