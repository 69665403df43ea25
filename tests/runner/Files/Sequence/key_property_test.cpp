// Keyframe, keyframe-store and key-data properties as scripts see them.
#include <gtest/gtest.h>

#include "SequenceScriptUtil.h"

namespace {

class KeyProperties : public SequenceScriptTest {
protected:
    template <typename T>
    T* NewKey(int32_t channel = 0) {
        T* key = Keep(new T());
        key->channel = channel;
        return key;
    }
    CKeyframeBase* NewKeyframe(std::initializer_list<CTrackKeyBase*> keys = {}) {
        auto* k = Keep(new Keyframe<CRealTrackKey>());
        for (CTrackKeyBase* key : keys) k->channels->Insert(key->channel, key);
        k->AddChannelKeyRefs();
        return k;
    }
    static uint32_t Word(const CColorTrackKey* key) { return static_cast<uint32_t>(key->colour); }
};

TEST_F(KeyProperties, EveryKeyClassHasItsOwnPrototypeWithChannelFirst) {
    // Made in both orders, an instance key and a particle key each keep their own rows.
    auto* particle = NewKey<CParticleTrackKey>();
    auto* instance = NewKey<CInstanceTrackKey>();
    EXPECT_STREQ(particle->m_className, "SequenceParticleKeyframeData");
    EXPECT_STREQ(instance->m_className, "SequenceInstanceKeyframeData");
    EXPECT_STREQ(instance->m_prototype->m_className, "SequenceInstanceKeyframeDataPrototype");
    SetReal(particle, "particleSystemIndex", 3);
    SetReal(instance, "objectIndex", 4);
    EXPECT_EQ(particle->particleSystemIndex, 3);
    EXPECT_EQ(instance->objectIndex, 4);
    EXPECT_EQ(VXObjectBase_FindNamedMember(particle->m_prototype, "objectIndex"), nullptr);

    auto* moment = NewKey<CMomentEventKey>(2);
    EXPECT_STREQ(moment->m_className, "SequenceKeyframeData");
    EXPECT_EQ(Real(moment, "channel"), 2);
    EXPECT_EQ(Real(moment, "event"), -1);

    auto* real = NewKey<CRealTrackKey>(1);
    const int32_t stamp = real->changeStamp;
    SetReal(real, "channel", 7.9);
    EXPECT_EQ(real->channel, 7);
    EXPECT_GT(real->changeStamp, stamp);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(real, "channel", out, 0); }), "trying to index a property which is not an array");
}

TEST_F(KeyProperties, ColourReadsAlphaFirstAndWritesWholeOrByComponent) {
    auto* key = NewKey<CColorTrackKey>();
    key->colour = static_cast<int32_t>(0x80FF0000u); // alpha 128, blue 255
    const std::vector<double> expected = {static_cast<float>(128 / 255.0), 0, 0, 1};
    EXPECT_EQ(Reals(key, "color"), expected);
    EXPECT_EQ(Real(key, "colour", 0), expected[0]);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(key, "color", out, 4); }), "trying to access index 4 from an array with 4 elements");

    CAnimCurve* curve = Keep(g_AnimCurveManager.CreateCurve());
    key->curveIndex = curve->index;
    SetReals(key, "colour", {1, 1, 0.5, 0});
    EXPECT_EQ(Word(key), 0xFF007FFFu); // alpha 255, blue 0, green 127, red 255
    EXPECT_EQ(Real(key, "curve"), -1);

    struct Case {
        int32_t component;
        double value;
        uint32_t word;
    };
    const Case components[] = {
        {1, 2, 0xFF007FFFu},  // 510 is above 255: 255
        {2, -1, 0xFF00FFFFu}, // below 0: 255
        {3, 0.5, 0xFF7FFFFFu},
        {0, 0, 0x007FFFFFu},
    };
    for (const Case& c : components) {
        SetReal(key, "color", c.value, c.component);
        EXPECT_EQ(Word(key), c.word) << c.component;
    }
    key->colour = 0;
    Value byNumber;
    RValue_InitInt32(&byNumber.v, 200); // not a real: taken on the 0-255 scale
    Set(key, "color", &byNumber.v, 1);
    EXPECT_EQ(Word(key), 200u);
    SetReal(key, "colour", static_cast<double>(0xFF0000FFu)); // opaque red: beyond the int32 range as a real
    EXPECT_EQ(Word(key), 0xFF0000FFu);
    SetReal(key, "colour", static_cast<double>(0x11223344));
    EXPECT_EQ(Word(key), 0x11223344u);

    EXPECT_EQ(ErrorFrom([&] { SetReals(key, "color", {1, 1, 1}); }), "Invalid array passed to color property");
    EXPECT_EQ(ErrorFrom([&] { SetReal(key, "color", 1, 4); }),
              "Specified array index 4 out of range trying to set colour track key value");
    EXPECT_EQ(Word(key), 0x11223344u);
}

