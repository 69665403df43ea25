// Track queries: links resolved through the registry (chains followed, loops cut), visibility
// and enabled state from tags, keyframe counts, and the image index of sprite-frames tracks.
#include <gtest/gtest.h>

#include "SequenceTestUtil.h"

namespace {

using TrackQueries = SequenceTest;

void AddKeyframes(CSequenceBaseTrack* track, int32_t n) {
    for (int32_t i = 0; i < n; ++i) track->GetKeyframeStore()->AddKeyframe(static_cast<float>(i), 1, false, false, nullptr);
}

TEST_F(TrackQueries, LinksResolveThroughTheRegistryAndChainsEndAtTheLastTrack) {
    auto* a = new CSequenceRealTrack();
    auto* b = new CSequenceRealTrack();
    auto* c = new CSequenceRealTrack();
    StoreObject(GlobalObject, "a", a);
    StoreObject(GlobalObject, "b", b);
    StoreObject(GlobalObject, "c", c);
    AddKeyframes(c, 3);
    AddKeyframes(a, 1);
    a->SetTag(new TagLink(b->trackId));
    b->SetTag(new TagLink(c->trackId));
    EXPECT_EQ(a->GetLinkedTrack(), b);
    EXPECT_EQ(static_cast<TagLink*>(a->FindTag(TAG_LINK))->cachedTrack, b);
    EXPECT_EQ(a->GetLinkedKeyframeStore(), c->GetKeyframeStore());
    EXPECT_EQ(a->GetNumKeyframes(), 3);

    auto* unresolved = new CSequenceRealTrack();
    StoreObject(GlobalObject, "unresolved", unresolved);
    AddKeyframes(unresolved, 2);
    unresolved->SetTag(new TagLink(1 << 30));
    EXPECT_EQ(unresolved->GetLinkedTrack(), nullptr);
    EXPECT_EQ(unresolved->GetNumKeyframes(), 2) << "its own keys";

    c->SetTag(new TagLink(a->trackId)); // a -> b -> c -> a
    EXPECT_EQ(a->GetLinkedKeyframeStore(), c->GetKeyframeStore()) << "the loop is cut at the first repeat";
    EXPECT_EQ(b->GetLinkedKeyframeStore(), a->GetKeyframeStore());
}

TEST_F(TrackQueries, TagsHideAndDisable) {
    auto* t = new CSequenceGraphicTrack();
    StoreObject(GlobalObject, "t", t);
    EXPECT_TRUE(t->IsVisible());
    EXPECT_TRUE(t->IsEnabled());
    t->SetTag(new TagInvisible());
    EXPECT_FALSE(t->IsVisible());
    EXPECT_TRUE(t->IsEnabled());
    t->SetTag(new TagDisable());
    t->SetTag(new TagDisable()); // replaces the first
    EXPECT_FALSE(t->IsEnabled());
    t->RemoveTag(TAG_INVISIBLE);
    EXPECT_TRUE(t->IsVisible());
    EXPECT_EQ(t->tags->Count(), 1);
}

class SpriteFrames : public TrackQueries {
protected:
    CSequenceSpriteFramesTrack* track = nullptr;
    void SetUp() override {
        TrackQueries::SetUp();
        track = new CSequenceSpriteFramesTrack();
        StoreObject(GlobalObject, "frames", track);
    }
    void Key(float frame, float length, int32_t image, bool stretch = false) {
        auto* key = new CSpriteFramesTrackKey();
        key->channel = 0;
        key->imageIndex = image;
        track->Store()->AddKeyframe(frame, length, stretch, false, ChannelMap({key}));
    }
};

TEST_F(SpriteFrames, TheImageIndexMovesTowardTheNextKey) {
    EXPECT_EQ(track->GetFrameAtTime(0), -1.0f) << "no keys";
    Key(0, 4, 0);
    Key(4, 4, 1);
    EXPECT_EQ(track->GetFrameAtTime(2), 0.5f);
    EXPECT_EQ(track->GetFrameAtTime(4), 1.0f);
    EXPECT_EQ(track->GetFrameAtTime(6), 1.5f);
    EXPECT_EQ(track->GetFrameAtTime(8), -1.0f);
    EXPECT_EQ(track->GetFrameAtTime(-1), -1.0f);
}

TEST_F(SpriteFrames, StretchKeysReachTheNextKeyOrForever) {
    Key(10, 2, 4, true);
    Key(20, 4, 6);
    EXPECT_EQ(track->GetFrameAtTime(15), 5.0f);
    EXPECT_EQ(track->GetFrameAtTime(20), 6.0f);
    track = new CSequenceSpriteFramesTrack();
    StoreObject(GlobalObject, "frames", track);
    Key(10, 0, 3, true);
    EXPECT_EQ(track->GetFrameAtTime(1000), 993.0f) << "a single stretch key of length 0 divides by 1";
}

} // namespace
