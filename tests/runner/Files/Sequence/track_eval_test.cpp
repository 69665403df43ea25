// Parameter-track rows (holds, ramps, curves, colour packing, integrals) and track evaluation
// (active keys, parameter names, local matrices, creation-only parameters and the combination
// of a node's values with its parent's).
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Sequence/Sequence_TrackEval.h"
#include "Platform/MemoryManager.h"
#include "SequenceTestUtil.h"

namespace {

class ParameterRows : public SequenceTest {
protected:
    template <typename Track>
    Track* NewTrack(int32_t interpolation) {
        auto* t = new Track();
        t->interpolation = interpolation;
        StoreObject(GlobalObject, ("t" + std::to_string(++made)).c_str(), t);
        return t;
    }
    static void Real(CSequenceParameterTrack* t, float frame, float length, float value, bool stretch = false,
                     int32_t channel = 0) {
        auto* key = new CRealTrackKey();
        key->channel = channel;
        key->value = value;
        t->GetKeyframeStore()->AddKeyframe(frame, length, stretch, false, ChannelMap({key}));
    }
    static CRealTrackKey* CurveKey(CSequenceParameterTrack* t, float frame, float length, int32_t curve) {
        auto* key = new CRealTrackKey();
        key->channel = 0;
        key->curveIndex = curve;
        t->GetKeyframeStore()->AddKeyframe(frame, length, false, false, ChannelMap({key}));
        return key;
    }
    static void Colour(CSequenceParameterTrack* t, float frame, float length, uint32_t colour) {
        auto* key = new CColorTrackKey();
        key->channel = 0;
        key->colour = static_cast<int32_t>(colour);
        t->GetKeyframeStore()->AddKeyframe(frame, length, false, false, ChannelMap({key}));
    }
    static float At(CSequenceParameterTrack* t, float head, float length = 60, int32_t channel = 0) {
        float v = -999;
        EXPECT_TRUE(t->Evaluate(channel, head, length, &v)) << head;
        return v;
    }
    // The times of a row's points, after an evaluation built the rows.
    static std::vector<float> RowTimes(CSequenceParameterTrack* t, int32_t row) {
        float ignored[1];
        t->Evaluate(row, 0, 60, ignored);
        std::vector<float> x;
        for (int32_t p = 0; p < t->rowPointCount[row]; ++p) x.push_back(t->rows[row][p]->x);
        return x;
    }
    // A registered linear curve with one channel from (0, 0) to (1, 10).
    static int32_t Ramp() {
        CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
        auto* channel = new CAnimCurveChannel();
        channel->SetPointCount(2);
        for (int32_t i = 0; i < 2; ++i) {
            auto* p = new CCurvePoint();
            p->posx = static_cast<float>(i);
            p->value = 10.0f * static_cast<float>(i);
            channel->SetPoint(i, p);
        }
        curve->SetChannelCount(1);
        curve->SetChannel(0, channel);
        return curve->index;
    }
    int32_t made = 0;
};

TEST_F(ParameterRows, HoldsRampsAndJumps) {
    auto* empty = NewTrack<CSequenceRealTrack>(1);
    float kept = 3;
    EXPECT_FALSE(empty->Evaluate(0, 5, 60, &kept));
    EXPECT_EQ(kept, 3) << "no keys: the target keeps its value";

    auto* single = NewTrack<CSequenceRealTrack>(1);
    Real(single, 10, 1, 4);
    EXPECT_EQ(At(single, 0), 4);
    EXPECT_EQ(At(single, 50), 4);
    EXPECT_EQ(single->rowPointCount[0], 1);

    auto* ramp = NewTrack<CSequenceRealTrack>(1);
    Real(ramp, 0, 1, 0);
    Real(ramp, 10, 1, 10);
    EXPECT_EQ(At(ramp, 5), 5);
    ramp->interpolation = 0;
    EXPECT_EQ(At(ramp, 5), 0);
    EXPECT_EQ(At(ramp, 10), 10);

    auto* held = NewTrack<CSequenceRealTrack>(1);
    Real(held, 0, 5, 0);
    Real(held, 10, 1, 10);
    EXPECT_EQ(RowTimes(held, 0), (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(At(held, 7.5f), 5);

    // A stretched key holds to the next key and jumps there; the last stretched key holds to
    // the length + 1.
    auto* stretched = NewTrack<CSequenceRealTrack>(1);
    Real(stretched, 0, 1, 2, true);
    Real(stretched, 20, 1, 6, true);
    EXPECT_EQ(RowTimes(stretched, 0), (std::vector<float>{0, 20, 20, 61}));
    EXPECT_EQ(At(stretched, 19.5f), 2);
    EXPECT_EQ(At(stretched, 40), 6);
}

TEST_F(ParameterRows, ColourHoldsOneFrameEarlyAndPacksBytes) {
    auto* t = NewTrack<CSequenceColorTrack>(1);
    Colour(t, 0, 5, 0xFF000000u);  // opaque black
    Colour(t, 10, 1, 0x800000FFu); // half-transparent red
    int32_t packed = 0;
    ASSERT_TRUE(t->Evaluate(0, 7, 60, &packed));
    EXPECT_EQ(RowTimes(t, 1), (std::vector<float>{0, 4, 10})) << "the hold lies at 4";
    // Red ramps 0 -> 1 over 4..10 (half way at 7); alpha 1 -> 128/255.
    EXPECT_EQ(static_cast<uint32_t>(packed) & 0xFF, 127u);
    EXPECT_EQ(static_cast<uint32_t>(packed) >> 24, 191u);
    ASSERT_TRUE(t->Evaluate(0, 2, 60, &packed));
    EXPECT_EQ(static_cast<uint32_t>(packed), 0xFF000000u);
}

TEST_F(ParameterRows, CurveKeysSpanWholeFramesAndMissingCurvesAreSkipped) {
    const int32_t curve = Ramp();
    auto* t = NewTrack<CSequenceRealTrack>(1);
    CurveKey(t, 0, 2.7f, curve);
    EXPECT_EQ(RowTimes(t, 0), (std::vector<float>{0, 2})) << "the span is truncated to 2 frames";
    EXPECT_EQ(At(t, 1), 5);

    auto* colour = NewTrack<CSequenceColorTrack>(1);
    auto* key = new CColorTrackKey();
    key->channel = 0;
    key->curveIndex = curve;
    colour->GetKeyframeStore()->AddKeyframe(0, 10, false, false, ChannelMap({key}));
    int32_t packed = 0;
    ASSERT_TRUE(colour->Evaluate(0, 10, 60, &packed));
    // One curve channel feeds all four colour rows, scaled by 1/255.
    EXPECT_EQ(static_cast<uint32_t>(packed), 0x0A0A0A0Au);

    auto* missing = NewTrack<CSequenceRealTrack>(1);
    CurveKey(missing, 0, 10, 99);
    Real(missing, 20, 1, 7);
    EXPECT_EQ(At(missing, 0), 7) << "the key without a curve adds nothing; the rest is built";
}

TEST_F(ParameterRows, AnEditRebuildsTheRow) {
    auto* t = NewTrack<CSequenceRealTrack>(0);
    Real(t, 0, 10, 1);
    EXPECT_EQ(At(t, 5), 1);
    Real(t, 5, 10, 2);
    EXPECT_EQ(At(t, 6), 2) << "a new keyframe moves the store's stamp";
}

TEST_F(ParameterRows, Integrals) {
    const struct {
        int32_t interpolation;
        float from, to, area;
    } cases[] = {{1, 0, 10, 50}, {0, 0, 10, 0}, {0, 0, 12, 20}, {1, 5, 5, 0}, {1, -2, 0, 0}};
    for (const auto& c : cases) {
        auto* t = NewTrack<CSequenceRealTrack>(c.interpolation);
        Real(t, 0, 1, 0);
        Real(t, 10, 1, 10);
        At(t, 0); // rows are built by evaluation
        float area = -1;
        ASSERT_TRUE(t->IntegrateRow(0, c.from, c.to, &area));
        EXPECT_EQ(area, c.area) << c.interpolation << " " << c.from << ".." << c.to;
    }
}

TEST(TrackEval, ActiveKeyAndTheEndOfTheSequence) {
    struct StoreCase {
        float head, end;
        int32_t key;
    };
    CKeyFrameStore<CGraphicTrackKey> store;
    store.AddKeyframe(0, 5, false, false, nullptr);
    store.AddKeyframe(10, 1, true, false, nullptr);
    store.AddKeyframe(20, 1, true, false, nullptr);
    for (const StoreCase& c : {StoreCase{4.9f, 100, 0}, {5, 100, -1}, {12, 100, 1}, {25, 100, 2}, {1e9f, 100, 2}})
        EXPECT_EQ(store.FindActiveKey(c.head, c.end), c.key) << c.head;
    CKeyFrameStore<CGraphicTrackKey> one;
    one.AddKeyframe(0, 10, false, false, nullptr);
    EXPECT_EQ(one.FindActiveKey(10, 10), 0) << "a head on the end sees the key ending there";
    EXPECT_EQ(one.FindActiveKey(10, 20), -1);
    CKeyFrameStore<CGraphicTrackKey> none;
    EXPECT_EQ(none.FindActiveKey(0, 10), -1);
    // The stores were made outside the collector's tables: free their keyframes here.
    for (CKeyFrameStoreBase* s : {static_cast<CKeyFrameStoreBase*>(&store), static_cast<CKeyFrameStoreBase*>(&one)})
        for (int32_t i = 0; i < s->count; ++i) delete s->keyframes[i];
}

TEST_F(ParameterRows, SubTypeFromName) {
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"IMAGE_ANGLE", 8}, {"frame_size", 20}, {"Position", 14}, {nullptr, 0}, {"mask", 12},
                 {"textEffect_shadowColour", 33}, {"audioeffect_tremolo", 45}, {"nothing", 0}};
    auto* t = NewTrack<CSequenceRealTrack>(0);
    for (const auto& c : cases) {
        MemoryManager_Free(t->name);
        t->name = c.name ? MemoryManager_Strdup(c.name) : nullptr;
        t->subType = -1;
        t->SetSubTypeFromName();
        EXPECT_EQ(t->subType, c.id) << (c.name ? c.name : "(none)");
    }
}

TEST(TrackEval, RotationNinetyInFloats) {
    TrackEvalValues v{};
    Matrix_Identity(v.matrix);
    v.BuildMatrix(0, 0, 1, 1, 90, 0, 0);
    const float theta = 90 * 0.0174532924f;
    EXPECT_EQ(v.matrix[0], std::cos(theta));
    EXPECT_EQ(v.matrix[1], -std::sin(theta));
    EXPECT_EQ(v.matrix[4], std::sin(theta));
    EXPECT_EQ(v.matrix[5], std::cos(theta));
    EXPECT_NEAR(v.matrix[0], -4.37e-8f, 1e-9f);
    // Origin, scale and position: the point (16, 0) lands on the position.
    Matrix_Identity(v.matrix);
    v.BuildMatrix(100, 50, 2, 2, 0, 16, 0);
    EXPECT_EQ(v.matrix[12], 100 - 32);
    EXPECT_EQ(v.matrix[13], 50);
}

// A group-track tree under a sequence, walked directly.
class Walks : public ParameterRows {
protected:
    CSequence* sequence = nullptr;
    CSequenceInstance* instance = nullptr;
    void SetUp() override {
        ParameterRows::SetUp();
        sequence = g_SequenceManager.CreateSequence();
        sequence->length = 60;
        instance = g_SequenceManager.CreateInstance();
        instance->sequenceIndex = sequence->index;
    }
    static CSequenceGroupTrack* Group(VXObjectBase* parent) {
        auto* g = new CSequenceGroupTrack();
        if (parent->m_objectKind == OBJECT_KIND_SEQUENCE) Sequence_AttachTrack(static_cast<CSequence*>(parent), g, true);
        else SequenceTrack_AttachTrack(static_cast<CSequenceBaseTrack*>(parent), g, true);
        return g;
    }
    // A real parameter track of an id under a track, with one held value (or none).
    static CSequenceRealTrack* Parameter(CSequenceBaseTrack* parent, int32_t id, std::initializer_list<float> values,
                                         bool creationOnly = false) {
        auto* p = new CSequenceRealTrack();
        p->subType = id;
        p->creationOnly = creationOnly;
        p->interpolation = 1;
        for (float frame : {0.0f, 100.0f}) {
            KeyframeChannelMap* map = KeyframeChannelMap_Create();
            int32_t channel = 0;
            for (float v : values) {
                auto* key = new CRealTrackKey();
                key->channel = channel++;
                key->value = v + frame;
                map->Insert(key->channel, key);
            }
            p->GetKeyframeStore()->AddKeyframe(frame, 1, false, false, map);
        }
        SequenceTrack_AttachTrack(parent, p, true);
        return p;
    }
    void Walk(float head) {
        float world[16];
        Matrix_Identity(world);
        SequenceTrackStackGuard top(sequence);
        TrackEval_WalkTracks(nullptr, sequence, instance, &instance->evalRoot, instance, world, nullptr,
                             sequence->firstTrack, head, head, 1, false);
        EXPECT_EQ(SequenceTrackStack.count, 1) << "the walk leaves the stack balanced";
    }
    TrackEvalValues& Top() { return instance->evalRoot->values; }
    TrackEvalValues& Child() { return instance->evalRoot->firstChild->values; }
};

TEST_F(Walks, ParentValuesCombineWithTheChild) {
    CSequenceGroupTrack* parent = Group(sequence);
    CSequenceGroupTrack* child = Group(parent);
    Parameter(parent, 5, {0.5f});
    Parameter(parent, 18, {2});
    Parameter(parent, 6, {0.25f});
    Parameter(child, 5, {0.8f});
    Parameter(child, 18, {3});
    Walk(0);
    EXPECT_FLOAT_EQ(Child().gain, 0.4f) << "both set: product";
    EXPECT_EQ(Child().imageindex, 5) << "both set: sum";
    EXPECT_EQ(Child().pitch, 0.25f) << "only the parent: copied";
    EXPECT_EQ(Top().gain, 0.5f);
    EXPECT_EQ(instance->evalRoot->firstChild->parent, instance->evalRoot);
}

TEST_F(Walks, BlendTracksWithoutKeysGiveTheirDefaults) {
    CSequenceGroupTrack* g = Group(sequence);
    for (int32_t id : {9, 10}) {
        auto* c = new CSequenceColorTrack();
        c->subType = id;
        SequenceTrack_AttachTrack(g, c, true);
    }
    Walk(0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Top().colormultiply[i], 1);
        EXPECT_EQ(Top().coloradd[i], 0);
    }
    EXPECT_EQ(Top().passMask, (uint64_t{1} << 9) | (uint64_t{1} << 10));
}

