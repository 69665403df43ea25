// Randomised graphs of structs and arrays, mutated the way compiled code writes members and
// elements, collected repeatedly; each object's fate is checked against a reachability walk
// over the heap that follows the collector's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "GCTestUtil.h"

namespace {

struct StressCase {
    uint32_t seed;
    bool incremental;  // interleave non-forced passes with a zero budget
    bool cow;          // copy-on-write arrays (reference counts on every release)
    bool multithread;  // free through the collector thread's batches
};

int64_t g_Ticks = 0;
int64_t Tick() { return ++g_Ticks; }

class GCStressTest : public GCTest, public ::testing::WithParamInterface<StressCase> {
protected:
    void SetUp() override {
        GCTest::SetUp();
        const StressCase& c = GetParam();
        rng.seed(c.seed);
        CowArrayMode = c.cow;
        GC_MultithreadSetting = c.multithread;
        GC_TimeBudget = 0;
        GC_SetClock(Tick);
    }
    void TearDown() override {
        GC_SetClock(nullptr);
        GCTest::TearDown();
    }

    int32_t Random(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }
    const char* Name() { return kNames[Random(6)]; }

    // Containers that compiled code could write into: structs and arrays the global reaches.
    void Gather(std::vector<VXObjectBase*>* structs, std::vector<GCArrayThing*>* arrays) {
        for (VXObjectBase* o : ReachableFromGlobal()) {
            if (o->m_objectKind == OBJECT_KIND_STRUCT) structs->push_back(o);
            else if (auto* a = dynamic_cast<GCArrayThing*>(o)) arrays->push_back(a);
        }
        // Hash-set order depends on addresses; sort by slot so that a seed replays exactly.
        auto bySlot = [](const VXObjectBase* a, const VXObjectBase* b) { return a->m_slot < b->m_slot; };
        std::sort(structs->begin(), structs->end(), bySlot);
        std::sort(arrays->begin(), arrays->end(), bySlot);
    }

    // A value to store: a new struct (sometimes with a child), an existing struct or array, or
    // a plain number.
    RValue PickValue(const std::vector<VXObjectBase*>& structs, const std::vector<GCArrayThing*>& arrays) {
        RValue v;
        v.flags = 0;
        int32_t what = Random(10);
        if (what < 4) {
            VXObjectBase* fresh = NewStruct();
            if (Random(3) == 0) StoreObject(fresh, Name(), NewStruct());
            RValue_InitObject(&v, fresh);
        } else if (what < 7) {
            RValue_InitObject(&v, structs[Random(static_cast<int32_t>(structs.size()))]);
        } else if (what < 9 && !arrays.empty()) {
            v.kind = VALUE_ARRAY;
            v.arr = arrays[Random(static_cast<int32_t>(arrays.size()))]->m_array;
        } else {
            RValue_InitReal(&v, Random(100));
        }
        return v;
    }

    void Mutate() {
        std::vector<VXObjectBase*> structs;
        std::vector<GCArrayThing*> arrays;
        Gather(&structs, &arrays);
        VXObjectBase* target = structs[Random(static_cast<int32_t>(structs.size()))];
        int32_t op = Random(12);
        if (op >= 10) {
            // Move a member's value to another struct and clear the source: the case that an
            // incremental collector loses without its barrier.
            VXObjectBase* source = structs[Random(static_cast<int32_t>(structs.size()))];
            const char* fromName = Name();
            RValue* from = source->FindOwnMember(Variable_SlotForName(fromName));
            if (!from || !RValue_HoldsRef(from)) return;
            RValue moved = *from;
            StoreValue(target, Name(), &moved);
            StoreObject(source, fromName, nullptr);
        } else if (op < 4) {
            RValue v = PickValue(structs, arrays);
            StoreValue(target, Name(), &v);
        } else if (op < 6) {
            StoreObject(target, Name(), nullptr); // drops an edge
        } else if (op < 9) {
            RValue v = PickValue(structs, arrays);
            // Holding the value in a C++ local roots nothing: it must be stored at once.
            StoreElement(target, Name(), Random(5), &v);
        } else {
            NewStruct(); // garbage from birth
        }
    }

    // A forced collection of generations 0..c, checked exactly.
    void CollectAndCheck(int32_t c) {
        std::unordered_map<const VXObjectBase*, int32_t> generation;
        for (const VXObjectBase* o : TableObjects()) generation[o] = o->m_generation;
        auto young = [&](VXObjectBase* o) { return generation.count(o) && generation[o] <= c; };
        std::unordered_set<VXObjectBase*> expected = Reachable(RememberedMembers(c), young);
        std::unordered_set<VXObjectBase*> reachable = ReachableFromGlobal();
        // The remembered sets must cover every edge from older objects into the collected ones.
        for (VXObjectBase* o : reachable)
            if (young(o)) {
                ASSERT_TRUE(expected.count(o)) << "reachable object not rooted, generation " << c;
            }

        GC_Collect(c);
        ASSERT_EQ(GC_GetPassState(), GC_PASS_IDLE);
        std::unordered_set<const VXObjectBase*> live = TableObjects();
        for (const auto& [o, g] : generation) {
            bool kept = live.count(o) != 0;
            if (g > c) ASSERT_TRUE(kept) << "an older object was freed by a generation " << c << " collection";
            else ASSERT_EQ(kept, expected.count(const_cast<VXObjectBase*>(o)) != 0) << "generation " << c;
        }
        ++forced;
    }

    // A non-forced pass: only safety can be checked while marking may be under way.
    void PassAndCheck() {
        int32_t frame = GC_CollectorFrame();
        GC_Collect(-1);
        if (GC_CollectorFrame() != frame) ++completed;
        std::unordered_set<const VXObjectBase*> live = TableObjects();
        for (VXObjectBase* o : ReachableFromGlobal()) ASSERT_TRUE(live.count(o)) << "a reachable object was freed";
        ++passes;
    }

    std::mt19937 rng;
    int32_t forced = 0;
    int32_t passes = 0;
    int32_t completed = 0; // collections finished by non-forced passes
    static constexpr const char* kNames[6] = {"a", "b", "c", "d", "e", "f"};
};

TEST_P(GCStressTest, FatesMatchTheReachabilityWalk) {
    const StressCase& param = GetParam();
    for (int32_t step = 0; step < 700; ++step) {
        Mutate();
        if (::testing::Test::HasFatalFailure()) return;
        int32_t roll = Random(100);
        if (roll < (param.incremental ? 2 : 6)) CollectAndCheck(Random(5));
        else if (param.incremental && roll < 40) PassAndCheck();
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Everything unreachable goes in a final full collection.
    CollectAndCheck(4);
    if (::testing::Test::HasFatalFailure()) return;
    std::unordered_set<VXObjectBase*> reachable = ReachableFromGlobal();
    for (const VXObjectBase* o : TableObjects())
        EXPECT_TRUE(reachable.count(const_cast<VXObjectBase*>(o)) || o == RootStructPrototype) << o->m_objectKind;
    EXPECT_GT(forced, param.incremental ? 5 : 20);
    if (param.incremental) {
        EXPECT_GT(passes, 100);
        EXPECT_GT(completed, 5);
    }
    EXPECT_GT(GCObjectTable::LiveCount(), 10);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GCStressTest,
                         ::testing::Values(StressCase{1, false, false, false}, StressCase{2, false, true, true},
                                           StressCase{3, true, false, false}, StressCase{4, true, true, true},
                                           StressCase{5, true, false, true}, StressCase{6, false, true, false}),
                         [](const ::testing::TestParamInfo<StressCase>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

} // namespace
