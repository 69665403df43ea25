// The byte layout of saved states: the header, instance blocks and the value encoding.
#include "runner/Files/Rollback/RollbackFixture.h"

namespace {

constexpr int32_t kMembersAt = 4 + ROLLBACK_INSTANCE_FIXED_BYTES + 6; // member count of the first block

class RollbackFormatTest : public RollbackTest {
protected:
    // Slots taken in this order, so that their ids ascend in it.
    static void Slots(std::initializer_list<const char*> names) {
        for (const char* n : names) Variable_SlotForName(n);
    }
    // The members part of the first block of a one-instance section (count included).
    static std::vector<uint8_t> MembersOf(const std::vector<uint8_t>& section) {
        return std::vector<uint8_t>(section.begin() + kMembersAt, section.end());
    }
    template <typename T> static T At(const std::vector<uint8_t>& b, size_t offset) {
        T v;
        std::memcpy(&v, b.data() + offset, sizeof v);
        return v;
    }
};

TEST_F(RollbackFormatTest, AnEmptyRoomHoldsTheHeaderInputsAndRandomState) {
    RollbackInput_SetDefaultDefinition();
    RollbackInput_ResizeBuffers(2);
    g_RollbackLastInputs.bytes = {9, 8, 7, 6};
    std::vector<int32_t> ids{-1};
    const std::vector<uint8_t> state = SaveState(7, &ids);
    ASSERT_EQ(state.size(), 16u + 4u + 72u);
    Bytes head;
    head.u64(7).s32(g_CurrentRoomIndex).s32(0).u8(9).u8(8).u8(7).u8(6);
    EXPECT_EQ(std::vector<uint8_t>(state.begin(), state.begin() + 20), head.b);
    EXPECT_TRUE(ids.empty()) << "the id list is the single count 0";
}

TEST_F(RollbackFormatTest, AnInstanceWithoutMembersIsOneHundredAndNinetyFourBytes) {
    const int32_t o = Managed("o_block");
    Place(DefineObject("o_unmanaged"), 1, 1);
    CInstance* i = Place(o, 3, 4);
    i->instanceFlags |= INSTANCE_ON_LAYER | INSTANCE_IN_TREE;
    i->alarm[2] = 17;
    i->hoverState = 5;
    std::vector<int32_t> ids;
    const std::vector<uint8_t> section = SaveSection(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{i->id})) << "unmanaged instances are not saved";
    ASSERT_EQ(section.size(), 4u + 194u);
    EXPECT_EQ(At<int32_t>(section, 0), 1);
    const size_t b = 4;
    EXPECT_EQ(At<uint32_t>(section, b), i->instanceFlags & ~(INSTANCE_ON_LAYER | INSTANCE_IN_TREE));
    EXPECT_TRUE(At<uint32_t>(section, b) & INSTANCE_MANAGED);
    EXPECT_EQ(At<int32_t>(section, b + 4), o);
    EXPECT_EQ(At<float>(section, b + 60), 3.0f);
    EXPECT_EQ(At<float>(section, b + 64), 4.0f);
    EXPECT_EQ(At<int32_t>(section, b + 128), 0);
    EXPECT_EQ(At<int32_t>(section, b + 132 + 2 * 4), 17);
    EXPECT_EQ(At<int32_t>(section, b + 180), 0) << "no path record";
    EXPECT_EQ(At<int16_t>(section, b + 184), 5);
    EXPECT_EQ(At<float>(section, b + 186), i->lastFrameCount);
    EXPECT_EQ(At<int32_t>(section, b + 190), 0);
    // A path record adds its 52 bytes.
    i->SetPathSpeed(2);
    EXPECT_EQ(SaveSection().size(), 4u + 194u + 52u);
}

