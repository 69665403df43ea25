// The sequence and animation-curve built-ins, called by name as compiled code calls them.
#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Resource.h"
#include "SequenceScriptUtil.h"

namespace {

class SequenceBuiltins : public SequenceScriptTest {
protected:
    void SetUp() override {
        SequenceScriptTest::SetUp();
        InitFunctions_Resource();
    }
    void TearDown() override {
        Function_FreeAll();
        SequenceScriptTest::TearDown();
    }
    // name(args...) into result.
    void Call(const char* name, std::initializer_list<const RValue*> args) {
        BuiltinReference ref = {name, -1};
        ASSERT_TRUE(Function_Find(name, &ref.index)) << name;
        Value out;
        CallBuiltin(ref, nullptr, nullptr, &out.v, args);
        RValue_Assign(&result.v, &out.v);
        if (RValue_Kind(&result.v) == VALUE_OBJECT) Keep(result.v.obj);
    }
    void CallReal(const char* name, double d) {
        Value v;
        RValue_InitReal(&v.v, d);
        Call(name, {&v.v});
    }
    void CallObject(const char* name, VXObjectBase* o) {
        Value v;
        RValue_InitObject(&v.v, o);
        Call(name, {&v.v});
    }
    VXObjectBase* ResultObject() { return RValue_Kind(&result.v) == VALUE_OBJECT ? result.v.obj : nullptr; }
    double ResultReal() { return RValue_ToReal(&result.v); }

    Value result;
};

TEST_F(SequenceBuiltins, ConstructorsFollowTheTypeTable) {
    struct Case {
        const char* builtin;
        int32_t type;
        const char* className; // null: refused
    };
    const Case cases[] = {
        {"sequence_keyframedata_new", 16, "SequenceKeyframeData"},
        {"sequence_keyframedata_new", 15, "SequenceMessageEventKeyframeData"},
        {"sequence_keyframedata_new", 18, "SequenceParticleKeyframeData"},
        {"sequence_keyframedata_new", 8, nullptr},
        {"sequence_track_new", 19, "SequenceAudioEffectTrack"},
        {"sequence_track_new", 11, "SequenceTrack"},
        {"sequence_track_new", 16, nullptr},
        {"sequence_track_new", 12, nullptr},
        {"sequence_keyframe_new", 3, "SequenceKeyframe"},
        {"sequence_keyframe_new", 8, nullptr},
        {"sequence_keyframe_new", 20, nullptr},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorFrom([&] { CallReal(c.builtin, c.type); });
        if (c.className) {
            EXPECT_EQ(error, "<no error>") << c.builtin << " " << c.type;
            ASSERT_NE(ResultObject(), nullptr) << c.builtin << " " << c.type;
            EXPECT_STREQ(ResultObject()->m_className, c.className);
        } else {
            EXPECT_EQ(error, std::string(c.builtin == std::string("sequence_track_new") ? "Unsupported track type"
                                                                                          : "Unsupported keyframe type"))
                << c.type;
        }
    }
    CallReal("sequence_keyframedata_new", 16);
    EXPECT_EQ(Real(ResultObject(), "event"), -1); // a moment key
    CallReal("sequence_track_new", 19);
    EXPECT_EQ(static_cast<CSequenceBaseTrack*>(ResultObject())->type, TRACK_AUDIOEFFECT);
    EXPECT_NE(static_cast<CSequenceBaseTrack*>(ResultObject())->GetKeyframeStore(), nullptr);

    EXPECT_EQ(ErrorFrom([&] { Call("sequence_keyframe_new", {}); }), "sequencekeyframe_new() - requires a type parameter");
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_keyframedata_new", {}); }),
              "sequencekeyframedata_new() - requires a type parameter");
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_track_new", {}); }), "sequencetrack_new() - requires a type parameter");
}

TEST_F(SequenceBuiltins, SequencesAreCreatedFoundAndDestroyedUnlessFromTheGameData) {
    Call("sequence_create", {});
    auto* s = static_cast<CSequence*>(ResultObject());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(g_SequenceManager.Contains(s));
    CallObject("sequence_exists", s);
    EXPECT_EQ(ResultReal(), 1);
    CallReal("sequence_exists", s->index);
    EXPECT_EQ(ResultReal(), 1);
    CallObject("sequence_exists", Keep(NewStruct()));
    EXPECT_EQ(ResultReal(), 0);
    CallReal("sequence_get", s->index);
    EXPECT_EQ(ResultObject(), s);

    CSequence* loaded = Keep(g_SequenceManager.CreateSequence());
    loaded->fromDataFile = true;
    EXPECT_EQ(ErrorFrom([&] { CallObject("sequence_destroy", loaded); }),
              "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_TRUE(g_SequenceManager.Contains(loaded));

    CallObject("sequence_destroy", s);
    EXPECT_EQ(ResultReal(), -1);
    EXPECT_FALSE(g_SequenceManager.Contains(s));
    CallObject("sequence_exists", s);
    EXPECT_EQ(ResultReal(), 0);
    EXPECT_EQ(ErrorFrom([&] { CallObject("sequence_destroy", s); }), "sequence_destroy() - specified sequence not valid");
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_destroy", {}); }), "sequence_destroy() - requires a sequence ID or object");
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_get", {}); }), "sequence_get() - requires a sequence ID");
}

TEST_F(SequenceBuiltins, ObjectsOfASequenceAndUnknownNames) {
    CSequence* s = Keep(g_SequenceManager.CreateSequence());
    s->name = MemoryManager_Strdup("seq_intro");
    CSequenceBaseTrack* track = SequenceTrack_Create(TRACK_INSTANCE);
    Sequence_AttachTrack(s, track, true);
    auto* key = new CInstanceTrackKey();
    key->channel = 0;
    key->objectIndex = 3;
    KeyframeChannelMap* map = ChannelMap({key});
    track->GetKeyframeStore()->AddKeyframe(0, 1, false, false, map);

    Value name;
    RValue_SetString(&name.v, "seq_intro");
    Call("sequence_get_objects", {&name.v});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
    ASSERT_EQ(result.v.arr->length, 1);
    EXPECT_EQ(Ref_Tag(result.v.arr->items[0].v64), REFTAG_OBJECT);
    EXPECT_EQ(Ref_Index(result.v.arr->items[0].v64), 3);
    RValue_SetString(&name.v, "no_such_sequence");
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_get_objects", {&name.v}); }), "<no error>");
    EXPECT_EQ(ResultReal(), -1);
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_get_objects", {}); }), "sequence_get_objects() - wrong number of arguments");
}

TEST_F(SequenceBuiltins, OverrideNeedsAnInstanceOfALiveSequence) {
    CSequenceInstance* in = Keep(g_SequenceManager.CreateInstance());
    Value instance, object, id;
    RValue_InitObject(&instance.v, in);
    RValue_InitReal(&object.v, 0);
    RValue_InitReal(&id.v, 100001);
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_instance_override_object", {&instance.v, &object.v, &id.v}); }),
              "sequence_instance_override_object() - specified sequence instance is not valid");
    EXPECT_EQ(ErrorFrom([&] { Call("sequence_instance_override_object", {&instance.v, &object.v}); }),
              "sequence_instance_override_object() - wrong number of arguments");
}

