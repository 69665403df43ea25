// Script objects: member maps, prototype chains, typed setters, recycling and accessor objects.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Files/Base/MemberValuePool.h"
#include "Files/Code/Code_Nursery.h"
#include "GCTestUtil.h"

namespace {

class ObjectTest : public RuntimeTest {};

TEST_F(ObjectTest, MapOfEightTakesFiveMembersAndGrowsOnTheSixthKeepingCells) {
    VXObjectBase* o = NewStruct();
    RValue* cells[6];
    for (int32_t k = 0; k < 5; ++k) {
        cells[k] = o->AddSlotReal(100000 + k, k, MEMBER_ATTRIBUTES_DATA);
        EXPECT_EQ(o->m_members->capacity, 8);
    }
    EXPECT_EQ(o->m_members->growThreshold, 4);
    cells[5] = o->AddSlotReal(100005, 5, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(o->m_members->capacity, 16);
    EXPECT_EQ(o->m_members->growThreshold, 9);
    EXPECT_EQ(o->m_members->used, 6);
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(o->FindOwnMember(100000 + k), cells[k]);
        EXPECT_EQ(cells[k]->real, k);
    }
    // Re-adding an existing slot replaces the value in the same cell, count unchanged.
    EXPECT_EQ(o->AddSlotReal(100002, 42, MEMBER_ATTRIBUTES_DATA), cells[2]);
    EXPECT_EQ(o->m_members->used, 6);
    EXPECT_EQ(cells[2]->real, 42);
    EXPECT_EQ(o->FindOwnMember(100099), nullptr);
}

TEST_F(ObjectTest, RobinHoodProbingFindsEveryKeyOfADenseMap) {
    VXObjectBase* o = NewStruct();
    // Slot ids that collide modulo the capacity exercise displacement.
    for (int32_t k = 0; k < 200; ++k) o->AddSlotInt(k * 64, k, 0);
    for (int32_t k = 0; k < 200; ++k) ASSERT_EQ(o->FindOwnMember(k * 64)->real, k) << k;
    EXPECT_EQ(o->FindOwnMember(1), nullptr);
    EXPECT_EQ(o->m_members->capacity, 512); // 256 holds 154 before its threshold of 153 is passed
}

// Keys 1, 9 and 17 share a home bucket in a map of 8: the order they arrive in decides the
// layout until it is laid out again by key.
TEST_F(ObjectTest, RelayoutMakesTheMemberOrderIndependentOfInsertionOrder) {
    RValue cells[3] = {};
    auto layout = [&](std::vector<int32_t> order) {
        MemberMap* map = MemberMap::Create();
        for (int32_t key : order) map->Insert(key, &cells[key / 8]);
        std::vector<int32_t> before, after;
        for (int32_t i = 0; i < map->capacity; ++i) before.push_back(map->entries[i].key);
        map->Relayout();
        for (int32_t i = 0; i < map->capacity; ++i) after.push_back(map->entries[i].key);
        EXPECT_EQ(map->used, 3);
        for (int32_t key : order) EXPECT_EQ(map->Find(key), &cells[key / 8]);
        MemberMap::Destroy(map);
        return std::make_pair(before, after);
    };
    auto forward = layout({1, 9, 17}), backward = layout({17, 9, 1});
    EXPECT_NE(forward.first, backward.first);
    EXPECT_EQ(forward.second, backward.second);
    EXPECT_EQ(forward.first, forward.second);
}

TEST_F(ObjectTest, MemberLookupWalksThePrototypeChainAndCreatesOwnMembersOtherwise) {
    VXObjectBase* base = NewStruct();
    VXObjectBase* middle = NewStruct(); // no map: skipped
    VXObjectBase* o = NewStruct();
    o->m_prototype = middle;
    middle->m_prototype = base;
    RValue* inherited = base->AddSlotReal(100001, 7, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(o->GetMemberRef(100001), inherited); // the prototype's own cell
    EXPECT_EQ(o->FindOwnMember(100001), nullptr);

    RValue* created = o->GetMemberRef(100002);
    EXPECT_EQ(RValue_Kind(created), VALUE_UNSET); // structs default to unset
    EXPECT_EQ(created->flags & 7u, 0u);           // a created member has no attributes
    EXPECT_EQ(o->FindOwnMember(100002), created);

    VXObjectBase* undefinedByDefault = VXObjectBase_Create(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
    EXPECT_EQ(RValue_Kind(undefinedByDefault->GetOwnMemberRef(100003)), VALUE_UNDEFINED);
}

TEST_F(ObjectTest, TypedSettersStoreKindsAttributesAndRefuseWhenNotExtensible) {
    VXObjectBase* o = NewStruct();
    EXPECT_EQ(o->AddNamedBool("b", 0x100, 5)->real, 0.0); // low byte zero
    EXPECT_EQ(o->AddNamedBool("b", 0x101, 5)->real, 1.0);
    EXPECT_EQ(RValue_Kind(o->AddNamedBool("b", 2, 5)), VALUE_BOOL);
    RValue* i = o->AddNamedInt("i", -3, 3);
    EXPECT_EQ(RValue_Kind(i), VALUE_REAL);
    EXPECT_EQ(i->real, -3.0);
    EXPECT_EQ(i->flags, 3u);
    EXPECT_EQ(o->AddNamedInt64("l", INT64_C(1) << 40, 7)->v64, INT64_C(1) << 40);
    EXPECT_EQ(RValue_Kind(o->AddNamedRef("r", 0x200000100000005, 7)), VALUE_REF);
    RValue* s = o->AddNamedString("s", "text", 7);
    EXPECT_STREQ(s->str->text, "text");
    RValue* n = o->AddNamedString("n", nullptr, 7);
    ASSERT_EQ(RValue_Kind(n), VALUE_STRING);
    EXPECT_EQ(n->str->text, nullptr);
    // A string replaced by a real releases its record.
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "shared");
    o->AddNamedValue("v", &text, 7);
    EXPECT_EQ(text.str->refCount, 2);
    o->AddNamedReal("v", 1, 7);
    EXPECT_EQ(text.str->refCount, 1);
    RValue_Release(&text);
    // A value copied over itself survives.
    RValue* self = o->AddNamedString("same", "x", 7);
    EXPECT_EQ(o->AddNamedValue("same", self, 7), self);
    EXPECT_STREQ(self->str->text, "x");

    o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(o->AddNamedReal("new", 1, 7), nullptr);
    EXPECT_EQ(o->AddNamedString("s", "other", 7), nullptr);
    EXPECT_STREQ(o->FindOwnMember(Variable_SlotForName("s"))->str->text, "text");
}

TEST_F(ObjectTest, NamedLookupsNeverCreate) {
    VXObjectBase* o = NewStruct();
    EXPECT_EQ(VXObjectBase_FindNamedMember(o, "never-named-anywhere"), nullptr);
    EXPECT_EQ(Variable_FindSlot("never-named-anywhere"), -1);
    RValue* m = VXObjectBase_GetOrAddNamedMember(o, "made");
    EXPECT_EQ(VXObjectBase_FindNamedMember(o, "made"), m);
    EXPECT_FALSE(o->HasNamedMember("made")); // unset counts as absent
    o->AddNamedReal("made", 1, 7);
    EXPECT_TRUE(o->HasNamedMember("made"));
}

TEST_F(ObjectTest, FreedStructsAreRecycledWithAnEmptySmallMap) {
    VXObjectBase* small = NewStruct();
    small->AddNamedString("a", "x", 7);
    small->m_className = "Named";
    VXObjectBase* big = NewStruct();
    for (int32_t k = 0; k < 20; ++k) big->AddSlotReal(100000 + k, k, 7);
    int64_t cellsBefore = MemberValuePool_InUse();

    VXObjectBase_FreeToPool(small, true);
    EXPECT_EQ(small->m_slot, -1);
    ASSERT_NE(small->m_members, nullptr);
    EXPECT_EQ(small->m_members->capacity, 8);
    EXPECT_EQ(small->m_members->used, 0);
    VXObjectBase_FreeToPool(big, true);
    EXPECT_EQ(big->m_members, nullptr); // capacity 32 is not kept
    EXPECT_EQ(MemberValuePool_InUse(), cellsBefore - 21);
    EXPECT_EQ(VXObjectBase_PoolCount(OBJECT_KIND_STRUCT), 2);

    VXObjectBase* again = VXObjectBase_Create(3, VALUE_UNSET, OBJECT_KIND_STRUCT);
    EXPECT_EQ(again, big); // last freed first
    VXObjectBase* reused = VXObjectBase_Create(3, VALUE_UNSET, OBJECT_KIND_STRUCT);
    EXPECT_EQ(reused, small);
    EXPECT_EQ(reused->m_members->capacity, 8);
    EXPECT_EQ(reused->m_prototype, nullptr);
    EXPECT_EQ(reused->m_className, nullptr);
    EXPECT_EQ(reused->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(reused->m_capacityHint, 3);
    EXPECT_GE(reused->m_slot, 0);
    EXPECT_EQ(RValue_Kind(reused->GetOwnMemberRef(Variable_SlotForName("a"))), VALUE_UNSET);
}

TEST_F(ObjectTest, FreshCellsHaveNoAttributeBits) {
    VXObjectBase* o = NewStruct();
    for (int32_t k = 0; k < 64; ++k) {
        RValue* cell = o->GetOwnMemberRef(200000 + k);
        EXPECT_EQ(cell->flags & 7u, 0u);
    }
    EXPECT_TRUE(MemberValuePool_Validate());
    EXPECT_GT(MemberValuePool_Stat(), 0);
}

TEST_F(ObjectTest, DisposeMemberMustBeAMethodObject) {
    g_Running = true;
    GC_CreateGlobalObject(4);
    VXObjectBase* o = NewStruct();
    StoreObject(GlobalObject, "o", o);
    o->AddNamedReal("@@Dispose@@", 1, 7);
    GC_Collect(0); // looks the name up
    ASSERT_TRUE(InTable(o));
    ASSERT_GE(GC_DisposeSlot(), 0);
    EXPECT_EQ(o->FindDisposeMethod(), nullptr);
}

// Accessor objects: a getter and a setter reading and writing element `index` of the array in
// member "items" of their target.
void GetItem(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* target = reinterpret_cast<VXObjectBase*>(self);
    RValue* items = target->FindOwnMember(Variable_SlotForName("items"));
    int32_t index = args[0].v64 == ARRAY_INDEX_NONE ? 0 : static_cast<int32_t>(args[0].v64);
    RValue_Release(&result);
    RValue_Copy(&result, RValue_ArrayElement(items, index));
}

void SetItem(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* target = reinterpret_cast<VXObjectBase*>(self);
    GC_PushContainer(target);
    RValue* element = RValue_ArrayElementForWrite(target->GetOrAddOwnMember(Variable_SlotForName("items")), 1);
    RValue_Assign(element, &args[0]);
    GC_PopContainers(2);
}

TEST_F(ObjectTest, AccessorObjectsReadAndWriteArrayElementsThroughTheirMembers) {
    VXObjectBase* target = NewStruct();
    RValue v;
    v.flags = 0;
    for (int32_t i = 0; i < 3; ++i) {
        RValue_InitReal(&v, 10 + i);
        StoreElement(target, "items", i, &v);
    }
    VXObjectBase* holder = NewStruct();
    VXObjectBase* accessor = PropertyObject_Create(target, GetItem, SetItem);
    EXPECT_STREQ(accessor->m_className, "Property");
    holder->AddNamedObject("prop", accessor, 0);
    RValue* slot = holder->FindOwnMember(Variable_SlotForName("prop"));

    // A member read through GetMemberRef gives the getter's result, not the accessor.
    RValue* read = holder->GetMemberRef(Variable_SlotForName("prop"));
    EXPECT_NE(read, slot);
    EXPECT_EQ(RValue_Kind(read), VALUE_REAL);
    EXPECT_EQ(read->real, 10.0);

    Value out;
    ASSERT_TRUE(RValue_ReadIndexed(&out.v, slot, nullptr, 2, false, false));
    EXPECT_EQ(out->real, 12.0);

    RValue_InitReal(&v, 99);
    RValue_WriteIndexed(slot, &v, nullptr, ARRAY_INDEX_NONE);
    EXPECT_EQ(target->FindOwnMember(Variable_SlotForName("items"))->arr->items[1].real, 99.0);
    EXPECT_EQ(RValue_Kind(slot), VALUE_OBJECT); // the accessor stays in place

    // No setter: writes report; a target-less accessor uses the caller's self.
    VXObjectBase* readOnly = PropertyObject_Create(nullptr, GetItem, nullptr);
    holder->AddNamedObject("ro", readOnly, 0);
    RValue* roSlot = holder->FindOwnMember(Variable_SlotForName("ro"));
    EXPECT_EQ(ErrorFrom([&] { RValue_WriteIndexed(roSlot, &v, nullptr, ARRAY_INDEX_NONE); }), "Unable to set property");
    ASSERT_TRUE(RValue_ReadIndexed(&out.v, roSlot, reinterpret_cast<CInstance*>(target), 0, false, false));
    EXPECT_EQ(out->real, 10.0);
    EXPECT_EQ(ErrorFrom([&] { RValue_ReadIndexed(&out.v, roSlot, nullptr, 0, false, false); }),
              "Dynamically bound property called with NULL self");

    PropertyParts parts{};
    EXPECT_FALSE(PropertyObject_GetParts(holder, &parts));
    Nursery_Reset();
}

TEST_F(ObjectTest, NativeClassesShareOnePrototypeOfAccessors) {
    GC_CreateGlobalObject(4);
    static const NativePropertyRow rows[] = {{"first", GetItem, SetItem}, {"second", GetItem, nullptr}};
    static NativeClassHolder holder{nullptr}; // chained until every object is freed
    VXObjectBase* a = NewStruct();
    VXObjectBase* b = NewStruct();
    a->SetupNativeClass(&holder, "Thing", "ThingPrototype", rows, 2);
    b->SetupNativeClass(&holder, "Thing", "ThingPrototype", rows, 2);
    ASSERT_NE(holder.prototype, nullptr);
    EXPECT_EQ(a->m_prototype, holder.prototype);
    EXPECT_EQ(b->m_prototype, holder.prototype);
    EXPECT_STREQ(a->m_className, "Thing");
    EXPECT_EQ(holder.prototype->m_objectKind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(holder.prototype->m_prototype, RootStructPrototype);
    RValue* first = holder.prototype->FindOwnMember(Variable_SlotForName("first"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->obj->m_objectKind, OBJECT_KIND_PROPERTY);
    EXPECT_TRUE(KeepAliveContainer->m_set->Contains(holder.prototype));
}

TEST_F(ObjectTest, NurseryKeepsTemporariesUntilReset) {
    Nursery_Reset();
    auto* a = static_cast<char*>(Nursery_Alloc(5));
    auto* b = static_cast<char*>(Nursery_Alloc(100));
    std::memset(a, 1, 5);
    std::memset(b, 2, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    Nursery_ReleaseLast(a); // not the last: nothing
    Nursery_ReleaseLast(b);
    EXPECT_EQ(Nursery_Alloc(8), b);
    Nursery_Reset();
    void* c = Nursery_Alloc(16); // the main block now has room
    EXPECT_NE(c, nullptr);
    Nursery_Reset();
}

} // namespace