TEST_F(RollbackFormatTest, SharedAndSelfHoldingStructsAreWrittenOnce) {
    Slots({"fs_s1", "fs_s2", "fs_v", "fs_self"});
    CInstance* i = Place(Managed("o_structs"), 0, 0);
    VXObjectBase* shared = NewStruct();
    shared->AddNamedReal("fs_v", 1, 0);
    SetObject(i, "fs_s1", shared);
    SetObject(i, "fs_s2", shared);
    Bytes expected;
    expected.s32(2)
        .str("fs_s1").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_STRUCT).u8(0).s32(0)
        .s32(1).str("fs_v").u32(VALUE_REAL).f64(1)
        .str("fs_s2").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_STRUCT).u8(1).s32(0);
    EXPECT_EQ(MembersOf(SaveSection()), expected.b);
}

TEST_F(RollbackFormatTest, AStructThatHoldsItselfEndsTheWrite) {
    Slots({"fy_held", "fy_v", "fy_self"});
    CInstance* i = Place(Managed("o_cycle"), 0, 0);
    VXObjectBase* cyclic = NewStruct();
    cyclic->AddNamedReal("fy_v", 1, 0);
    SetObject(cyclic, "fy_self", cyclic);
    SetObject(i, "fy_held", cyclic);
    Bytes expected;
    expected.s32(1)
        .str("fy_held").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_STRUCT).u8(0).s32(0)
        .s32(2).str("fy_v").u32(VALUE_REAL).f64(1)
        .str("fy_self").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_STRUCT).u8(1).s32(0);
    EXPECT_EQ(MembersOf(SaveSection()), expected.b);
}

TEST_F(RollbackFormatTest, ArraysAreWrittenOnceAndWithoutRecordAsEmpty) {
    Slots({"fa_a1", "fa_a2", "fa_none"});
    CInstance* i = Place(Managed("o_arrays"), 0, 0);
    SetArray(i, "fa_a1", {4, 5});
    RValue* second = VXObjectBase_GetOrAddNamedMember(i, "fa_a2");
    RValue_Copy(second, VXObjectBase_FindNamedMember(i, "fa_a1"));
    RValue* none = VXObjectBase_GetOrAddNamedMember(i, "fa_none");
    none->kind = VALUE_ARRAY;
    none->arr = nullptr;
    Bytes expected;
    expected.s32(3)
        .str("fa_a1").u32(VALUE_ARRAY).u8(0).s32(0).s32(2).u32(VALUE_REAL).f64(4).u32(VALUE_REAL).f64(5)
        .str("fa_a2").u32(VALUE_ARRAY).u8(1).s32(0)
        .str("fa_none").u32(VALUE_ARRAY).u8(3).s32(0);
    EXPECT_EQ(MembersOf(SaveSection()), expected.b);
}

TEST_F(RollbackFormatTest, ReferencesBecomePositionsAndInstancesIds) {
    Slots({"fr_third", "fr_gone", "fr_sprite", "fr_me", "fr_other"});
    const int32_t o = Managed("o_refs");
    CInstance* first = Place(o, 0, 0);
    CInstance* second = Place(o, 0, 0);
    CInstance* third = Place(o, 0, 0);
    RValue third_ = RefValue(REFTAG_INSTANCE, third->id), gone = RefValue(REFTAG_INSTANCE, 999999),
           sprite = RefValue(0x1000001, 3);
    first->AddNamedValue("fr_third", &third_, 0);
    first->AddNamedValue("fr_gone", &gone, 0);
    first->AddNamedValue("fr_sprite", &sprite, 0);
    SetObject(first, "fr_me", first);
    SetObject(first, "fr_other", second);
    Bytes expected;
    expected.s32(5)
        .str("fr_third").u32(VALUE_REF).s32(2)
        .str("fr_gone").s32(VALUE_UNDEFINED)
        .str("fr_sprite").u32(VALUE_REF).s32(-1).u64(static_cast<uint64_t>(sprite.v64))
        .str("fr_me").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_INSTANCE).s32(-1).s32(o)
        .str("fr_other").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_INSTANCE).s32(second->id).s32(o);
    const std::vector<uint8_t> section = SaveSection();
    const std::vector<uint8_t> members = MembersOf(section);
    ASSERT_GE(members.size(), expected.b.size());
    EXPECT_EQ(std::vector<uint8_t>(members.begin(), members.begin() + static_cast<long>(expected.b.size())), expected.b);

    // Lone values: references carry their index.
    IBuffer lone(16, eBuffer_Grow, 1);
    RollbackStateWriter writer;
    writer.WriteValue(&lone, nullptr, &third_);
    EXPECT_EQ(std::vector<uint8_t>(lone.m_pData, lone.m_pData + lone.m_UsedSize),
              Bytes().u32(VALUE_REF).s32(third->id).b);
}

