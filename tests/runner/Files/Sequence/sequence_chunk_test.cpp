// The SEQN chunk: sequence records with their settings, message events, tracks of every kind
// with tags, owned and embedded curves and keyframes, event functions and moments; damaged
// chunks refused.
#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "SequenceTestUtil.h"
#include "datafile/DataFileWriter.h"
#include "datafile/SequenceWriter.h"

namespace {

using datafile::SequenceEntry;
using datafile::SequenceKeyEntry;
using datafile::SequenceKeyframeEntry;
using datafile::SequenceTrackEntry;

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class SequenceChunk : public SequenceTest {
protected:
    TestImage image;
    // Writes the sequences (after `curves` in an ACRV chunk when given) and reads them back.
    bool Load(const std::vector<SequenceEntry>& sequences, const std::vector<datafile::AnimCurveEntry>* curves = nullptr,
              const std::string& padding = "") {
        datafile::Writer w;
        if (!padding.empty()) w.Intern(padding);
        if (curves) datafile::WriteAnimCurves(w, *curves);
        datafile::WriteSequences(w, sequences);
        image.bytes = w.Build();
        if (curves && !image.Load("ACRV", AnimCurve_LoadChunk)) return false;
        return image.Load("SEQN", Sequence_LoadChunk);
    }
    static SequenceTrackEntry Track(const char* kind, const char* name = "") {
        SequenceTrackEntry t;
        t.kind = kind;
        t.name = name;
        return t;
    }
    static SequenceKeyframeEntry Keyframe(float frame, std::vector<SequenceKeyEntry> keys, float length = 1) {
        SequenceKeyframeEntry k;
        k.frame = frame;
        k.length = length;
        k.keys = std::move(keys);
        return k;
    }
    static SequenceKeyEntry Key(int32_t channel) {
        SequenceKeyEntry k;
        k.channel = channel;
        return k;
    }
    static std::vector<CSequenceBaseTrack*> List(CSequenceBaseTrack* first) {
        std::vector<CSequenceBaseTrack*> out;
        for (CSequenceBaseTrack* t = first; t; t = t->next) out.push_back(t);
        return out;
    }
    template <typename T>
    static T* FirstKey(CSequenceBaseTrack* track, int32_t keyframe = 0) {
        CKeyframeBase* k = track->GetKeyframeStore()->At(keyframe);
        return k ? dynamic_cast<T*>(k->GetFirstChannelKey()) : nullptr;
    }
};

TEST_F(SequenceChunk, SlotsAndSettings) {
    SequenceEntry a;
    a.name = "Intro";
    a.loopmode = 2;
    a.playbackSpeed = 12.5f;
    a.playbackSpeedType = 1;
    a.length = 90;
    a.xorigin = -3;
    a.yorigin = 7;
    a.volume = 0.5f;
    a.width = 320;
    a.height = 200;
    SequenceEntry empty;
    empty.present = false;
    ASSERT_TRUE(Load({a, empty, SequenceEntry{}}));
    EXPECT_EQ(g_SequenceManager.sequenceCount, 3);
    EXPECT_EQ(g_SequenceManager.sequenceCapacity, 3);
    EXPECT_EQ(g_SequenceManager.GetSequence(1), nullptr);
    CSequence* s = g_SequenceManager.GetSequence(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "Intro");
    EXPECT_EQ(s->loopmode, 2);
    EXPECT_EQ(s->playbackSpeed, 12.5f);
    EXPECT_EQ(s->playbackSpeedType, 1);
    EXPECT_EQ(s->length, 90.0f);
    EXPECT_EQ(s->xorigin, -3.0f);
    EXPECT_EQ(s->yorigin, 7.0f);
    EXPECT_EQ(s->volume, 0.5f);
    EXPECT_EQ(s->width, 320.0f);
    EXPECT_EQ(s->height, 200.0f);
    EXPECT_TRUE(s->fromDataFile);
    EXPECT_EQ(s->index, 0);
    EXPECT_EQ(g_SequenceManager.GetSequence(2)->name, nullptr);
    EXPECT_EQ(g_SequenceManager.GetSequence(2)->index, 2);
    ASSERT_TRUE(Load({}));
    EXPECT_EQ(g_SequenceManager.sequenceCapacity, 0);
}

TEST_F(SequenceChunk, MessageEventsSnapToTheEndAndHaveNoLength) {
    SequenceEntry s;
    s.length = 60;
    SequenceKeyEntry hello = Key(0);
    hello.messages = {"hello", ""};
    for (float frame : {59.9999f, 20.0f}) s.messages.push_back(Keyframe(frame, {hello}, 5));
    SequenceEntry near = s;
    near.messages = {Keyframe(59.9997f, {hello}), Keyframe(60, {hello})};
    ASSERT_TRUE(Load({s, near}));
    CKeyFrameStoreBase* store = g_SequenceManager.GetSequence(0)->messageEventKeyframes;
    ASSERT_EQ(store->count, 2);
    EXPECT_EQ(store->keyframes[0]->frame, 20.0f);
    EXPECT_EQ(store->keyframes[1]->frame, 60.0f);
    EXPECT_EQ(store->keyframes[1]->length, 0.0f);
    auto* key = dynamic_cast<CMessageEventKey*>(store->keyframes[1]->GetFirstChannelKey());
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->messageCount, 2);
    EXPECT_STREQ(key->messages[0], "hello");
    EXPECT_EQ(key->messages[1], nullptr);
    CKeyFrameStoreBase* kept = g_SequenceManager.GetSequence(1)->messageEventKeyframes;
    ASSERT_EQ(kept->count, 2);
    EXPECT_EQ(kept->keyframes[0]->frame, 59.9997f);
    EXPECT_EQ(kept->keyframes[1]->frame, 60.0f);
}

