// The collector: roots, generations, remembered sets, incremental marking, dispose methods,
// threaded freeing and compaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/MemberValuePool.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_String.h"
#include "GCTestUtil.h"

namespace {

int64_t g_FakeTime = 0;
// Each reading advances one microsecond, so a zero budget ends a pass at its first check.
int64_t TickingClock() { return ++g_FakeTime; }

VXObjectBase* NewOldStruct() {
    int32_t generation = GC_CurrentAllocGeneration();
    GC_SetCurrentAllocGeneration(4);
    VXObjectBase* o = NewStruct();
    GC_SetCurrentAllocGeneration(generation);
    return o;
}

class CollectorTest : public GCTest {};

TEST_F(CollectorTest, UnreachableStructsMethodsAndArraysAreFreedReachableOnesKept) {
    VXObjectBase* kept = NewStruct();
    VXObjectBase* garbage = NewStruct();
    CScriptRef* method = NativeFunctionObject_Create(nullptr, 0, false);
    CScriptRef* keptMethod = NativeFunctionObject_Create(nullptr, 0, false);
    StoreObject(GlobalObject, "kept", kept);
    StoreObject(kept, "method", keptMethod);
    StoreObject(garbage, "method", method);
    StoreObject(garbage, "cycle", garbage);
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, 1);
    StoreElement(kept, "list", 3, &v);
    StoreElement(garbage, "list", 0, &v);
    GCArrayThing* keptArray = ArrayHolder(kept, "list");
    GCArrayThing* garbageArray = ArrayHolder(garbage, "list");
    // A nested array inside a kept array.
    RValue_InitObject(&v, garbage);
    StoreElement(kept, "nested", 0, &v);
    RValue* outer = kept->FindOwnMember(Variable_SlotForName("nested"));
    GC_PushContainer(outer->arr->owner);
    RValue* inner = RValue_ArrayElementForWrite(&outer->arr->items[0], 2);
    GC_PopContainers(1);
    RValue_InitReal(inner, 5);
    GC_PopContainers(1);
    GCArrayThing* innerArray = outer->arr->items[0].arr->owner;

    GC_Collect(4);
    for (VXObjectBase* o : std::vector<VXObjectBase*>{kept, keptMethod, keptArray, innerArray})
        EXPECT_TRUE(InTable(o));
    for (VXObjectBase* o : std::vector<VXObjectBase*>{garbage, method, garbageArray}) EXPECT_FALSE(InTable(o));

    StoreObject(GlobalObject, "kept", nullptr);
    GC_Collect(4);
    for (VXObjectBase* o : std::vector<VXObjectBase*>{kept, keptMethod, keptArray, innerArray})
        EXPECT_FALSE(InTable(o));
    EXPECT_TRUE(InTable(GlobalObject));
    EXPECT_TRUE(InTable(KeepAliveContainer));
}

TEST_F(CollectorTest, AYoungStructHeldOnlyByAnOldOneSurvivesYoungCollections) {
    VXObjectBase* old = NewOldStruct();
    StoreObject(GlobalObject, "old", old);
    VXObjectBase* young = NewStruct();
    VXObjectBase* loose = NewStruct();
    StoreObject(old, "young", young);
    EXPECT_TRUE(young->m_flags & OBJECT_FLAG_REMEMBERED);
    EXPECT_TRUE(GC_Generation(0)->remembered->Contains(young));
    GC_Collect(0);
    EXPECT_TRUE(InTable(young));
    EXPECT_FALSE(InTable(loose));
    // Gen 0 and 1 collections promote nothing.
    GC_Collect(1);
    EXPECT_EQ(young->m_generation, 0);
    // An old struct that became garbage still roots what it remembered until a full collection.
    StoreObject(GlobalObject, "old", nullptr);
    GC_Collect(0);
    EXPECT_TRUE(InTable(young));
    GC_Collect(4);
    EXPECT_FALSE(InTable(young));
    EXPECT_FALSE(InTable(old));
}

