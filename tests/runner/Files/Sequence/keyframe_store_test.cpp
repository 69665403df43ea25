// Keyframe stores: insertion order and growth, equal times refused, durations, the keyframes a
// span overlaps, and the keyframes a head movement passes under each loop mode.
#include <gtest/gtest.h>

#include "SequenceTestUtil.h"

namespace {

class KeyframeStores : public SequenceTest {
protected:
    CKeyFrameStore<CRealTrackKey>* NewStore() {
        auto* track = new CSequenceRealTrack();
        StoreObject(GlobalObject, "track", track);
        return track->Store();
    }
    // Keyframes at the times, all of `length`.
    CKeyFrameStore<CRealTrackKey>* StoreWith(std::initializer_list<float> times, float length = 0,
                                             bool stretch = false) {
        CKeyFrameStore<CRealTrackKey>* store = NewStore();
        for (float t : times) EXPECT_TRUE(store->AddKeyframe(t, length, stretch, false, nullptr));
        return store;
    }
    static std::vector<float> Times(const CKeyFrameStoreBase* store) {
        std::vector<float> times;
        for (int32_t i = 0; i < store->count; ++i) times.push_back(store->keyframes[i]->frame);
        return times;
    }
};

TEST_F(KeyframeStores, KeyframesGoInTimeOrderAndTheArrayDoubles) {
    CKeyFrameStore<CRealTrackKey>* store = NewStore();
    std::vector<int32_t> capacities;
    for (float t : {10.0f, 5.0f, 20.0f}) {
        auto* key = new CRealTrackKey();
        key->channel = 0;
        ASSERT_TRUE(store->AddKeyframe(t, 1, false, t == 5.0f, ChannelMap({key})));
        capacities.push_back(store->capacity);
    }
    EXPECT_EQ(Times(store), (std::vector<float>{5, 10, 20}));
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_TRUE(store->keyframes[0]->disabled);
    EXPECT_STREQ(store->keyframes[0]->m_className, "SequenceKeyframe");
    EXPECT_EQ(store->keyframes[0]->m_objectKind, OBJECT_KIND_KEYFRAME);
    EXPECT_NE(store->KeyframeAt(1)->GetFirstKey(), nullptr) << "the keyframe adopted the map";

    KeyframeChannelMap* refused = ChannelMap({});
    const int32_t stamp = store->changeStamp;
    EXPECT_FALSE(store->AddKeyframe(10, 3, false, false, refused));
    EXPECT_EQ(store->count, 3);
    EXPECT_EQ(store->changeStamp, stamp);
    delete refused; // still the caller's
}

TEST_F(KeyframeStores, AddingAKeyframeStampsKeyframeThenStore) {
    CKeyFrameStore<CRealTrackKey>* store = NewStore();
    const int32_t before = store->changeStamp;
    store->AddKeyframe(1, 0, false, false, nullptr);
    EXPECT_EQ(store->changeStamp, store->keyframes[0]->changeStamp + 1);
    EXPECT_TRUE(store->HasChangedSince(before));
}

TEST_F(KeyframeStores, Durations) {
    CKeyFrameStore<CRealTrackKey>* stretched = StoreWith({0, 10, 20}, 5, true);
    EXPECT_EQ(stretched->GetKeyDuration(0, 60), 9.0f);
    EXPECT_EQ(stretched->GetKeyDuration(2, 60), 39.0f);
    CKeyFrameStore<CRealTrackKey>* plain = StoreWith({0, 10}, 4);
    EXPECT_EQ(plain->GetKeyDuration(1, 60), 4.0f);
    EXPECT_EQ(plain->GetKeyDuration(-1, 60), 0.0f);
    EXPECT_EQ(plain->GetKeyDuration(2, 60), 0.0f);
}

TEST_F(KeyframeStores, SpansFindTheKeyframesTheyOverlap) {
    CKeyFrameStore<CRealTrackKey>* store = StoreWith({0, 10});
    struct Case {
        float a, b, direction;
        bool clamp;
        bool found;
        int32_t first, last;
    };
    const Case cases[] = {
        {0, 10, 1, false, true, 0, 0},   // forward: from lo up to, not including, hi
        {0, 10, 1, true, true, 0, 1},    // moving into the end takes the keyframe on it
        {10, 0, -1, false, true, 1, 1},  // backward: from hi down to, not including, lo
        {10, 0, -1, true, true, 1, 0},   // moving into frame 0 takes the keyframe on it
        {11, 20, 1, false, false, -1, -1},
        {1, 9, 1, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        int32_t first = -1, last = -1;
        EXPECT_EQ(store->FindKeysInSpan(c.a, c.b, &first, &last, c.direction, c.clamp, 10), c.found)
            << c.a << " -> " << c.b;
        EXPECT_EQ(first, c.first) << c.a << " -> " << c.b;
        EXPECT_EQ(last, c.last) << c.a << " -> " << c.b;
    }
    int32_t first = -1, last = -1;
    EXPECT_FALSE(NewStore()->FindKeysInSpan(0, 10, &first, &last, 1, false, 10)) << "an empty store";
}

TEST_F(KeyframeStores, AKeyframeWithLengthIsFoundWhileTheSpanIsInsideIt) {
    CKeyFrameStore<CRealTrackKey>* store = StoreWith({0, 20}, 5);
    int32_t first = -1, last = -1;
    EXPECT_TRUE(store->FindKeysInSpan(2, 3, &first, &last, 1, false, 60));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(store->FindKeysInSpan(5, 6, &first, &last, 1, false, 60)) << "moving forward, its end meets the span";
    EXPECT_FALSE(store->FindKeysInSpan(6, 7, &first, &last, 1, false, 60));
}

TEST_F(KeyframeStores, PassedKeyframesUnderEachLoopMode) {
    // Keyframes of length 0 at 1, 30 and 59 in a sequence of length 60.
    CKeyFrameStore<CRealTrackKey>* store = StoreWith({1, 30, 59});
    struct Case {
        const char* what;
        int32_t mode;
        float stepInverse, from, to, direction;
        bool wrapped;
        bool found;
        int32_t firsts[2], lasts[2];
    };
    const Case cases[] = {
        {"once", 0, 0, 20, 40, 1, false, true, {1, -1}, {1, -1}},
        {"loop wraps 58 -> 2: 58..60 then 0..2", 1, 0, 58, 2, 1, false, true, {2, 0}, {2, 0}},
        {"loop backward wraps 2 -> 58", 1, 0, 2, 58, -1, false, true, {0, 2}, {0, 2}},
        {"loop without wrap", 1, 0, 10, 40, 1, false, true, {1, -1}, {1, -1}},
        {"ping-pong bounce at 0: back 1..0, then 0..1", 2, 0.5f, 1, 1, 1, false, true, {0, -1}, {0, -1}},
        {"ping-pong bounce at the end: on 58..60, back 60..58", 2, 0.5f, 58, 58, -1, false, true, {2, 2}, {2, 2}},
        {"ping-pong plain", 2, 0.5f, 20, 40, 1, false, true, {1, -1}, {1, -1}},
        {"mode 3", 3, 0, 0, 60, 1, false, false, {-1, -1}, {-1, -1}},
    };
    for (const Case& c : cases) {
        int32_t firsts[2] = {7, 7}, lasts[2] = {7, 7};
        EXPECT_EQ(store->FindKeysPassed(c.mode, c.stepInverse, 60, c.from, c.to, c.direction, firsts, lasts, false,
                                        c.wrapped),
                  c.found)
            << c.what;
        EXPECT_EQ(firsts[0], c.firsts[0]) << c.what;
        EXPECT_EQ(lasts[0], c.lasts[0]) << c.what;
        EXPECT_EQ(firsts[1], c.firsts[1]) << c.what;
        EXPECT_EQ(lasts[1], c.lasts[1]) << c.what;
    }
}

TEST_F(KeyframeStores, AStoreRefreshesFromItsKeyframesAndAKeyframeFromItsKeys) {
    CKeyFrameStore<CBoolTrackKey>* store = nullptr;
    auto* track = new CSequenceBoolTrack();
    StoreObject(GlobalObject, "track", track);
    store = track->Store();
    auto* key = new CBoolTrackKey();
    key->channel = 2;
    store->AddKeyframe(0, 1, false, false, ChannelMap({key}));
    const int32_t built = store->changeStamp;
    EXPECT_FALSE(store->HasChangedSince(built));
    key->SetChanged();
    EXPECT_TRUE(store->HasChangedSince(built)) << "the key's change reaches the store";
    EXPECT_EQ(store->changeStamp, key->changeStamp);
}

TEST_F(KeyframeStores, RealKeyframesTakeTheirStampFromTheCurvesTheirKeysNameAndEditedKeys) {
    auto* track = new CSequenceRealTrack();
    StoreObject(GlobalObject, "track", track);
    CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
    auto* key = new CRealTrackKey();
    key->channel = 0;
    key->curveIndex = curve->index;
    track->Store()->AddKeyframe(0, 1, false, false, ChannelMap({key}));
    int32_t built = track->Store()->changeStamp;
    EXPECT_FALSE(track->Store()->HasChangedSince(built));
    curve->SetChanged();
    EXPECT_TRUE(track->Store()->HasChangedSince(built));
    // A key a script edited (its stamp moves only then) counts too.
    built = track->Store()->changeStamp;
    key->SetChanged();
    EXPECT_TRUE(track->Store()->HasChangedSince(built));
}

} // namespace
