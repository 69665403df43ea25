// Loading saved states into the room: matching, creating and destroying instances, rebuilding
// values, and the round trip of save, change, load and save.
#include <algorithm>

#include "Files/Rollback/Rollback_StateDiff.h"
#include "runner/Files/Rollback/RollbackFixture.h"

namespace {

class RollbackLoadTest : public RollbackTest {
protected:
    std::vector<CInstance*> ManagedInRoom() const {
        std::vector<CInstance*> out;
        for (CInstance* i : g_CurrentRoom->active)
            if ((i->instanceFlags & INSTANCE_MANAGED) && !(i->instanceFlags & INSTANCE_DESTROYED)) out.push_back(i);
        return out;
    }
    static double Number(VXObjectBase* o, const char* name) {
        RValue* v = VXObjectBase_FindNamedMember(o, name);
        return v ? RValue_ToReal(v) : -999;
    }
    static VXObjectBase* ObjectOf(VXObjectBase* o, const char* name) {
        RValue* v = VXObjectBase_FindNamedMember(o, name);
        return v && RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
    }
    // Offset of the value that follows a member name in the bytes.
    static size_t AfterName(const std::vector<uint8_t>& bytes, const char* name) {
        const std::string n(name, std::strlen(name) + 1);
        auto at = std::search(bytes.begin(), bytes.end(), n.begin(), n.end());
        EXPECT_NE(at, bytes.end()) << name;
        return static_cast<size_t>(at - bytes.begin()) + n.size();
    }
    template <typename T> static void Patch(std::vector<uint8_t>* bytes, size_t offset, T value) {
        std::memcpy(bytes->data() + offset, &value, sizeof value);
    }
};

TEST_F(RollbackLoadTest, InstancesThatAreGoneComeBackWithoutCreateEvents) {
    const int32_t o = Managed("o_gone");
    CInstance* a = Place(o, 5, 6);
    a->AddNamedReal("ld_hp", 42, 0);
    const int32_t oldId = a->id;
    std::vector<int32_t> ids;
    const std::vector<uint8_t> section = SaveSection(&ids);
    g_CurrentRoom->RemoveInstance(a, true, true, true);
    events.clear();
    ASSERT_TRUE(LoadSection(section, &ids));
    std::vector<CInstance*> now = ManagedInRoom();
    ASSERT_EQ(now.size(), 1u);
    CInstance* made = now[0];
    EXPECT_NE(made->id, oldId);
    EXPECT_EQ(made->object_index, o);
    EXPECT_EQ(made->x, 5);
    EXPECT_EQ(made->y, 6);
    EXPECT_EQ(Number(made, "ld_hp"), 42);
    EXPECT_TRUE(made->instanceFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(events.empty()) << "no event runs for a recreated instance";
}

TEST_F(RollbackLoadTest, ManagedInstancesTheStateDoesNotListAreDestroyedUnlessTheirDestructionIsDue) {
    const int32_t o = Managed("o_list");
    Rollback_SetFrame(10);
    CInstance* a = Place(o, 0, 0);
    std::vector<int32_t> ids;
    const std::vector<uint8_t> section = SaveSection(&ids);
    CInstance* newer = Place(o, 0, 0);
    CInstance* due = Place(o, 0, 0);
    due->instanceFlags |= INSTANCE_DESTROY_PENDING;
    due->destroyFrame = 10;
    CInstance* later = Place(o, 0, 0);
    later->instanceFlags |= INSTANCE_DESTROY_PENDING;
    later->destroyFrame = 11;
    CInstance* plain = Place(DefineObject("o_plain_kept"), 0, 0);
    a->instanceFlags |= INSTANCE_DESTROY_PENDING; // destroyed during the rolled-back frames
    events.clear();
    ASSERT_TRUE(LoadSection(section, &ids));
    EXPECT_TRUE(newer->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(later->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(due->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(due->instanceFlags & INSTANCE_DESTROY_PENDING);
    EXPECT_FALSE(plain->instanceFlags & INSTANCE_DESTROYED) << "unmanaged instances are not touched";
    EXPECT_FALSE(a->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) << "its flags come from the state";
    EXPECT_EQ(events, (std::vector<std::string>{"12,0:" + std::to_string(newer->id),
                                                "12,0:" + std::to_string(later->id)}))
        << "Clean Up only";
}

TEST_F(RollbackLoadTest, SavedFieldsReturnAndOtherMembersStay) {
    CInstance* a = Place(Managed("o_fields"), 1, 2);
    a->AddNamedReal("ld_saved", 1, 0);
    a->alarm[0] = 30;
    std::vector<int32_t> ids;
    std::vector<uint8_t> section = SaveSection(&ids);
    a->x = 50;
    a->alarm[0] = 3;
    a->AddNamedReal("ld_saved", 9, 0);
    a->AddNamedReal("ld_extra", 7, 0);
    a->instanceFlags |= INSTANCE_ON_LAYER | INSTANCE_IN_TREE;
    a->SetPathSpeed(3);
    ASSERT_TRUE(LoadSection(section, &ids));
    EXPECT_EQ(a->x, 1);
    EXPECT_EQ(a->alarm[0], 30);
    EXPECT_EQ(Number(a, "ld_saved"), 1);
    EXPECT_EQ(Number(a, "ld_extra"), 7) << "a member the state does not name keeps its value";
    EXPECT_TRUE(a->instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_FALSE(a->instanceFlags & INSTANCE_IN_TREE);
    ASSERT_NE(a->pathState, nullptr) << "a block without path record leaves the record";
    EXPECT_EQ(a->pathState->speed, 3);

    // A path position beyond 1 is clamped, and the stored object is ignored for a kept instance.
    a->SetPathPosition(0.5f);
    section = SaveSection(&ids);
    Patch<float>(&section, 4 + ROLLBACK_INSTANCE_FIXED_BYTES + 4, 1.5f);
    Patch<int32_t>(&section, 4 + 4, DefineObject("o_other"));
    ASSERT_TRUE(LoadSection(section, &ids));
    EXPECT_EQ(a->pathState->position, 1.0f);
    EXPECT_EQ(Object_GetName(a->object_index), std::string("o_fields"));
}

TEST_F(RollbackLoadTest, SharedAndCyclicValuesAreRebuilt) {
    CInstance* a = Place(Managed("o_graph"), 0, 0);
    VXObjectBase* shared = NewStruct();
    shared->AddNamedReal("ld_v", 1, 0);
    SetObject(a, "ld_s1", shared);
    SetObject(a, "ld_s2", shared);
    VXObjectBase* cyclic = NewStruct();
    SetObject(cyclic, "ld_self", cyclic);
    SetObject(a, "ld_cycle", cyclic);
    SetArray(a, "ld_a1", {1, 2, 3});
    RValue_Copy(VXObjectBase_GetOrAddNamedMember(a, "ld_a2"), VXObjectBase_FindNamedMember(a, "ld_a1"));
    std::vector<int32_t> ids;
    const std::vector<uint8_t> section = SaveSection(&ids);
    a->AddNamedReal("ld_s1", 0, 0);
    SetObject(a, "ld_s2", NewStruct());
    SetArray(a, "ld_a1", {});
    SetArray(a, "ld_a2", {});
    ASSERT_TRUE(LoadSection(section, &ids));
    VXObjectBase* s1 = ObjectOf(a, "ld_s1");
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1, ObjectOf(a, "ld_s2"));
    EXPECT_EQ(Number(s1, "ld_v"), 1);
    VXObjectBase* c = ObjectOf(a, "ld_cycle");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ObjectOf(c, "ld_self"), c);
    RValue* a1 = VXObjectBase_FindNamedMember(a, "ld_a1");
    RValue* a2 = VXObjectBase_FindNamedMember(a, "ld_a2");
    ASSERT_EQ(RValue_Kind(a1), VALUE_ARRAY);
    EXPECT_EQ(a1->arr, a2->arr);
    EXPECT_EQ(a1->arr->length, 3);
    EXPECT_EQ(a1->arr->items[2].real, 3);
}

TEST_F(RollbackLoadTest, ReferencePositionsMapThroughTheIdList) {
    const int32_t o = Managed("o_pos");
    CInstance* a = Place(o, 0, 0);
    Place(o, 0, 0);
    CInstance* c = Place(o, 0, 0);
    RValue ref = RefValue(REFTAG_INSTANCE, c->id);
    a->AddNamedValue("ld_ref", &ref, 0);
    RValue sprite = RefValue(0x1000001, 4);
    a->AddNamedValue("ld_sprite", &sprite, 0);
    std::vector<int32_t> ids;
    std::vector<uint8_t> section = SaveSection(&ids);
    a->AddNamedReal("ld_ref", 0, 0);
    a->AddNamedReal("ld_sprite", 0, 0);
    ASSERT_TRUE(LoadSection(section, &ids));
    RValue* loaded = VXObjectBase_FindNamedMember(a, "ld_ref");
    EXPECT_EQ(RValue_Kind(loaded), VALUE_REF);
    EXPECT_EQ(loaded->v64, Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(c->id)));
    EXPECT_EQ(VXObjectBase_FindNamedMember(a, "ld_sprite")->v64, sprite.v64) << "an asset reference comes back as it was";

    Patch<int32_t>(&section, AfterName(section, "ld_ref") + 4, 3);
    EXPECT_EQ(ErrorFrom([&] { LoadSection(section, &ids); }),
              "Instance mapping is enabled but we tried to deserialise an out of range index. 3 is not in [0, 3].");
}

TEST_F(RollbackLoadTest, InstancesNamedByObjectValuesAreFoundAfterTheSection) {
    const int32_t o = Managed("o_pending");
    CInstance* a = Place(o, 0, 0);
    CInstance* b = Place(o, 0, 0);
    const int32_t bId = b->id;
    SetObject(a, "ld_partner", b);
    std::vector<int32_t> ids;
    const std::vector<uint8_t> section = SaveSection(&ids);
    g_CurrentRoom->RemoveInstance(b, true, true, true);
    // The instance made for b's block takes b's id again.
    Room_SetLastInstanceId(bId - 1);
    ASSERT_TRUE(LoadSection(section, &ids));
    VXObjectBase* partner = ObjectOf(a, "ld_partner");
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(static_cast<CInstance*>(partner)->id, bId);

    // Without that block the instance exists nowhere.
    CInstance* now = static_cast<CInstance*>(partner);
    g_CurrentRoom->RemoveInstance(now, true, true, true);
    std::vector<int32_t> onlyA{a->id};
    EXPECT_EQ(ErrorFrom([&] { LoadSection(section, &onlyA); }),
              "Couldn't find instance " + std::to_string(bId) + " of object " + std::to_string(o) +
                  " (o_pending) referenced in rollback data.");
}

TEST_F(RollbackLoadTest, WithoutAnIdListEveryBlockMakesAnInstance) {
    const int32_t o = Managed("o_nolist");
    Place(o, 1, 0);
    Place(o, 2, 0);
    const std::vector<uint8_t> section = SaveSection();
    g_CurrentRoom->RemoveManagedInstances();
    ASSERT_TRUE(LoadSection(section, nullptr));
    std::vector<CInstance*> now = ManagedInRoom();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]->x, 1);
    EXPECT_EQ(now[1]->x, 2);
}

TEST_F(RollbackLoadTest, SaveChangeLoadSaveGivesTheSameBytes) {
    const int32_t o = Managed("o_round");
    const int32_t persistent = Managed("o_round_p", true);
    CInstance* a = Place(o, 10, 20);
    CInstance* b = Place(persistent, 30, 40);
    CInstance* c = Place(o, 50, 60);
    VXObjectBase* shared = NewStruct();
    shared->AddNamedString("rt_name", "shared", 0);
    SetArray(shared, "rt_list", {1, 2});
    auto fill = [&](CInstance* i, double k) {
        i->AddNamedReal("rt_real", k, 0);
        i->AddNamedString("rt_text", ("text " + std::to_string(k)).c_str(), 0);
        i->AddNamedBool("rt_flag", k > 1, 0);
        i->AddNamedInt64("rt_big", static_cast<int64_t>(k) << 40, 0);
        SetObject(i, "rt_shared", shared);
        VXObjectBase* own = NewStruct();
        own->AddNamedReal("rt_inner", k * 2, 0);
        SetArray(own, "rt_nested", {k, k + 1, k + 2});
        SetObject(i, "rt_own", own);
        SetArray(i, "rt_array", {k, -k});
        i->alarm[3] = static_cast<int32_t>(k);
    };
    fill(a, 1);
    fill(b, 2);
    fill(c, 3);
    RValue toC = RefValue(REFTAG_INSTANCE, c->id);
    a->AddNamedValue("rt_ref", &toC, 0);
    SetObject(b, "rt_partner", a);
    SetObject(c, "rt_me", c);
    c->SetPathSpeed(2);
    CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
    curve->name = MemoryManager_Strdup("rt_curve");
    curve->SetChannelCount(1);
    auto* channel = new CAnimCurveChannel();
    channel->SetPointCount(2);
    for (int32_t p = 0; p < 2; ++p) {
        auto* point = new CCurvePoint();
        point->posx = static_cast<float>(p);
        point->value = static_cast<float>(p * 3);
        channel->SetPoint(p, point);
    }
    curve->SetChannel(0, channel);
    SetObject(b, "rt_curve", curve);

    std::vector<int32_t> ids;
    const std::vector<uint8_t> first = SaveState(12, &ids);
    for (CInstance* i : {a, b, c}) {
        fill(i, 9);
        i->x += 1;
        i->image_angle = 45;
    }
    a->AddNamedReal("rt_ref", 0, 0);
    SetObject(b, "rt_curve", NewStruct());
    c->SetPathSpeed(7);
    const std::vector<uint8_t> section(first.begin() + 12, first.end() - ROLLBACK_RANDOM_STATE_BYTES);
    ASSERT_TRUE(LoadSection(section, &ids));
    const std::vector<uint8_t> second = SaveState(12);
    EXPECT_EQ(first, second);
    console.clear();
    StateDiff diff;
    diff.Run(first.data(), static_cast<int32_t>(first.size()), second.data(), static_cast<int32_t>(second.size()));
    EXPECT_EQ(console, (std::vector<std::string>{"============= Diff =============\n",
                                                 "Diff at byte position " + std::to_string(first.size()) + "\n",
                                                 "=========== End Diff ===========\n"}));
}

} // namespace
