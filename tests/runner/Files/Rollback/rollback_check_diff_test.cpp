// The dangling-reference check and the state diff, with their exact console lines.
#include <cmath>

#include "Files/Rollback/Rollback_Dangling.h"
#include "Files/Rollback/Rollback_StateDiff.h"
#include "runner/Files/Rollback/RollbackFixture.h"

namespace {

std::string Warning(const char* variable) {
    return std::string("Warning! Object referenced in variable '") + variable +
           "' does not exist in the current room. Likely caused by creating the object in a different room. This "
           "reference will be replaced with 'undefined' in Rollback state.\n";
}

class DanglingTest : public RollbackTest {
protected:
    static void SetRef(VXObjectBase* holder, const char* name, int32_t id) {
        RValue r = RefValue(REFTAG_INSTANCE, id);
        holder->AddNamedValue(name, &r, 0);
    }
    std::vector<std::string> Warnings() const { return Lines("Warning! Object referenced"); }
};

TEST_F(DanglingTest, PersistentManagedInstancesWarnAboutReferencesOutsideTheRoom) {
    const int32_t keeper = Managed("o_keeper", true);
    const int32_t walker = Managed("o_walker");
    CInstance* p = Place(keeper, 0, 0);
    CInstance* np = Place(walker, 0, 0);
    CInstance* live = Place(walker, 0, 0);
    CInstance* unmanaged = Place(DefineObject("o_scenery"), 0, 0);
    CInstance* dying = Place(walker, 0, 0);
    dying->instanceFlags |= INSTANCE_DESTROY_PENDING;
    SetRef(p, "dg_gone", 999999);
    SetRef(np, "dg_gone_np", 999999);
    SetRef(p, "dg_live", live->id);
    SetRef(p, "dg_unmanaged", unmanaged->id);
    SetRef(p, "dg_dying", dying->id);
    RValue sprite = RefValue(0x1000001, 999999);
    p->AddNamedValue("dg_sprite", &sprite, 0);
    SetObject(p, "dg_instance", unmanaged);
    Rollback_CheckDanglingReferences();
    std::vector<std::string> w = Warnings();
    std::sort(w.begin(), w.end());
    std::vector<std::string> expected{Warning("dg_gone"), Warning("dg_unmanaged"), Warning("dg_dying")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(w, expected) << "not for a live managed instance, an instance object, an asset reference, or a "
                              "non-persistent holder";
}

TEST_F(DanglingTest, ArraysAndStructsAreWalkedOnceNamingTheirVariable) {
    const int32_t keeper = Managed("o_keeper2", true);
    CInstance* p = Place(keeper, 0, 0);
    CInstance* q = Place(keeper, 0, 0);
    RValueArray* array = SetArray(p, "dg_list", {0, 0, 0, 0});
    for (int32_t k = 0; k < 3; ++k)
        array->items[k] = RefValue(REFTAG_INSTANCE, 999990 + k);
    VXObjectBase* shared = NewStruct();
    SetRef(shared, "dg_member", 888888);
    SetObject(shared, "dg_loop", shared);
    SetObject(p, "dg_struct", shared);
    SetObject(q, "dg_struct_too", shared);
    Rollback_CheckDanglingReferences();
    std::vector<std::string> w = Warnings();
    std::sort(w.begin(), w.end());
    EXPECT_EQ(w, (std::vector<std::string>{Warning("dg_list"), Warning("dg_list"), Warning("dg_list"),
                                           Warning("dg_member")}));
}

class DiffTest : public RollbackTest {
protected:
    std::vector<std::string> RunDiff(const std::vector<uint8_t>& base, const std::vector<uint8_t>& rollback) {
        console.clear();
        StateDiff diff;
        diff.Run(base.data(), static_cast<int32_t>(base.size()), rollback.data(), static_cast<int32_t>(rollback.size()));
        // Only the lines between the banner, the byte position line and the closing banner.
        EXPECT_GE(console.size(), 3u);
        if (console.size() < 3) return {};
        EXPECT_EQ(console.front(), "============= Diff =============\n");
        EXPECT_EQ(console.back(), "=========== End Diff ===========\n");
        // The state lengths differ whenever a value's size does: that line is left out.
        std::vector<std::string> lines;
        for (auto l = console.begin() + 2; l != console.end() - 1; ++l)
            if (l->rfind("Diff in state len", 0) != 0) lines.push_back(*l);
        return lines;
    }
};

TEST_F(DiffTest, FieldsThatDifferPrintOneLineEach) {
    const int32_t o = Managed("o_diff");
    CInstance* i = Place(o, 1, 0);
    i->alarm[1] = 5;
    i->alarm[4] = 6;
    i->AddNamedReal("df_real", 0.1, 0);
    const std::vector<uint8_t> base = SaveState(3);
    i->x = 2;
    i->alarm[1] = 7;
    i->alarm[4] = 8;
    i->AddNamedReal("df_real", 0.1 + 1e-12, 0); // below single precision
    EXPECT_EQ(RunDiff(base, SaveState(3)),
              (std::vector<std::string>{"Instance 0 (o_diff) diff in i_x: 1.000000 2.000000\n",
                                        "Instance 0 (o_diff) diff in timer[]: 5 7\n",
                                        "Instance 0 (o_diff) diff in timer[]: 6 8\n"}));
    i->AddNamedReal("df_real", std::nan(""), 0);
    const std::vector<uint8_t> nan = SaveState(3);
    EXPECT_EQ(RunDiff(nan, nan), (std::vector<std::string>{"Instance 0 (o_diff) diff in varMap.df_real: nan nan\n"}));

    std::vector<uint8_t> longer = base;
    longer.push_back(0);
    console.clear();
    StateDiff diff;
    diff.Run(base.data(), static_cast<int32_t>(base.size()), longer.data(), static_cast<int32_t>(longer.size()));
    EXPECT_EQ(console, (std::vector<std::string>{
                           "============= Diff =============\n",
                           "Diff at byte position " + std::to_string(base.size()) + "\n",
                           "Diff in state len: base: " + std::to_string(base.size()) + " rollback: " +
                               std::to_string(longer.size()) + "\n",
                           "=========== End Diff ===========\n"}));
    std::vector<uint8_t> otherFrame = SaveState(4);
    EXPECT_EQ(RunDiff(base, otherFrame).front(), "Diff in current frame: base: 3 rollback: 4\n");
}

TEST_F(DiffTest, SharingThatDiffersShowsInTheGraphStructure) {
    CInstance* i = Place(Managed("o_share"), 0, 0);
    VXObjectBase* shared = NewStruct();
    shared->AddNamedReal("dg_a", 1, 0);
    shared->AddNamedReal("dg_b", 2, 0);
    SetObject(shared, "dg_me", shared);
    SetObject(i, "dg_first", shared);
    SetObject(i, "dg_second", shared);
    const std::vector<uint8_t> base = SaveState(1);
    EXPECT_TRUE(RunDiff(base, base).empty()) << "a struct holding itself is walked once";
    VXObjectBase* copy = NewStruct();
    copy->AddNamedReal("dg_a", 1, 0);
    copy->AddNamedReal("dg_b", 2, 0);
    SetObject(copy, "dg_me", copy);
    SetObject(i, "dg_second", copy);
    const std::vector<std::string> lines = RunDiff(base, SaveState(1));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& l : lines)
        EXPECT_EQ(l, "Instance 0 (o_share) diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n");
}

TEST_F(DiffTest, ArraysOfDifferentLengthsAndCurvesOfDifferentChannelCounts) {
    CInstance* i = Place(Managed("o_lengths"), 0, 0);
    SetArray(i, "dl_list", {1, 2});
    CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
    curve->SetChannelCount(1);
    curve->SetChannel(0, new CAnimCurveChannel());
    SetObject(i, "dl_curve", curve);
    const std::vector<uint8_t> base = SaveState(1);
    SetArray(i, "dl_list", {1, 2, 3});
    CAnimCurve* wider = g_AnimCurveManager.CreateCurve();
    wider->SetChannelCount(2);
    wider->SetChannel(0, new CAnimCurveChannel());
    wider->SetChannel(1, new CAnimCurveChannel());
    SetObject(i, "dl_curve", wider);
    const std::vector<std::string> lines = RunDiff(base, SaveState(1));
    std::vector<std::string> expected{"Instance 0 (o_lengths) diff in varMap.dl_list array lengths: 2 3\n",
                                      "Instance 0 (o_lengths) diff in varMap.dl_curve: 1 2\n"};
    EXPECT_EQ(lines.size(), 2u);
    for (const std::string& e : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e;
}

TEST_F(DiffTest, MemberMapsArePairedByPositionInTheWalk) {
    // Two slots whose hashes share a home slot: the order of adding decides their places.
    const int32_t low = Variable_SlotForName("dm_k0");
    int32_t high = -1;
    for (int32_t n = 1; high < 0; ++n) {
        const int32_t s = Variable_SlotForName(("dm_k" + std::to_string(n)).c_str());
        if (((MemberMap::HashOf(s) ^ MemberMap::HashOf(low)) & 7) == 0) high = s;
    }
    VXObjectBase* base = NewStruct();
    base->AddSlotReal(low, 1, 0);
    base->AddSlotReal(high, 2, 0);
    VXObjectBase* rollback = NewStruct();
    rollback->AddSlotReal(high, 2, 0);
    rollback->AddSlotReal(low, 1, 0);
    console.clear();
    StateDiff diff;
    diff.CompareVarMaps(0, "o_maps", "varMap", base->m_members, rollback->m_members);
    EXPECT_EQ(console, (std::vector<std::string>{
                           "Instance 0 (o_maps) diff in variable ids varMap.dm_k0: " + std::to_string(low) + " " +
                               std::to_string(high) + "\n",
                           "Instance 0 (o_maps) diff in variable ids varMap." + std::string(Variable_NameOfSlot(high)) +
                               ": " + std::to_string(high) + " " + std::to_string(low) + "\n"}));

    MemberMap* empty = MemberMap::Create();
    console.clear();
    diff.CompareVarMaps(4, "o_maps", "varMap", empty, rollback->m_members);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("Diff in number of hashmap elements [4]: orig iter state: 0 rollback iter state: ", 0), 0u);
    MemberMap::Destroy(empty);
}

TEST_F(DiffTest, ValuesOfDifferentKindsPrintTheKindLineOnly) {
    CInstance* i = Place(Managed("o_kinds"), 0, 0);
    i->AddNamedString("dk_value", "text", 0);
    const std::vector<uint8_t> base = SaveState(1);
    SetArray(i, "dk_value", {1});
    EXPECT_EQ(RunDiff(base, SaveState(1)),
              (std::vector<std::string>{"Instance 0 (o_kinds) diff in kind of rvalues of varMap.dk_value: 1 2\n"}));
}

} // namespace