TEST_F(SequenceChunk, TracksAndSubTracksEndUpReversedAndKeyframesSorted) {
    SequenceEntry s;
    SequenceTrackEntry a = Track("GroupTrack", "A");
    a.tracks = {Track("GroupTrack", "A1"), Track("GroupTrack", "A2")};
    SequenceTrackEntry b = Track("GraphicTrack", "B");
    for (float frame : {30.0f, 10.0f, 20.0f, 10.0f}) {
        SequenceKeyEntry k = Key(0);
        k.index = static_cast<int32_t>(frame);
        b.keyframes.push_back(Keyframe(frame, {k}));
    }
    b.keyframes.back().keys[0].index = 99; // the second keyframe at 10 is dropped
    s.tracks = {a, b};
    for (const char* padding : {"p", "pa", "pad", "padd"}) { // the keyframe lists at every alignment
        ASSERT_TRUE(Load({s}, nullptr, padding)) << padding;
        CSequence* seq = g_SequenceManager.GetSequence(0);
        std::vector<CSequenceBaseTrack*> tracks = List(seq->firstTrack);
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_STREQ(tracks[0]->name, "B");
        EXPECT_STREQ(tracks[1]->name, "A");
        std::vector<CSequenceBaseTrack*> subs = List(tracks[1]->firstChild);
        ASSERT_EQ(subs.size(), 2u);
        EXPECT_STREQ(subs[0]->name, "A2");
        EXPECT_EQ(tracks[1]->trackId + 1, subs[1]->trackId) << "ids follow the record order";
        CKeyFrameStoreBase* store = tracks[0]->GetKeyframeStore();
        ASSERT_EQ(store->count, 3) << padding;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(store->keyframes[i]->frame, 10.0f * static_cast<float>(i + 1));
            EXPECT_EQ(FirstKey<CGraphicTrackKey>(tracks[0], i)->spriteIndex, 10 * (i + 1));
        }
    }
}

