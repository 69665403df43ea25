// Track properties as scripts see them: the common rows, the sub-track and keyframe lists,
// the tags behind `visible` and `enabled`, `interpolation`, and a clip mask's parts.
#include <gtest/gtest.h>

#include "SequenceScriptUtil.h"

namespace {

class TrackProperties : public SequenceScriptTest {
protected:
    CSequenceBaseTrack* NewTrack(int32_t type) { return Keep(SequenceTrack_Create(type)); }
    CKeyframeBase* NewKeyframe(float frame) {
        auto* k = Keep(new Keyframe<CRealTrackKey>());
        k->frame = frame;
        return k;
    }
    static std::vector<VXObjectBase*> Children(const CSequenceBaseTrack* t) {
        std::vector<VXObjectBase*> list;
        for (CSequenceBaseTrack* c = t->firstChild; c; c = c->next) list.push_back(c);
        return list;
    }
};

TEST_F(TrackProperties, EachClassHasItsOwnPrototypeAndRows) {
    struct Case {
        int32_t type;
        const char* className;
        const char* prototypeName;
        const char* extraRow;
    };
    const Case cases[] = {
        {TRACK_GRAPHIC, "SequenceTrack", "SequenceTrackPrototype", nullptr},
        {TRACK_GROUP, "SequenceTrack", "SequenceTrackPrototype", nullptr},
        {TRACK_REAL, "SequenceRealTrack", "SequenceRealTrackPrototype", "interpolation"},
        {TRACK_COLOUR, "SequenceColourTrack", "SequenceColourPrototype", "interpolation"},
        {TRACK_AUDIOEFFECT, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype", "interpolation"},
        {TRACK_CLIPMASK, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", "subject"},
    };
    for (const Case& c : cases) {
        CSequenceBaseTrack* t = NewTrack(c.type);
        EXPECT_STREQ(t->m_className, c.className);
        ASSERT_NE(t->m_prototype, nullptr);
        EXPECT_STREQ(t->m_prototype->m_className, c.prototypeName);
        EXPECT_EQ(Real(t, "type"), c.type);
        EXPECT_EQ(Real(t, "enabled"), 1.0);
        if (c.extraRow) {
            EXPECT_NE(VXObjectBase_FindNamedMember(t->m_prototype, c.extraRow), nullptr) << c.className;
        }
    }
    EXPECT_EQ(NewTrack(TRACK_GRAPHIC)->m_prototype, NewTrack(TRACK_TEXT)->m_prototype);
}

TEST_F(TrackProperties, ScalarRowsConvertRefuseIndicesAndReadOnlyWrites) {
    CSequenceBaseTrack* t = NewTrack(TRACK_REAL);
    SetText(t, "name", "Scale");
    EXPECT_EQ(Text(t, "name"), "Scale");
    EXPECT_EQ(Real(t, "subType"), 15);
    SetReal(t, "name", 12);
    EXPECT_EQ(Text(t, "name"), "12");
    EXPECT_EQ(Real(t, "subType"), 0);

    SetReal(t, "traits", 6.7);
    Value traits;
    Get(t, "traits", traits);
    EXPECT_EQ(RValue_Kind(&traits.v), VALUE_INT32);
    EXPECT_EQ(traits.v.v32, 6);

    EXPECT_EQ(ErrorFrom([&] { SetReal(t, "type", 3); }), "Unable to set property");
    EXPECT_EQ(ErrorFrom([&] { SetReal(t, "linked", 1); }), "Unable to set property");
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(t, "name", out, 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ErrorFrom([&] { SetReal(t, "traits", 1, 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(t->traits, 6);
    EXPECT_EQ(Real(t, "linked"), 0);
    EXPECT_EQ(Real(t, "linkedTrack"), -1);
}

TEST_F(TrackProperties, SubTracksAppendReplaceAndReorder) {
    CSequenceBaseTrack* group = NewTrack(TRACK_GROUP);
    EXPECT_TRUE(Objects(group, "tracks").empty());
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(group, "tracks", out, 0); }), "trying to access index 0 from an array with 0 elements");

    CSequenceBaseTrack* a = NewTrack(TRACK_GRAPHIC);
    CSequenceBaseTrack* b = NewTrack(TRACK_GRAPHIC);
    CSequenceBaseTrack* other = NewTrack(TRACK_GROUP);
    SequenceTrack_AttachTrack(other, b, true);
    SetObject(group, "tracks", a, 0);
    SetObject(group, "tracks", b, 1); // appends, leaving `other`
    EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{a, b}));
    EXPECT_EQ(other->firstChild, nullptr);
    EXPECT_EQ(b->parent, group);
    EXPECT_EQ(ErrorFrom([&] { SetObject(group, "tracks", a, 3); }),
              "Array index 3 passed to tracks property is invalid\nYou can only overwrite an existing entry or add a "
              "new one just following the existing entries");
    EXPECT_EQ(ErrorFrom([&] { SetObject(group, "tracks", NewKeyframe(0), 0); }),
              "Parameter passed to tracks property is not a track");
    EXPECT_EQ(Object(group, "tracks", 1), b);

    // Over the position it holds: it stays.
    SetObject(group, "tracks", b, 1);
    EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{a, b}));