TEST_F(KeyProperties, CurvesByObjectOrIndexAndValuesThatDropThem) {
    auto* key = NewKey<CRealTrackKey>();
    EXPECT_EQ(Real(key, "curve"), -1);
    CAnimCurve* registered = Keep(g_AnimCurveManager.CreateCurve());
    SetObject(key, "curve", registered);
    EXPECT_EQ(Object(key, "curve"), registered);
    EXPECT_EQ(key->curveIndex, registered->index);
    EXPECT_EQ(key->embeddedCurve, nullptr);

    SetReal(key, "value", 3.5);
    EXPECT_EQ(Real(key, "value"), 3.5);
    EXPECT_EQ(Real(key, "curve"), -1);

    SetReal(key, "curve", registered->index);
    EXPECT_EQ(Object(key, "curve"), registered);
    EXPECT_EQ(ErrorFrom([&] { SetReal(key, "curve", 9999); }), "Invalid curve passed to curve property of keyframe channel");
    EXPECT_EQ(Object(key, "curve"), registered);

    // A curve in no table is held by the key itself.
    auto* own = Keep(new CAnimCurve());
    auto* effect = NewKey<CAudioEffectTrackKey>();
    SetObject(effect, "curve", own);
    EXPECT_EQ(effect->useEmbeddedCurve, 1);
    EXPECT_EQ(Object(effect, "curve"), own);
    SetReal(effect, "value", 1);
    EXPECT_EQ(effect->embeddedCurve, nullptr);
}

TEST_F(KeyProperties, KeyframeChannelsSortByNumberAndAreReadByNumber) {
    auto* three = NewKey<CRealTrackKey>(3);
    auto* one = NewKey<CRealTrackKey>(1);
    CKeyframeBase* k = NewKeyframe({three, one});
    EXPECT_EQ(Objects(k, "channels"), (std::vector<VXObjectBase*>{one, three}));
    EXPECT_EQ(Object(k, "channels", 3), three);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(k, "channels", out, 2); }), "Channel with index 2 not found in keyframe");

    const int32_t stamp = k->changeStamp;
    auto* five = NewKey<CRealTrackKey>(0);
    SetObject(k, "channels", five, 5);
    EXPECT_EQ(five->channel, 5);
    EXPECT_EQ(Object(k, "channels", 5), five);
    EXPECT_GT(k->changeStamp, stamp);
    EXPECT_EQ(ErrorFrom([&] { SetObject(k, "channels", k, 1); }),
              "Parameter passed to channels property is not a keyframe channel");

    // A whole array replaces the map; a later key of the same number wins.
    auto* otherOne = NewKey<CRealTrackKey>(1);
    SetObjects(k, "channels", {three, one, otherOne});
    EXPECT_EQ(Objects(k, "channels"), (std::vector<VXObjectBase*>{otherOne, three}));
    EXPECT_EQ(ErrorFrom([&] { SetObjects(k, "channels", {one, k}); }),
              "Entry 1 in array passed to channels property is not an keyframe channel");
    EXPECT_EQ(k->channels->Count(), 2);

    // The scalar rows of keyframes.
    SetReal(k, "frame", 12.5);
    SetReal(k, "length", 4);
    SetReal(k, "stretch", 1);
    SetReal(k, "disabled", 1);
    EXPECT_EQ(Real(k, "frame"), 12.5);
    EXPECT_EQ(Real(k, "length"), 4);
    EXPECT_EQ(Real(k, "stretch"), 1);
    EXPECT_EQ(Real(k, "disabled"), 1);
}