TEST_F(SequenceChunk, EveryTrackKindLoadsItsKeys) {
    SequenceEntry s;
    auto keyed = [&](const char* kind, SequenceKeyEntry key) {
        SequenceTrackEntry t = Track(kind, kind);
        t.interpolation = 1;
        t.subType = 14;
        t.traits = 3;
        t.creationOnly = true;
        t.keyframes = {Keyframe(0, {key})};
        s.tracks.insert(s.tracks.begin(), t); // read back in list order
    };
    SequenceKeyEntry k = Key(1);
    k.index = 5;
    for (const char* kind : {"GraphicTrack", "SequenceTrack", "SpriteFramesTrack", "InstanceTrack", "ParticleTrack"})
        keyed(kind, k);
    SequenceKeyEntry audio = Key(2);
    audio.index = 8;
    audio.emitterIndex = 9;
    audio.playbackMode = 1;
    keyed("AudioTrack", audio);
    SequenceKeyEntry real = Key(3);
    real.value = 0.25f;
    real.curveIndex = 4;
    keyed("RealTrack", real);
    keyed("AudioEffectTrack", real);
    SequenceKeyEntry colour = Key(4);
    colour.colour = 0x80112233;
    keyed("ColourTrack", colour);
    SequenceKeyEntry flag = Key(5);
    flag.boolWord = 256;
    keyed("BoolTrack", flag);
    SequenceKeyEntry text = Key(6);
    text.text = "words";
    keyed("StringTrack", text);
    text.wrapWord = 2;
    text.alignment = 0x0201;
    text.fontIndex = 3;
    text.wrapMode = 1;
    text.origin = 4;
    keyed("TextTrack", text);
    for (const char* kind : {"ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject", "GroupTrack"})
        s.tracks.insert(s.tracks.begin(), Track(kind, kind));
    ASSERT_TRUE(Load({s}));
    std::vector<CSequenceBaseTrack*> tracks = List(g_SequenceManager.GetSequence(0)->firstTrack);
    ASSERT_EQ(tracks.size(), 16u);
    auto find = [&](const char* name) {
        for (CSequenceBaseTrack* t : tracks)
            if (std::strcmp(t->name, name) == 0) return t;
        return static_cast<CSequenceBaseTrack*>(nullptr);
    };
    EXPECT_EQ(find("GraphicTrack")->type, TRACK_GRAPHIC);
    EXPECT_EQ(find("GraphicTrack")->subType, 14);
    EXPECT_EQ(find("GraphicTrack")->traits, 3);
    EXPECT_TRUE(find("GraphicTrack")->creationOnly);
    EXPECT_EQ(FirstKey<CGraphicTrackKey>(find("GraphicTrack"))->spriteIndex, 5);
    EXPECT_EQ(FirstKey<CGraphicTrackKey>(find("GraphicTrack"))->channel, 1);
    EXPECT_EQ(FirstKey<CSequenceTrackKey>(find("SequenceTrack"))->sequence, 5);
    EXPECT_EQ(FirstKey<CSpriteFramesTrackKey>(find("SpriteFramesTrack"))->imageIndex, 5);
    EXPECT_EQ(FirstKey<CInstanceTrackKey>(find("InstanceTrack"))->objectIndex, 5);
    EXPECT_EQ(FirstKey<CParticleTrackKey>(find("ParticleTrack"))->particleSystemIndex, 5);
    CAudioTrackKey* a = FirstKey<CAudioTrackKey>(find("AudioTrack"));
    EXPECT_EQ(a->soundIndex, 8);
    EXPECT_EQ(a->emitterIndex, 9);
    EXPECT_EQ(a->playbackMode, 1);
    for (const char* kind : {"RealTrack", "AudioEffectTrack"}) {
        auto* key = dynamic_cast<CCurveTrackKey*>(find(kind)->GetKeyframeStore()->At(0)->GetFirstChannelKey());
        ASSERT_NE(key, nullptr) << kind;
        EXPECT_EQ(key->curveIndex, 4);
        EXPECT_EQ(key->useEmbeddedCurve, 0);
        EXPECT_EQ(static_cast<CSequenceParameterTrack*>(find(kind))->interpolation, 1);
    }
    EXPECT_EQ(FirstKey<CRealTrackKey>(find("RealTrack"))->value, 0.25f);
    EXPECT_EQ(FirstKey<CAudioEffectTrackKey>(find("AudioEffectTrack"))->value, 0.25f);
    EXPECT_EQ(static_cast<uint32_t>(FirstKey<CColorTrackKey>(find("ColourTrack"))->colour), 0x80112233u);
    EXPECT_FALSE(FirstKey<CBoolTrackKey>(find("BoolTrack"))->value) << "only the low byte counts";
    EXPECT_STREQ(FirstKey<CStringTrackKey>(find("StringTrack"))->value, "words");
    CTextTrackKey* t = FirstKey<CTextTrackKey>(find("TextTrack"));
    EXPECT_STREQ(t->text, "words");
    EXPECT_FALSE(t->wrap) << "true only for the word 1";
    EXPECT_EQ(t->alignment & 0xFF, 1);
    EXPECT_EQ(t->alignment >> 8, 2);
    EXPECT_EQ(t->fontIndex, 3);
    EXPECT_EQ(t->wrapMode, 1);
    EXPECT_EQ(t->origin, 4);
    EXPECT_EQ(find("GroupTrack")->GetKeyframeStore(), nullptr);
    EXPECT_EQ(find("ClipMaskTrack")->type, TRACK_CLIPMASK);
}