    // Replacing: the old track is left without parent or siblings.
    CSequenceBaseTrack* c = NewTrack(TRACK_GRAPHIC);
    SequenceTrack_AttachTrack(other, c, true);
    SetObject(group, "tracks", c, 0);
    EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{c, b}));
    EXPECT_EQ(group->firstChild, c);
    EXPECT_EQ(b->prev, c);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(other->firstChild, nullptr);

    for (bool collector : {true, false}) {
        GCEnabled = collector;
        SetObjects(group, "tracks", {b, a, c});
        EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{b, a, c}));
        SetObjects(group, "tracks", {c, b});
        EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{c, b}));
        EXPECT_EQ(group->lastChild, b);
        // A dropped track is not destroyed, only let go.
        EXPECT_EQ(a->parent, nullptr);
        EXPECT_TRUE(InTable(a));
    }
    GCEnabled = true;

    Value bad;
    VXObjectBase* items[] = {a, nullptr};
    Sequence_ObjectsToArray(bad.v, items, 2);
    EXPECT_EQ(ErrorFrom([&] { Set(group, "tracks", &bad.v); }), "Entry 1 in array passed to tracks property is not a track");
    EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{c, b}));
    SetReal(group, "tracks", 5); // not an array: ignored
    EXPECT_EQ(Children(group), (std::vector<VXObjectBase*>{c, b}));
}

TEST_F(TrackProperties, KeyframesGrowTakeTheGivenOrderAndFollowLinks) {
    CSequenceBaseTrack* t = NewTrack(TRACK_REAL);
    CKeyFrameStoreBase* store = t->GetKeyframeStore();
    for (int32_t k = 0; k < 4; ++k) SetObject(t, "keyframes", NewKeyframe(static_cast<float>(k)), k);
    EXPECT_EQ(store->count, 4);
    EXPECT_EQ(store->capacity, 4);
    const int32_t stamp = store->changeStamp;
    CKeyframeBase* fifth = NewKeyframe(9);
    SetObject(t, "keyframes", fifth, 4);
    EXPECT_EQ(store->count, 5);
    EXPECT_EQ(store->capacity, 8);
    EXPECT_GT(store->changeStamp, stamp); // cached rows follow the edit
    EXPECT_EQ(Object(t, "keyframes", 4), fifth);
    EXPECT_EQ(ErrorFrom([&] { SetObject(t, "keyframes", fifth, 6); }).substr(0, 53),
              "Array index 6 passed to keyframes property is invalid");
    EXPECT_EQ(ErrorFrom([&] { SetObject(t, "keyframes", t, 0); }), "Parameter passed to keyframes property is not a keyframe");
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(t, "keyframes", out, 5); }), "trying to access index 5 from an array with 5 elements");

    CKeyframeBase* k1 = NewKeyframe(1);
    CKeyframeBase* k2 = NewKeyframe(2);
    SetObjects(t, "keyframes", {k2, k1});
    EXPECT_EQ(Objects(t, "keyframes"), (std::vector<VXObjectBase*>{k2, k1}));
    EXPECT_EQ(ErrorFrom([&] { SetObjects(t, "keyframes", {k1, t}); }),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(store->count, 2);

    // A linked track shows (and edits) the keyframes of the end of its link chain.
    CSequenceBaseTrack* middle = NewTrack(TRACK_REAL);
    CSequenceBaseTrack* linked = NewTrack(TRACK_REAL);
    linked->SetTag(new TagLink(middle->trackId));
    middle->SetTag(new TagLink(t->trackId));
    EXPECT_EQ(Objects(linked, "keyframes"), (std::vector<VXObjectBase*>{k2, k1}));
    EXPECT_EQ(Real(linked, "linked"), 1);
    EXPECT_EQ(Object(linked, "linkedTrack"), middle);

    // Kinds without keys have no store.
    CSequenceBaseTrack* group = NewTrack(TRACK_GROUP);
    EXPECT_EQ(Real(group, "keyframes"), -1);
    EXPECT_EQ(Real(group, "keyframes", 0), -1);
    EXPECT_EQ(ErrorFrom([&] { SetObjects(group, "keyframes", {k1}); }), "Track data is corrupted");
}

