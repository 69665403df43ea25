// The object table, pointer sets, keep-alive container and weak references.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Nursery.h"
#include "GCTestUtil.h"

namespace {

class TableTest : public RuntimeTest {};

TEST_F(TableTest, The129thObjectGrowsTheTableTo193Slots) {
    std::vector<VXObjectBase*> made;
    for (int32_t k = 0; k < 128; ++k) made.push_back(new VXObjectBase());
    EXPECT_EQ(GCObjectTable::Get().capacity, 128);
    EXPECT_EQ(made[127]->m_slot, 127);
    VXObjectBase* next = new VXObjectBase();
    EXPECT_EQ(GCObjectTable::Get().capacity, 193);
    EXPECT_EQ(next->m_slot, 128);
    EXPECT_EQ(GCObjectTable::Get().occupancyWords, 7);
    EXPECT_EQ(GCObjectTable::LiveCount(), 129);
}

TEST_F(TableTest, FreedSlotsAreReusedLastFreedFirst) {
    std::vector<VXObjectBase*> made;
    for (int32_t k = 0; k < 8; ++k) made.push_back(new VXObjectBase());
    VXObjectBase_FreeToPool(made[5], false);
    VXObjectBase_FreeToPool(made[3], false);
    EXPECT_FALSE(GCObjectTable::Get().IsOccupied(3));
    EXPECT_EQ(GCObjectTable::LiveCount(), 6);
    EXPECT_EQ((new VXObjectBase())->m_slot, 3);
    EXPECT_EQ((new VXObjectBase())->m_slot, 5);
    EXPECT_EQ((new VXObjectBase())->m_slot, 8);
}

TEST_F(TableTest, PointerSetReplacesExistingKeysAndShiftsBackOnRemoval) {
    static int removed;
    removed = 0;
    HashPtrSet set(8);
    set.m_onRemove = [](void**, HashPtrSet::Entry*) { ++removed; };
    std::vector<int> keys(40);
    for (int& k : keys) set.Insert(&k, &k);
    EXPECT_EQ(set.Count(), 40);
    EXPECT_EQ(set.Capacity(), 128); // doubled whenever more than 0.6 was used
    int other = 0;
    set.Insert(&keys[7], &other);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(set.Count(), 40);
    for (size_t k = 0; k < keys.size(); k += 2) set.Remove(&keys[k]);
    set.Remove(&other); // not a key: nothing
    EXPECT_EQ(set.Count(), 20);
    EXPECT_EQ(removed, 21);
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(set.Contains(&keys[k]), k % 2 == 1) << k;
    // Every remaining entry sits no further than its probe walk allows.
    for (int32_t i = 0; i < set.Capacity(); ++i) {
        const HashPtrSet::Entry& e = set.At(i);
        if (e.hash > 0) {
            EXPECT_LE(set.DistanceOf(i, e.hash), set.m_maxProbe);
        }
    }
}

TEST_F(TableTest, KeepAliveSetShrinksBelowAQuarterButNeverBelowEight) {
    GC_CreateGlobalObject(4);
    HashPtrSet* set = KeepAliveContainer->m_set;
    int32_t base = set->Count();
    std::vector<VXObjectBase*> made;
    for (int32_t k = base; k < 21; ++k) {
        made.push_back(NewStruct());
        GC_AddToKeepAlive(made.back());
    }
    ASSERT_EQ(set->Capacity(), 64);
    while (set->Count() > 16) {
        GC_RemoveFromKeepAlive(made.back());
        made.pop_back();
    }
    EXPECT_EQ(set->Capacity(), 64); // 64 is not above 4 x 16
    GC_RemoveFromKeepAlive(made.back());
    made.pop_back();
    EXPECT_EQ(set->Count(), 15);
    EXPECT_EQ(set->Capacity(), 32);
    while (!made.empty()) {
        GC_RemoveFromKeepAlive(made.back());
        made.pop_back();
    }
    EXPECT_EQ(set->Capacity(), 8);
    GC_RemoveFromKeepAlive(NewStruct()); // absent: nothing
    EXPECT_EQ(set->Count(), base);
}

CWeakRef* MakeWeakRef(VXObjectBase* target) {
    auto* weak = new CWeakRef();
    weak->DetachFromTarget(target);
    target->AddWeakRef(weak);
    return weak;
}

class WeakRefTest : public GCTest {};

TEST_F(WeakRefTest, RefReadsTheTargetUntilItIsCollected) {
    VXObjectBase* target = NewStruct();
    StoreObject(GlobalObject, "target", target);
    CWeakRef* weak = MakeWeakRef(target);
    StoreObject(GlobalObject, "weak", weak);
    EXPECT_STREQ(weak->m_className, "WeakRef");
    EXPECT_EQ(weak->m_prototype, ObjectStructPrototype);

    int32_t ref = Variable_SlotForName("ref");
    RValue* read = weak->GetMemberRef(ref);
    EXPECT_EQ(RValue_Kind(read), VALUE_OBJECT);
    EXPECT_EQ(read->obj, target);
    // Indexing the property is refused.
    Value out;
    EXPECT_EQ(ErrorFrom([&] { RValue_ReadIndexed(&out.v, weak->FindOwnMember(ref), nullptr, 0, false, false); }),
              "trying to index a property which is not an array");

    GC_Collect(4);
    ASSERT_TRUE(InTable(target)); // the weak reference does not matter: the global holds it
    StoreObject(GlobalObject, "target", nullptr);
    GC_Collect(4);
    EXPECT_FALSE(InTable(target));
    ASSERT_TRUE(InTable(weak));
    EXPECT_EQ(weak->m_target, nullptr);
    EXPECT_EQ(RValue_Kind(weak->GetMemberRef(ref)), VALUE_UNDEFINED);
    Nursery_Reset();
}

TEST_F(WeakRefTest, DetachingMovesTheLastEntryIntoItsPlace) {
    VXObjectBase* target = NewStruct();
    CWeakRef* first = MakeWeakRef(target);
    CWeakRef* second = MakeWeakRef(target);
    CWeakRef* third = MakeWeakRef(target);
    first->Detach();
    ASSERT_EQ(target->m_weakRefCount, 2u);
    EXPECT_EQ(target->m_weakRefs[0], third);
    EXPECT_EQ(target->m_weakRefs[1], second);
    EXPECT_EQ(first->m_target, nullptr);
    third->DetachFromTarget(target); // the same target: stays
    EXPECT_EQ(target->m_weakRefCount, 2u);
    third->DetachFromTarget(nullptr);
    ASSERT_EQ(target->m_weakRefCount, 1u);
    EXPECT_EQ(target->m_weakRefs[0], second);
}

TEST_F(WeakRefTest, AWeakRefFreedBeforeItsTargetLeavesTheTargetsList) {
    // A live target keeps its weak references alive, so only a weak reference freed outside a
    // collection, or in the same sweep as its target, goes first.
    auto* below = new CWeakRef(); // a lower slot than the target: swept after it
    VXObjectBase* target = NewStruct();
    below->DetachFromTarget(target);
    target->AddWeakRef(below);
    StoreObject(GlobalObject, "target", target);
    CWeakRef* dropped = MakeWeakRef(target);
    CWeakRef* above = MakeWeakRef(target);
    GC_RemoveFromRememberedSets(dropped);
    VXObjectBase_FreeToPool(dropped, true);
    ASSERT_EQ(target->m_weakRefCount, 2u);
    EXPECT_EQ(target->m_weakRefs[0], below);
    EXPECT_EQ(target->m_weakRefs[1], above);
    GC_Collect(4);
    EXPECT_TRUE(InTable(above)); // kept by the live target
    // Target and weak references die in one sweep, in slot order on both sides of it.
    StoreObject(GlobalObject, "target", nullptr);
    GC_Collect(4);
    EXPECT_FALSE(InTable(target));
    EXPECT_FALSE(InTable(below));
    EXPECT_FALSE(InTable(above));
}

TEST_F(WeakRefTest, MethodsRunNativeEntriesWithTheirBoundSelf) {
    static VXObjectBase* seenSelf;
    static VXObjectBase* seenOther;
    auto entry = [](RValue& result, CInstance* self, CInstance* other, int argc, RValue*) {
        seenSelf = reinterpret_cast<VXObjectBase*>(self);
        seenOther = reinterpret_cast<VXObjectBase*>(other);
        RValue_AssignReal(&result, argc);
    };
    CScriptRef* method = NativeFunctionObject_Create(entry, 2, false);
    EXPECT_STREQ(method->m_className, "Function");
    EXPECT_EQ(method->FindOwnMember(Variable_SlotForName("length"))->real, 2.0);
    VXObjectBase* caller = NewStruct();
    VXObjectBase* bound = NewStruct();
    Value callee, result, args[1];
    RValue_InitObject(&callee.v, method);
    EXPECT_EQ(Method_CallWithSelf(reinterpret_cast<CInstance*>(caller), &result.v, &callee.v, 1, &args[0].v), 0);
    EXPECT_EQ(seenSelf, caller);
    EXPECT_EQ(seenOther, caller);
    EXPECT_EQ(result->real, 1.0);
    RValue_InitObject(&method->m_boundSelf, bound);
    Method_CallWithSelf(reinterpret_cast<CInstance*>(caller), &result.v, &callee.v, 0, nullptr);
    EXPECT_EQ(seenSelf, bound);
    EXPECT_EQ(seenOther, caller);
    Value notMethod;
    RValue_InitObject(&notMethod.v, caller);
    EXPECT_EQ(Method_Call(nullptr, nullptr, &result.v, &notMethod.v, 0, nullptr), 1);
}

} // namespace