TEST_F(SequenceChunk, TagsOwnedAndEmbeddedCurves) {
    std::vector<datafile::AnimCurveEntry> curves(2);
    curves[0].name = "first";
    curves[1].present = false; // the owned curve takes this slot
    SequenceEntry s;
    SequenceTrackEntry target = Track("RealTrack", "target");
    SequenceTrackEntry linking = Track("RealTrack", "linking");
    linking.tags = {{2, 0}, {1, 0}, {7, 0}, {0, 0}};
    linking.ownedCurves.push_back({true, "", {{"c", 0, 16, {{0, 1}, {1, 2}}}}});
    linking.otherOwned = {"KWSomethingElse", ""};
    SequenceKeyEntry embedded = Key(0);
    embedded.embedded = true;
    embedded.curve.channels = {{"e", 1, 4, {{0, 0}, {1, 1}}}};
    linking.keyframes = {Keyframe(5, {embedded})};
    target.keyframes = {Keyframe(1, {Key(0)})};
    s.tracks = {target, linking}; // the target is read first and gets the first id
    const int32_t firstId = g_SequenceTrackCounter;
    s.tracks[1].tags[3].linkedTrackId = firstId;
    ASSERT_TRUE(Load({s}, &curves));
    std::vector<CSequenceBaseTrack*> tracks = List(g_SequenceManager.GetSequence(0)->firstTrack);
    CSequenceBaseTrack* link = tracks[0];
    CSequenceBaseTrack* tgt = tracks[1];
    ASSERT_STREQ(link->name, "linking");
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_FALSE(link->IsVisible());
    EXPECT_EQ(link->tags->Count(), 3);
    EXPECT_EQ(link->GetLinkedTrack(), tgt);
    EXPECT_EQ(link->GetKeyframeStore()->count, 0) << "its keys went to the linked track's store";
    ASSERT_EQ(tgt->GetKeyframeStore()->count, 2);
    auto* key = dynamic_cast<CRealTrackKey*>(tgt->GetKeyframeStore()->At(1)->GetFirstChannelKey());
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->embeddedCurve, nullptr);
    EXPECT_EQ(key->embeddedCurve->index, -1) << "an embedded curve is in no table";
    EXPECT_FALSE(g_AnimCurveManager.Contains(key->embeddedCurve));
    EXPECT_EQ(key->GetCurve(), key->embeddedCurve);
    EXPECT_EQ(key->embeddedCurve->channels[0]->type, 1);
    ASSERT_EQ(link->curveCount, 1);
    EXPECT_EQ(link->curves[0]->index, 1) << "the first empty slot";
    EXPECT_EQ(g_AnimCurveManager.GetCurve(1), link->curves[0]);
    EXPECT_EQ(link->curves[0]->channels[0]->points[1]->value, 2.0f);
}