TEST_F(Walks, CreationOnlyParametersApplyOnceUnlessTheParentSetsThem) {
    CSequenceGroupTrack* parent = Group(sequence);
    CSequenceGroupTrack* child = Group(parent);
    Parameter(child, 14, {10, 20}, true);
    Walk(0);
    EXPECT_EQ(Child().posx, 10);
    Walk(50);
    EXPECT_EQ(Child().posx, 10) << "not applied again";
    EXPECT_EQ(Child().lastHeadPosition, 50);
    Parameter(parent, 14, {1, 1});
    Walk(60);
    EXPECT_EQ(Child().posx, 70) << "the parent set position in this pass: applied again";
    // The origin is never remembered: a creation-only origin applies on every pass.
    Parameter(child, 16, {4, 0}, true);
    Walk(10);
    Walk(20);
    EXPECT_FLOAT_EQ(Child().xorigin, 24);
}

TEST_F(Walks, ALaterTrackOfTheSameParameterWinsAndAnUnchangedHeadKeepsTheValues) {
    CSequenceGroupTrack* g = Group(sequence);
    Parameter(g, 8, {30});
    Parameter(g, 8, {45});
    Parameter(g, 8, {90}, true); // after a normal track in the same pass: nothing
    Walk(0);
    EXPECT_EQ(Top().rotation, 45);
    Top().rotation = 1;
    Walk(0);
    EXPECT_EQ(Top().rotation, 1) << "the same head is not evaluated again";
}