TEST_F(CollectorTest, CollectingGenerationTwoPromotesAndCompactsSurvivors) {
    std::vector<VXObjectBase*> kept;
    for (int32_t k = 0; k < 200; ++k) {
        VXObjectBase* o = NewStruct();
        if (k % 10 == 0) {
            StoreObject(GlobalObject, ("k" + std::to_string(k)).c_str(), o);
            kept.push_back(o);
        }
    }
    // The global object, its container, the root prototype with its "toString" function object
    // and the method prototype, and the kept structs.
    int32_t live = 5 + static_cast<int32_t>(kept.size());
    GC_Collect(2);
    ASSERT_EQ(GCObjectTable::LiveCount(), live);
    for (VXObjectBase* o : kept) {
        EXPECT_EQ(o->m_generation, 1);
        EXPECT_LT(o->m_slot, live); // moved down into the freed slots
        EXPECT_EQ(GCObjectTable::Get().slots[o->m_slot], o);
    }
    for (int32_t s = 0; s < live; ++s) EXPECT_TRUE(GCObjectTable::Get().IsOccupied(s)) << s;
    EXPECT_EQ(GC_CountObjectsInGeneration(1), static_cast<int32_t>(kept.size()));
    // The promoted ones are remembered in generation 1's set now, and stay reachable.
    GC_Collect(1);
    GC_Collect(0);
    for (VXObjectBase* o : kept) EXPECT_TRUE(InTable(o));
    GC_Collect(3);
    for (VXObjectBase* o : kept) EXPECT_EQ(o->m_generation, 2);
    VXObjectBase* fresh = NewStruct();
    EXPECT_EQ(fresh->m_slot, live); // the table allocates right after the compacted block
}

TEST_F(CollectorTest, IncrementalMarkingKeepsWhatIsStoredOrMadeDuringIt) {
    GC_SetClock(TickingClock);
    GC_TimeBudget = 0;
    GC_MultithreadSetting = false;
    // A long chain so that marking needs many passes.
    VXObjectBase* head = NewStruct();
    StoreObject(GlobalObject, "head", head);
    VXObjectBase* tail = head;
    for (int32_t k = 0; k < 400; ++k) {
        VXObjectBase* next = NewStruct();
        StoreObject(tail, "next", next);
        tail = next;
    }
    VXObjectBase* hidden = NewStruct();
    StoreObject(tail, "hidden", hidden);
    GC_Collect(-1);
    ASSERT_EQ(GC_GetPassState(), GC_PASS_MARKING);
    ASSERT_EQ(head->m_markStamp, GC_CollectionStamp()); // the head is marked already

    // Move the hidden struct from the unmarked tail into the marked head.
    StoreObject(head, "moved", hidden);
    StoreObject(tail, "hidden", nullptr);
    VXObjectBase* bornDuring = NewStruct(); // referenced by nothing
    VXObjectBase* bornChild = NewStruct();
    StoreObject(bornDuring, "child", bornChild);
    int32_t passes = 0;
    while (GC_GetPassState() == GC_PASS_MARKING && passes < 1000) {
        GC_Collect(-1);
        ++passes;
    }
    ASSERT_EQ(GC_GetPassState(), GC_PASS_IDLE);
    EXPECT_GT(passes, 3);
    EXPECT_TRUE(InTable(hidden));
    EXPECT_TRUE(InTable(bornDuring));
    EXPECT_TRUE(InTable(bornChild));
    GC_Collect(0);
    EXPECT_FALSE(InTable(bornDuring));
    EXPECT_FALSE(InTable(bornChild));
    EXPECT_TRUE(InTable(hidden));
}

int g_DisposeCalls = 0;
bool g_Revive = false;
void CountDispose(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ++g_DisposeCalls;
    if (g_Revive) StoreObject(GlobalObject, "revived", reinterpret_cast<VXObjectBase*>(self));
    RValue_AssignReal(&result, 1);
}