TEST_F(SequenceChunk, EventFunctionsAndMoments) {
    Function_Add("seq_chunk_step", Nothing, 0, false);
    int32_t stepId = -1;
    ASSERT_TRUE(Function_Find("seq_chunk_step", &stepId));
    SequenceEntry s;
    s.eventFunctions = {{3, "seq_chunk_step"}, {1, "no_such_function"}, {-1, "seq_chunk_step"}, {4, ""}};
    SequenceKeyEntry none = Key(0);
    none.momentCount = 0;
    SequenceKeyEntry named = Key(1);
    named.text = "moment_function";
    s.moments = {Keyframe(2, {none}), Keyframe(4, {named})};
    ASSERT_TRUE(Load({s}));
    CSequence* seq = g_SequenceManager.GetSequence(0);
    EXPECT_EQ(seq->eventFunctionCount, 3);
    EXPECT_EQ(seq->eventFunctions.Count(), 1);
    ASSERT_NE(seq->eventFunctions.Find(3), nullptr);
    EXPECT_EQ(*seq->eventFunctions.Find(3), stepId);
    ASSERT_EQ(seq->momentKeyframes->count, 2);
    auto* first = dynamic_cast<CMomentEventKey*>(seq->momentKeyframes->At(0)->GetFirstChannelKey());
    auto* second = dynamic_cast<CMomentEventKey*>(seq->momentKeyframes->At(1)->GetFirstChannelKey());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->scriptName, nullptr);
    EXPECT_STREQ(second->scriptName, "moment_function");
}

TEST_F(SequenceChunk, DamagedChunksAreRefused) {
    SequenceEntry s;
    s.name = "S";
    SequenceTrackEntry group = Track("GroupTrack", "g");
    group.tracks = {Track("GraphicTrack", "inner")};
    group.tracks[0].keyframes = {Keyframe(0, {Key(0)})};
    s.tracks = {group};
    s.messages = {Keyframe(1, {Key(0)})};
    s.messages[0].keys[0].messages = {"m"};
    ASSERT_TRUE(Load({s}));
    const std::vector<uint8_t> good = image.bytes;
    uint32_t length = 0;
    const size_t body = image.PayloadOf("SEQN", &length);
    uint32_t record = 0;
    std::memcpy(&record, &good[body + 8], 4);
    // Record layout: 44 bytes of settings and the message count; one message keyframe of 20 +
    // 8 + 4 bytes; then the track count at record + 76 and the group track at record + 80.
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Damage damages[] = {
        {"sequence count past the chunk", body + 4, 1000},
        {"record offset past the file", body + 8, 0xFFFFFFF0u},
        {"name offset past the file", record, 0xFFFFFFF0u},
        {"message keyframe count too large", record + 40, 0x10000000},
        {"message count too large", record + 68, 0x7FFFFFFF},
        {"track count too large", record + 76, 0x01000000},
        {"unknown track model", record + 80, 0},
        {"sub-track count too large", record + 80 + 28, 0x00FFFFFF},
    };
    for (const Damage& d : damages) {
        image.bytes = good;
        image.PutU32(d.at, d.value);
        EXPECT_FALSE(image.Load("SEQN", Sequence_LoadChunk)) << d.what;
        Sequence_Free();
    }
    // A model name that names no kind.
    SequenceEntry odd;
    odd.tracks = {Track("NoSuchTrack")};
    EXPECT_FALSE(Load({odd}));
}

} // namespace