TEST_F(Walks, AParentsOriginMovesItsChildrenOnlyWithTraitBitZero) {
    CSequenceGroupTrack* parent = Group(sequence);
    CSequenceGroupTrack* child = Group(parent);
    Parameter(parent, 16, {16, 0});
    (void)child;
    Walk(0);
    EXPECT_EQ(Top().matrix[12], -16);
    EXPECT_EQ(Child().matrix[12], 16) << "the parent's origin shift is undone for the child";
    parent->traits = 1;
    Walk(1);
    EXPECT_EQ(Top().matrix[12], -17);
    EXPECT_EQ(Child().matrix[12], 0) << "trait bit 0: the children move with the origin";
}

TEST(TrackEval, NestedTimelinesByLoopMode) {
    const struct {
        int32_t mode;
        float t, length, wrapped, direction;
    } cases[] = {{2, 40, 30, 20, -1}, {2, 70, 30, 10, 1}, {2, -5, 30, 5, 1}, {1, 40, 30, 10, 1},
                 {0, 40, 30, 30, 1},  {0, -2, 30, 0, 1},  {2, 12, 30, 12, 1}};
    for (const auto& c : cases) {
        float direction = 1;
        EXPECT_EQ(TrackEval_IntoTimeline(c.t, c.mode, c.length, &direction), c.wrapped) << c.mode << " " << c.t;
        EXPECT_EQ(direction, c.direction) << c.mode << " " << c.t;
    }
}