TEST_F(KeyProperties, AStoreTakesWholeKeyframeArraysOnly) {
    auto* track = Keep(SequenceTrack_Create(TRACK_REAL));
    CKeyFrameStoreBase* store = track->GetKeyframeStore();
    EXPECT_STREQ(store->m_className, "SequenceKeyframeStore");
    CKeyframeBase* a = NewKeyframe();
    CKeyframeBase* b = NewKeyframe();
    SetObjects(store, "keyframes", {b, a});
    EXPECT_EQ(Objects(store, "keyframes"), (std::vector<VXObjectBase*>{b, a}));
    EXPECT_EQ(Object(store, "keyframes", 1), a);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(store, "keyframes", out, 2); }), "trying to access index 2 from an array with 2 elements");
    EXPECT_EQ(ErrorFrom([&] { SetObject(store, "keyframes", a, 0); }),
              "Can't currently set an individual element of the keyframes property");
    EXPECT_EQ(ErrorFrom([&] { SetObjects(store, "keyframes", {a, track}); }),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(store->count, 2);
}

TEST_F(KeyProperties, MessageEventsAppendOnlyRightAfterTheLast) {
    auto* key = NewKey<CMessageEventKey>();
    SetText(key, "events", "open", 0);
    SetText(key, "events", "close", 1);
    Value out;
    Get(key, "events", out);
    ASSERT_EQ(out.v.arr->length, 2);
    EXPECT_STREQ(RValue_StringOrEmpty(&out.v.arr->items[1]), "close");
    EXPECT_EQ(ErrorFrom([&] { SetText(key, "events", "x", 3); }),
              "Array index 3 passed to events property is invalid\nYou can only overwrite an existing entry or add a "
              "new one just following the existing entries");
    EXPECT_EQ(ErrorFrom([&] { SetReal(key, "events", 1, 0); }), "Parameter passed to events property is not a string");
    EXPECT_EQ(ErrorFrom([&] { Get(key, "events", out, 2); }), "Trying to access entry 2 in an array with 2 elements");

    Value list;
    RValueArray* record = RValue_MakeNewArray(&list.v);
    RValueArray_Reserve(record, 2);
    record->length = 2;
    RValue_SetString(&record->items[0], "only");
    EXPECT_EQ(ErrorFrom([&] { Set(key, "events", &list.v); }), "Entry 1 in array passed to events property is not a string");
    EXPECT_EQ(key->messageCount, 2);
    EXPECT_STREQ(key->messages[0], "open");
    RValue_SetString(&record->items[1], "two");
    Set(key, "events", &list.v);
    ASSERT_EQ(key->messageCount, 2);
    EXPECT_STREQ(key->messages[0], "only");
    EXPECT_STREQ(key->messages[1], "two");
}

TEST_F(KeyProperties, TextKeysKeepTheirAlignmentBytesApart) {
    auto* key = NewKey<CTextTrackKey>();
    SetReal(key, "alignmentH", 2);
    SetReal(key, "alignmentV", 300);
    EXPECT_EQ(key->alignment, (44 << 8) | 2);
    Value v;
    Get(key, "alignmentV", v);
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_INT32);
    EXPECT_EQ(v.v.v32, 44);
    EXPECT_EQ(Real(key, "alignmentH"), 2);
    SetReal(key, "alignmentH", 257);
    EXPECT_EQ(key->alignment, (44 << 8) | 1);

    SetReal(key, "wrapMode", 2);
    EXPECT_EQ(key->wrapMode, 2);
    EXPECT_EQ(Real(key, "wrapMode"), 1);
    SetText(key, "text", "hello");
    SetReal(key, "fontIndex", 3);
    EXPECT_EQ(Text(key, "text"), "hello");
    EXPECT_EQ(Real(key, "fontIndex"), 3);
}

TEST_F(KeyProperties, SequenceKeysNameLiveSequencesOnly) {
    auto* key = NewKey<CSequenceTrackKey>();
    CSequence* sequence = Keep(g_SequenceManager.CreateSequence());
    SetObject(key, "sequence", sequence);
    EXPECT_EQ(key->sequence, sequence->index);
    EXPECT_EQ(Object(key, "sequence"), sequence);
    EXPECT_EQ(ErrorFrom([&] { SetReal(key, "sequence", 9999); }),
              "Invalid sequence passed to sequence property of keyframe channel");
    g_SequenceManager.DestroySequence(sequence);
    EXPECT_EQ(Real(key, "sequence"), -1);

    auto* string = NewKey<CStringTrackKey>();
    SetReal(string, "value", 5);
    EXPECT_EQ(Text(string, "value"), "5");
    auto* flag = NewKey<CBoolTrackKey>();
    SetText(flag, "value", "true");
    EXPECT_EQ(Real(flag, "value"), 1);
}

} // namespace