TEST_F(RollbackFormatTest, MembersGoInSlotOrderWithoutUnsetOnes) {
    Slots({"fo_low", "fo_high", "fo_unset"});
    CInstance* i = Place(Managed("o_order"), 0, 0);
    i->AddNamedReal("fo_high", 2, 0);
    VXObjectBase_GetOrAddNamedMember(i, "fo_unset");
    i->AddNamedReal("fo_low", 1, 0);
    Bytes expected;
    expected.s32(2).str("fo_low").u32(VALUE_REAL).f64(1).str("fo_high").u32(VALUE_REAL).f64(2);
    EXPECT_EQ(MembersOf(SaveSection()), expected.b);
}

TEST_F(RollbackFormatTest, AValueThatCannotBeWrittenFailsTheSave) {
    CInstance* i = Place(Managed("o_vec"), 0, 0);
    RValue* v = VXObjectBase_GetOrAddNamedMember(i, "fv_vector");
    v->kind = VALUE_VEC3;
    v->ptr = nullptr;
    IBuffer buffer(128, eBuffer_Grow, 1);
    int32_t* list = nullptr;
    int32_t bytes = 0, count = 0;
    EXPECT_EQ(ErrorFrom([&] { RollbackState_SaveInstances(&buffer, &list, &bytes, &count); }),
              std::string("Can't serialize RValue with kind=4 (") + RValue_KindNameOf(VALUE_VEC3) + ").");
    ErrorSuppressed = true;
    IBuffer again(128, eBuffer_Grow, 1);
    EXPECT_FALSE(RollbackState_SaveInstances(&again, &list, &bytes, &count));
    EXPECT_EQ(list, nullptr) << "no id list for a state that is discarded";
    ErrorSuppressed = false;
    RValue_InitUndefined(v);
}

TEST_F(RollbackFormatTest, AStateThatDoesNotFitItsBufferFailsTheSave) {
    Place(Managed("o_big"), 0, 0);
    IBuffer small(64, eBuffer_Fixed, 1);
    int32_t* list = nullptr;
    int32_t bytes = 0, count = 0;
    EXPECT_EQ(ErrorFrom([&] { RollbackState_SaveInstances(&small, &list, &bytes, &count); }),
              "Can't write the rollback state: its buffer has no room for it.");
    EXPECT_EQ(list, nullptr);
}

TEST_F(RollbackFormatTest, CurvesWriteTheirChannelsAndPoints) {
    Slots({"fc_curve"});
    CInstance* i = Place(Managed("o_curve"), 0, 0);
    CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
    curve->name = MemoryManager_Strdup("ease");
    curve->SetChannelCount(1);
    auto* channel = new CAnimCurveChannel();
    channel->name = MemoryManager_Strdup("x");
    channel->type = CAnimCurveChannel::BEZIER;
    channel->iterations = 8;
    channel->SetPointCount(1);
    auto* point = new CCurvePoint();
    point->posx = 0.5f;
    point->value = 2;
    point->outHandleY = -1;
    channel->SetPoint(0, point);
    curve->SetChannel(0, channel);
    SetObject(i, "fc_curve", curve);
    Bytes expected;
    expected.s32(1)
        .str("fc_curve").u32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_ANIMCURVE).u8(0).s32(0)
        .str("ease").s32(1).s32(0)
        .str("x").s32(CAnimCurveChannel::BEZIER).s32(8).s32(1)
        .f32(0.5f).f32(2).f32(0).f32(0).f32(0).f32(-1)
        .s32(0);
    EXPECT_EQ(MembersOf(SaveSection()), expected.b);
}

} // namespace
