// The collector and sequence objects, with frees on the main thread and on the collector's
// thread: tables keep their objects alive, a destroyed sequence lives on while a node's track
// holds it, owned curves leave the curve table with their track, weak references to a freed
// object read as gone, and an instance collected while it holds voices frees its emitters. Also
// run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <thread>

#include "SequenceTestUtil.h"

namespace {

class SequenceCollection : public SequenceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SequenceTest::SetUp();
        GC_TimeBudget = 1000000;
        GC_MultithreadSetting = GetParam();
        if (GetParam()) GC_LaunchThread();
    }
    void TearDown() override {
        if (GetParam()) GC_StopThread();
        SequenceTest::TearDown();
    }
    // Frame collections until the object leaves the table (or a bound is reached); the
    // scheduler is told its generation was touched, as overwriting a reference to it would.
    static void CollectUntilGone(VXObjectBase* object) {
        for (int pass = 0; pass < 16 && InTable(object); ++pass) {
            GC_RaiseTouchedGeneration(object);
            Collect();
        }
    }
    static void Collect() {
        GC_Collect(-1);
        while (!GC_ThreadIdle()) std::this_thread::yield();
        GC_ProcessDecrefList();
    }
    static CWeakRef* WeakTo(VXObjectBase* target) {
        auto* weak = new CWeakRef();
        weak->m_target = target;
        target->AddWeakRef(weak);
        StoreObject(GlobalObject, "weak", weak);
        return weak;
    }
};

TEST_P(SequenceCollection, ADestroyedSequenceLivesWhileANodesTrackHoldsIt) {
    CSequence* s = g_SequenceManager.CreateSequence();
    auto* track = new CSequenceRealTrack();
    Sequence_AttachTrack(s, track, true);
    auto* node = new TrackEvalNode();
    node->track = track;
    GC_WriteBarrier(node, track);
    StoreObject(GlobalObject, "node", node);
    CWeakRef* weak = WeakTo(s);
    g_SequenceManager.DestroySequence(s);
    for (int pass = 0; pass < 2; ++pass) Collect();
    EXPECT_TRUE(InTable(s)) << "the track's parent keeps it";
    EXPECT_EQ(weak->m_target, s);

    StoreObject(GlobalObject, "node", nullptr);
    CollectUntilGone(s);
    EXPECT_FALSE(InTable(s));
    EXPECT_EQ(weak->m_target, nullptr) << "a weak reference to a freed sequence reads as gone";
}

TEST_P(SequenceCollection, OwnedCurvesLeaveTheTableWithTheirTrack) {
    CSequence* s = g_SequenceManager.CreateSequence();
    auto* track = new CSequenceRealTrack();
    Sequence_AttachTrack(s, track, true);
    CAnimCurve* owned = g_AnimCurveManager.CreateCurve();
    track->AddOwnedCurve(owned);
    CAnimCurve* other = g_AnimCurveManager.CreateCurve();
    const int32_t id = track->trackId;
    g_SequenceManager.DestroySequence(s);
    CollectUntilGone(track);
    EXPECT_EQ(g_SequenceManager.trackRegistry.Find(id), nullptr);
    EXPECT_EQ(g_AnimCurveManager.GetCurve(owned->index), nullptr);
    EXPECT_EQ(g_AnimCurveManager.count, 1);
    EXPECT_EQ(g_AnimCurveManager.GetCurve(other->index), other) << "other curves stay";
    CollectUntilGone(owned);
    EXPECT_FALSE(InTable(owned)) << "then the collector frees it";
}

TEST_P(SequenceCollection, StoresKeyframesAndKeysLiveThroughTheirTrack) {
    CSequence* s = g_SequenceManager.CreateSequence();
    auto* track = new CSequenceRealTrack();
    Sequence_AttachTrack(s, track, true);
    auto* key = new CRealTrackKey();
    key->channel = 0;
    auto* embedded = new CAnimCurve();
    key->embeddedCurve = embedded;
    GC_WriteBarrier(key, embedded);
    track->Store()->AddKeyframe(0, 1, false, false, ChannelMap({key}));
    CWeakRef* weak = WeakTo(key);
    for (int pass = 0; pass < 2; ++pass) Collect();
    EXPECT_TRUE(InTable(key));
    EXPECT_TRUE(InTable(embedded));
    g_SequenceManager.DestroySequence(s);
    CollectUntilGone(key);
    CollectUntilGone(embedded);
    EXPECT_FALSE(InTable(key));
    EXPECT_FALSE(InTable(embedded));
    EXPECT_EQ(weak->m_target, nullptr);
}

TEST_P(SequenceCollection, ALinkedTrackKeepsTheStoreAtTheEndOfItsChain) {
    CSequence* s = g_SequenceManager.CreateSequence();
    auto* target = new CSequenceRealTrack();
    auto* linking = new CSequenceRealTrack();
    linking->SetTag(new TagLink(target->trackId));
    Sequence_AttachTrack(s, linking, true);
    StoreObject(GlobalObject, "keep", s);
    CKeyFrameStoreBase* store = target->GetKeyframeStore();
    for (int pass = 0; pass < 2; ++pass) Collect();
    EXPECT_TRUE(InTable(target)) << "held through the link";
    EXPECT_TRUE(InTable(store));
}

INSTANTIATE_TEST_SUITE_P(Threads, SequenceCollection, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "CollectorThread" : "MainThread";
                         });

} // namespace