TEST_F(CollectorTest, DisposeRunsOnceThenALaterCollectionFrees) {
    g_Running = true;
    g_DisposeCalls = 0;
    g_Revive = false;
    VXObjectBase* doomed = NewStruct();
    doomed->AddNamedObject("@@Dispose@@", NativeFunctionObject_Create(CountDispose, 0, false), 7);
    VXObjectBase* bystander = NewStruct();
    int32_t frame = GC_CollectorFrame();
    GC_Collect(4);
    EXPECT_EQ(g_DisposeCalls, 1);
    EXPECT_TRUE(InTable(doomed));
    EXPECT_TRUE(InTable(bystander)); // nothing is freed by a collection that disposed
    EXPECT_EQ(GC_GetPassState(), GC_PASS_IDLE);
    EXPECT_EQ(GC_CollectorFrame(), frame + 1);
    GC_Collect(4);
    EXPECT_EQ(g_DisposeCalls, 1);
    EXPECT_FALSE(InTable(doomed));
    EXPECT_FALSE(InTable(bystander));

    // A revived object is marked again, which lets it be disposed again later.
    g_Revive = true;
    VXObjectBase* phoenix = NewStruct();
    phoenix->AddNamedObject("@@Dispose@@", NativeFunctionObject_Create(CountDispose, 0, false), 7);
    GC_Collect(4);
    EXPECT_EQ(g_DisposeCalls, 2);
    g_Revive = false;
    GC_Collect(4);
    EXPECT_TRUE(InTable(phoenix));
    EXPECT_FALSE(phoenix->m_flags & OBJECT_FLAG_DISPOSED);
    StoreObject(GlobalObject, "revived", nullptr);
    GC_Collect(4);
    EXPECT_EQ(g_DisposeCalls, 3);
    GC_Collect(4);
    EXPECT_FALSE(InTable(phoenix));

    g_Running = false; // outside the main loop nothing is disposed
    VXObjectBase* quiet = NewStruct();
    quiet->AddNamedObject("@@Dispose@@", NativeFunctionObject_Create(CountDispose, 0, false), 7);
    GC_Collect(4);
    EXPECT_EQ(g_DisposeCalls, 3);
    EXPECT_FALSE(InTable(quiet));
}

TEST_F(CollectorTest, ThreadedFreeingHandsStringsAndCellsBack) {
    GC_MultithreadSetting = true;
    Value text;
    RValue_SetString(&text.v, "shared text");
    VXObjectBase* dead = NewStruct();
    StoreValue(dead, "s", &text.v);
    StoreElement(dead, "list", 1, &text.v);
    EXPECT_EQ(text->str->refCount, 3);
    int64_t cells = MemberValuePool_InUse();
    // The per-frame entry: not forced, so the sweep hands the dead objects to the collector
    // thread's batch.
    GC_Collect(-1);
    ASSERT_EQ(GC_GetPassState(), GC_PASS_IDLE);
    EXPECT_FALSE(InTable(dead));
    EXPECT_EQ(text->str->refCount, 3); // waiting for the main thread
    GC_ProcessDecrefList();
    EXPECT_EQ(text->str->refCount, 1);
    EXPECT_EQ(MemberValuePool_InUse(), cells - 2);
    EXPECT_EQ(VXObjectBase_PoolCount(OBJECT_KIND_STRUCT), 1); // the shell came back to the pool
    GC_CollectAll();
}

TEST_F(CollectorTest, UserEnableOffCollectsOnlyOnRequest) {
    GC_UserEnable = false;
    VXObjectBase* garbage = NewStruct();
    GC_Collect(-1);
    EXPECT_TRUE(InTable(garbage));
    GC_RequestCollection();
    GC_Collect(-1);
    EXPECT_FALSE(InTable(garbage));
    EXPECT_EQ(GC_GenerationCollected(), 3);
    EXPECT_TRUE(GC_StatisticsValid());
    EXPECT_EQ(GC_ChosenGeneration(), 0); // a small collection chooses generation 0 next
}

TEST_F(CollectorTest, ObjectsFreedOutsideACollectionLeaveNothingBehind) {
    VXObjectBase* old = NewOldStruct();
    StoreObject(GlobalObject, "old", old);
    VXObjectBase* young = NewStruct();
    StoreObject(old, "young", young);
    ASSERT_TRUE(GC_Generation(0)->remembered->Contains(young));
    StoreObject(old, "young", nullptr);
    GC_RemoveFromRememberedSets(young);
    VXObjectBase_FreeToPool(young, true);
    VXObjectBase* other = NewStruct(); // reuses the shell
    StoreObject(old, "other", other);
    GC_Collect(0);
    GC_Collect(4);
    EXPECT_TRUE(InTable(other));
    EXPECT_TRUE(InTable(old));
}

TEST_F(CollectorTest, GenerationsAboveFourOnlyRecordThePass) {
    uint32_t stamp = GC_CollectionStamp();
    GC_CollectPass(7, 0, true);
    EXPECT_EQ(GC_CollectionStamp(), stamp);
    EXPECT_EQ(GC_GetPassState(), GC_PASS_IDLE);
}

} // namespace