TEST_F(ParameterRows, TextOriginsFromTheFrameAndEffectSwitches) {
    auto* text = new CSequenceTextTrack();
    StoreObject(GlobalObject, "text", text);
    auto* key = new CTextTrackKey();
    key->channel = 0;
    key->wrap = true;
    text->GetKeyframeStore()->AddKeyframe(0, 10, false, false, ChannelMap({key}));
    TrackEvalValues v{};
    TrackEvalValues_Init(v);
    v.kindValues.floats[0] = 100; // frame size
    v.kindValues.floats[1] = 40;
    const struct {
        int32_t origin;
        float x, y;
    } cases[] = {{4, 50, 20}, {0, 0, 0}, {8, 100, 40}, {2, 100, 0}};
    for (const auto& c : cases) {
        key->origin = c.origin;
        v.xorigin = v.yorigin = 0;
        TrackEval_TextTrack(&v, text, 5, 60, true);
        EXPECT_EQ(v.xorigin, c.x) << c.origin;
        EXPECT_EQ(v.yorigin, c.y) << c.origin;
    }
    v.passMask = uint64_t{1} << 28; // only the glow colour
    TrackEval_TextTrack(&v, text, 5, 60, true);
    EXPECT_FALSE(v.textEffects->glowEnabled);
    EXPECT_FALSE(v.textEffects->effectsEnabled);
    v.passMask = uint64_t{1} << 24;
    v.textEffects->thickness = 2;
    TrackEval_TextTrack(&v, text, 5, 60, true);
    EXPECT_TRUE(v.textEffects->effectsEnabled);
    TrackEvalValues_Destroy(v);
}