TEST_F(SequenceBuiltins, CurvesChannelsAndPoints) {
    Call("animcurve_create", {});
    auto* curve = static_cast<CAnimCurve*>(ResultObject());
    ASSERT_NE(curve, nullptr);
    Call("animcurve_channel_new", {});
    auto* channel = static_cast<CAnimCurveChannel*>(ResultObject());
    ASSERT_NE(channel, nullptr);
    SetText(channel, "name", "x");
    Call("animcurve_point_new", {});
    VXObjectBase* p0 = ResultObject();
    Call("animcurve_point_new", {});
    VXObjectBase* p1 = ResultObject();
    SetReal(p1, "posx", 1);
    SetReal(p1, "value", 10);
    SetObjects(channel, "points", {p0, p1});
    SetObject(curve, "channels", channel, 0); // no registration step

    Value c, x, n;
    RValue_InitObject(&c.v, curve);
    RValue_SetString(&n.v, "x");
    Call("animcurve_get_channel", {&c.v, &n.v});
    EXPECT_EQ(ResultObject(), channel);
    RValue_InitReal(&x.v, 0);
    Call("animcurve_get_channel", {&c.v, &x.v});
    EXPECT_EQ(ResultObject(), channel);
    RValue_SetString(&n.v, "y");
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_get_channel", {&c.v, &n.v}); }), "<no error>");
    EXPECT_EQ(ResultReal(), -1);
    RValue_AssignReal(&x.v, 1);
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_get_channel", {&c.v, &x.v}); }),
              "animcurve_get_channel() - specified channel index out of range");
    Value plain;
    RValue_InitObject(&plain.v, Keep(NewStruct()));
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_get_channel", {&plain.v, &x.v}); }),
              "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    Value missing;
    RValue_InitReal(&missing.v, 999);
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_get_channel", {&missing.v, &x.v}); }), "<no error>");
    EXPECT_EQ(ResultReal(), -1);

    RValue_SetString(&n.v, "x");
    Call("animcurve_get_channel_index", {&c.v, &n.v});
    EXPECT_EQ(ResultReal(), 0);
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_get_channel_index", {&c.v, &x.v}); }),
              "animcurve_get_channel() - second parameter must be channel name");
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_get_channel_index", {&plain.v, &n.v}); }),
              "animcurve_get() - specified curve not valid");

    Value ch, at;
    RValue_InitObject(&ch.v, channel);
    RValue_InitReal(&at.v, 0.25);
    Call("animcurve_channel_evaluate", {&ch.v, &at.v});
    EXPECT_FLOAT_EQ(ResultReal(), 2.5f);
    EXPECT_EQ(ResultReal(), channel->Evaluate(0.25f));
    EXPECT_EQ(ErrorFrom([&] { Call("animcurve_channel_evaluate", {&c.v, &at.v}); }),
              "animcurve_channel_evaluate() - first parameter is not valid animation curve channel");

    CallObject("animcurve_exists", curve);
    EXPECT_EQ(ResultReal(), 1);
    CallObject("animcurve_exists", Keep(NewStruct()));
    EXPECT_EQ(ResultReal(), 0);
    curve->fromDataFile = true;
    EXPECT_EQ(ErrorFrom([&] { CallObject("animcurve_destroy", curve); }),
              "animcurve_destroy() - can't delete a curve created in the IDE");
    curve->fromDataFile = false;
    CallObject("animcurve_destroy", curve);
    CallObject("animcurve_exists", curve);
    EXPECT_EQ(ResultReal(), 0);
    EXPECT_EQ(ErrorFrom([&] { CallObject("animcurve_get", curve); }), "<no error>"); // the struct itself
    EXPECT_EQ(ErrorFrom([&] { CallReal("animcurve_get", curve->index); }), "animcurve_get() - specified curve not valid");
}

} // namespace