TEST_F(TrackProperties, VisibleAndEnabledAreTagsMadeOnlyWhenNeeded) {
    CSequenceBaseTrack* t = NewTrack(TRACK_GRAPHIC);
    SetReal(t, "visible", 1);
    EXPECT_EQ(t->tags, nullptr);
    SetReal(t, "visible", 0);
    EXPECT_EQ(Real(t, "visible"), 0);
    EXPECT_FALSE(t->IsVisible());
    SetReal(t, "visible", 1);
    ASSERT_NE(t->tags, nullptr);
    EXPECT_EQ(t->tags->Count(), 0);
    SetReal(t, "enabled", 0);
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_EQ(Real(t, "enabled"), 0);
    EXPECT_EQ(Real(t, "visible"), 1);
}

TEST_F(TrackProperties, InterpolationTakesZeroOrOneAndWarnsOtherwise) {
    CSequenceBaseTrack* t = NewTrack(TRACK_COLOUR);
    SetReal(t, "interpolation", 1.9);
    EXPECT_EQ(Real(t, "interpolation"), 1);
    struct Case {
        double value;
        const char* line;
    };
    const Case refused[] = {
        {2, "Trying to set interpolation property of track to out-of-bounds value 2.000000\n"},
        {-1, "Trying to set interpolation property of track to out-of-bounds value -1.000000\n"},
    };
    for (const Case& c : refused) {
        EXPECT_NE(ConsoleFrom([&] { SetReal(t, "interpolation", c.value); }).find(c.line), std::string::npos);
        EXPECT_EQ(Real(t, "interpolation"), 1);
    }
    // Tracks without interpolation have no such row.
    EXPECT_EQ(VXObjectBase_FindNamedMember(NewTrack(TRACK_GRAPHIC)->m_prototype, "interpolation"), nullptr);
}

TEST_F(TrackProperties, AClipMaskTakesOneMaskAndOneSubject) {
    CSequenceBaseTrack* clip = NewTrack(TRACK_CLIPMASK);
    EXPECT_EQ(Real(clip, "mask"), -1);
    EXPECT_EQ(Real(clip, "subject"), -1);
    CSequenceBaseTrack* mask = NewTrack(TRACK_CLIPMASK_MASK);
    CSequenceBaseTrack* subject = NewTrack(TRACK_CLIPMASK_SUBJECT);
    EXPECT_EQ(ErrorFrom([&] { SetObject(clip, "mask", subject); }), "Attempting to set mask track to an invalid value");
    EXPECT_EQ(ErrorFrom([&] { SetReal(clip, "subject", 3); }), "Attempting to set subject track to an invalid value");
    SetObject(clip, "subject", subject);
    SetObject(clip, "mask", mask); // attached first
    EXPECT_EQ(Children(clip), (std::vector<VXObjectBase*>{mask, subject}));
    EXPECT_EQ(Object(clip, "mask"), mask);

    CSequenceBaseTrack* mask2 = NewTrack(TRACK_CLIPMASK_MASK);
    SetObject(clip, "mask", mask2);
    EXPECT_EQ(Children(clip), (std::vector<VXObjectBase*>{mask2, subject}));
    EXPECT_EQ(mask->parent, nullptr);
    EXPECT_EQ(clip->firstChild, mask2);
}

} // namespace