TEST_F(Walks, ColoursCombineWithTheParentsByProductAndSum) {
    CSequenceGroupTrack* parent = Group(sequence);
    CSequenceGroupTrack* child = Group(parent);
    for (auto [track, multiply, add] : {std::tuple{parent, 0x80FF0080u, 0x00000010u},
                                        std::tuple{child, 0xFF808080u, 0x00000020u}}) {
        auto* m = new CColorTrackKey();
        m->channel = 0;
        m->colour = static_cast<int32_t>(multiply);
        auto* mt = new CSequenceColorTrack();
        mt->subType = 10;
        mt->GetKeyframeStore()->AddKeyframe(0, 100, false, false, ChannelMap({m}));
        SequenceTrack_AttachTrack(track, mt, true);
        auto* a = new CColorTrackKey();
        a->channel = 0;
        a->colour = static_cast<int32_t>(add);
        auto* at = new CSequenceColorTrack();
        at->subType = 9;
        at->GetKeyframeStore()->AddKeyframe(0, 100, false, false, ChannelMap({a}));
        SequenceTrack_AttachTrack(track, at, true);
    }
    Walk(1);
    EXPECT_FLOAT_EQ(Child().colormultiply[0], (128.0f / 255) * (128.0f / 255)) << "red: product";
    EXPECT_FLOAT_EQ(Child().colormultiply[3], 128.0f / 255) << "alpha: 0.5 x 1";
    EXPECT_FLOAT_EQ(Child().coloradd[0], 48.0f / 255) << "red: sum";
}

} // namespace
