// The object model: change stamps, track ids, the track stack and track paths, the defaults of
// sequences, instances, keys and evaluation nodes, and the open-addressing map they share.
#include <gtest/gtest.h>

#include <cstring>

#include "SequenceTestUtil.h"

namespace {

using SequenceObjects = SequenceTest;

TEST_F(SequenceObjects, AStampIsHandedOutOncePerCreationAndChange) {
    const int32_t before = g_SequenceChangeStamp;
    auto* point = new CCurvePoint();
    EXPECT_EQ(point->changeStamp, before);
    EXPECT_EQ(point->refreshStamp, before);
    EXPECT_EQ(g_SequenceChangeStamp, before + 1);
    EXPECT_FALSE(point->HasChangedSince(point->changeStamp));
    EXPECT_TRUE(point->HasChangedSince(point->changeStamp - 1));

    const int32_t old = point->changeStamp;
    const int32_t stamp = point->SetChanged();
    EXPECT_EQ(stamp, point->changeStamp);
    EXPECT_TRUE(point->HasChangedSince(old));
    EXPECT_EQ(g_SequenceChangeStamp, point->changeStamp + 1);
}

// A channel with a point counts its refreshes through its sample rebuilds.
TEST_F(SequenceObjects, AnObjectRefreshesFromItsChildrenOncePerGlobalStamp) {
    auto* channel = new CAnimCurveChannel();
    channel->SetPointCount(1);
    auto* point = new CCurvePoint();
    channel->SetPoint(0, point);
    point->SetChanged(); // newer than the channel: its refresh rebuilds
    EXPECT_TRUE(channel->HasChangedSince(channel->changeStamp - 1));
    EXPECT_EQ(channel->sampleCount, 1) << "the refresh rebuilt the samples";
    channel->sampleCount = 0;
    channel->HasChangedSince(0);
    EXPECT_EQ(channel->sampleCount, 0) << "no stamp moved: no second refresh";
    point->SetChanged();
    channel->HasChangedSince(0);
    EXPECT_EQ(channel->sampleCount, 1) << "a moved stamp refreshes again";
}

TEST_F(SequenceObjects, TrackIdsComeFromOneCounterAndAreNeverReused) {
    auto* a = new CSequenceGroupTrack();
    auto* b = new CSequenceRealTrack();
    EXPECT_EQ(b->trackId, a->trackId + 1);
    EXPECT_EQ(*g_SequenceManager.trackRegistry.Find(a->trackId), a);
    const int32_t gone = b->trackId;
    GC_Collect(4); // nothing holds them
    EXPECT_EQ(g_SequenceManager.trackRegistry.Find(gone), nullptr) << "a freed track leaves the registry";
    auto* c = new CSequenceGroupTrack();
    EXPECT_EQ(c->trackId, gone + 1);
}

TEST_F(SequenceObjects, TheTrackStackGrowsByDoublingAndPopsNoFurtherThanEmpty) {
    std::vector<int32_t> capacities;
    auto* s = new CSequence();
    for (int i = 0; i < 5; ++i) {
        SequenceTrackStack_PushObject(s);
        capacities.push_back(SequenceTrackStack.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
    for (int i = 0; i < 7; ++i) SequenceTrackStack_Pop();
    EXPECT_EQ(SequenceTrackStack.count, 0);
    {
        SequenceTrackStackGuard guard(s);
        EXPECT_EQ(SequenceTrackStack.count, 1);
    }
    EXPECT_EQ(SequenceTrackStack.count, 0);
}

TEST_F(SequenceObjects, TrackPathsCompareByEveryPointer) {
    auto* s = new CSequence();
    auto* t = new CSequenceGroupTrack();
    auto* u = new CSequenceGroupTrack();
    SequenceTrackStackGuard a(s);
    SequenceTrackStackGuard b(t);
    PtrArray path = PtrArray_Copy(SequenceTrackStack);
    SequenceTrackStack.items[1] = u;
    PtrArray other = PtrArray_Copy(SequenceTrackStack);
    EXPECT_FALSE(SequenceTrackPath_Equals(path, other));
    PtrArray_Assign(path, path);
    EXPECT_EQ(path.count, 2);
    EXPECT_EQ(path.items[1], t);
    PtrArray_Assign(other, path);
    EXPECT_TRUE(SequenceTrackPath_Equals(path, other));
    EXPECT_EQ(SequenceTrackPath_Hash(path), SequenceTrackPath_Hash(other));
    PtrArray_Free(path);
    PtrArray_Free(other);
    EXPECT_EQ(path.count, 0);
}

TEST_F(SequenceObjects, TheTrackPathHashRotatesEachLevel) {
    // One pointer 0x1 at level 0: s = 7, (1 << 24) | (1 >> 7).
    PtrArray path;
    CSequenceBaseClass* items[2] = {reinterpret_cast<CSequenceBaseClass*>(0x1),
                                    reinterpret_cast<CSequenceBaseClass*>(0x80)};
    path.items = items;
    path.count = 1;
    EXPECT_EQ(SequenceTrackPath_Hash(path), 1u << 24);
    path.count = 2; // level 1: s = 8, 0x80 << 23 | 0x80 >> 8
    EXPECT_EQ(SequenceTrackPath_Hash(path), (1u << 24) ^ (0x80u << 23));
}

TEST_F(SequenceObjects, ANewSequenceHasItsDefaultsAndEightUnboundEvents) {
    auto* s = new CSequence();
    EXPECT_EQ(s->m_objectKind, OBJECT_KIND_SEQUENCE);
    EXPECT_STREQ(s->m_className, "Sequence");
    EXPECT_STREQ(s->m_prototype->m_className, "SequencePrototype");
    EXPECT_EQ(s->playbackSpeed, 30.0f);
    EXPECT_EQ(s->volume, 1.0f);
    EXPECT_EQ(s->loopmode, 0);
    EXPECT_EQ(s->length, 0.0f);
    EXPECT_EQ(s->firstTrack, nullptr);
    ASSERT_NE(s->messageEventKeyframes, nullptr);
    ASSERT_NE(s->momentKeyframes, nullptr);
    EXPECT_EQ(s->messageEventKeyframes->count, 0);
    EXPECT_STREQ(s->messageEventKeyframes->m_className, "SequenceKeyframeStore");
    EXPECT_NE(VXObjectBase_FindNamedMember(s->messageEventKeyframes, "keyframes"), nullptr);
    for (const char* name : {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
                             "event_step_end", "event_async_system", "event_broadcast_message"}) {
        RValue* member = VXObjectBase_FindNamedMember(s, name);
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(RValue_ToReal(member), -1.0) << name;
    }
}

TEST_F(SequenceObjects, ANewInstanceHasItsDefaults) {
    auto* i = new CSequenceInstance();
    EXPECT_EQ(i->m_objectKind, OBJECT_KIND_SEQUENCE_INSTANCE);
    EXPECT_STREQ(i->m_className, "SequenceInstance");
    EXPECT_EQ(i->id, -1);
    EXPECT_EQ(i->sequenceIndex, -1);
    EXPECT_EQ(i->headDirection, 1.0f);
    EXPECT_EQ(i->speedScale, 1.0f);
    EXPECT_EQ(i->volume, 1.0f);
    EXPECT_FALSE(i->paused || i->finished || i->started || i->wrapped);
    EXPECT_EQ(i->trackInstances.Capacity(), 8);
}

TEST_F(SequenceObjects, EachTrackKindHasItsClassStoreAndScriptClass) {
    struct Row {
        int32_t type;
        bool keyed;
        const char* className;
        const char* prototypeName;
    };
    const Row rows[] = {
        {TRACK_GRAPHIC, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_AUDIO, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_REAL, true, "SequenceRealTrack", "SequenceRealTrackPrototype"},
        {TRACK_COLOUR, true, "SequenceColourTrack", "SequenceColourPrototype"},
        {TRACK_BOOL, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_STRING, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_SEQUENCE, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_CLIPMASK, false, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype"},
        {TRACK_CLIPMASK_MASK, false, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_CLIPMASK_SUBJECT, false, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_GROUP, false, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_SPRITEFRAMES, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_INSTANCE, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_TEXT, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_PARTICLE, true, "SequenceTrack", "SequenceTrackPrototype"},
        {TRACK_AUDIOEFFECT, true, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype"},
    };
    for (const Row& r : rows) {
        CSequenceBaseTrack* t = SequenceTrack_Create(r.type);
        ASSERT_NE(t, nullptr) << r.type;
        StoreObject(GlobalObject, "t", t);
        EXPECT_EQ(t->type, r.type);
        EXPECT_EQ(t->m_objectKind, OBJECT_KIND_SEQUENCE_TRACK);
        EXPECT_EQ(t->GetKeyframeStore() != nullptr, r.keyed) << r.type;
        EXPECT_STREQ(t->m_className, r.className) << r.type;
        EXPECT_STREQ(t->m_prototype->m_className, r.prototypeName) << r.type;
        EXPECT_TRUE(t->IsVisible());
        EXPECT_TRUE(t->IsEnabled());
        EXPECT_EQ(t->GetLinkedTrack(), nullptr);
    }
    for (int32_t unused : {0, 12, 15, 16, 20}) EXPECT_EQ(SequenceTrack_Create(unused), nullptr) << unused;
}

TEST_F(SequenceObjects, KeysAndNodesStartWithTheirDefaults) {
    auto* colour = new CColorTrackKey();
    EXPECT_EQ(static_cast<uint32_t>(colour->colour), 0xFFFFFFFFu);
    EXPECT_EQ(colour->channel, -1);
    EXPECT_EQ(colour->m_objectKind, OBJECT_KIND_TRACK_KEY);
    EXPECT_STREQ(colour->m_className, "SequenceColourKeyframeData");
    auto* text = new CTextTrackKey();
    EXPECT_EQ(text->fontIndex, -1);
    EXPECT_STREQ(text->m_prototype->m_className, "SequenceTextKeyframeDataPrototype");
    auto* moment = new CMomentEventKey();
    EXPECT_STREQ(moment->m_className, "SequenceKeyframeData");
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(moment, "event")), -1.0);
    auto* real = new CRealTrackKey();
    real->useEmbeddedCurve = 1; // flagged without a curve: falls back to the index
    CAnimCurve* registered = g_AnimCurveManager.CreateCurve();
    real->curveIndex = registered->index;
    EXPECT_EQ(real->GetCurve(), registered);

    auto* node = new TrackEvalNode();
    EXPECT_EQ(node->m_objectKind, OBJECT_KIND_SEQUENCE_OTHER);
    EXPECT_STREQ(node->m_className, "SequenceEvalNode");
    EXPECT_EQ(node->values.lastHeadPosition, -1.0f);
    EXPECT_EQ(node->values.scalex, 1.0f);
    EXPECT_EQ(node->values.falloffMax, 10000.0f);
    ASSERT_NE(node->values.textEffects, nullptr);
    EXPECT_EQ(node->values.textEffects->glowEnd, 32.0f);
    EXPECT_EQ(static_cast<uint32_t>(node->values.textEffects->shadowColour), 0xFF000000u);
}

TEST(SequenceHashMapTest, GrowsByDoublingPastSixTenthsAndReplacesEqualKeys) {
    SequenceHashMap<int32_t, int32_t> map(1);
    std::vector<int32_t> capacities;
    for (int32_t k = 0; k < 6; ++k) {
        map.Insert(k, k * 10);
        capacities.push_back(map.Capacity());
    }
    // Growth comes before an insert that finds more than trunc(capacity x 0.6) entries.
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 8, 8, 16}));
    EXPECT_FALSE(map.Insert(3, 33));
    EXPECT_EQ(map.Count(), 6);
    EXPECT_EQ(*map.Find(3), 33);
    for (int32_t k = 0; k < 6; ++k) ASSERT_NE(map.Find(k), nullptr) << k;
    EXPECT_TRUE(map.Remove(2));
    EXPECT_EQ(map.Find(2), nullptr);
    for (int32_t k : {0, 1, 3, 4, 5}) EXPECT_NE(map.Find(k), nullptr) << k;
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Capacity(), 16) << "never shrinks";
}

TEST(SequenceHashMapTest, ManyKeysStayFindable) {
    SequenceHashMap<int32_t, int32_t> map(8);
    for (int32_t k = 0; k < 2000; ++k) map.Insert(k * 7919, k);
    for (int32_t k = 0; k < 2000; k += 3) EXPECT_TRUE(map.Remove(k * 7919));
    for (int32_t k = 0; k < 2000; ++k) {
        int32_t* v = map.Find(k * 7919);
        if (k % 3 == 0) {
            EXPECT_EQ(v, nullptr) << k;
        } else {
            ASSERT_NE(v, nullptr) << k;
            EXPECT_EQ(*v, k);
        }
    }
}

} // namespace
