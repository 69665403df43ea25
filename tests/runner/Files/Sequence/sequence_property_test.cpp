// Sequence and sequence-instance properties as scripts see them.
#include <gtest/gtest.h>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Sequence/Sequence_Main.h"
#include "SequenceScriptUtil.h"

namespace {

class SequenceProperties : public SequenceScriptTest {
protected:
    CSequence* NewSequence() { return Keep(g_SequenceManager.CreateSequence()); }
    CSequenceBaseTrack* NewTrack() { return Keep(SequenceTrack_Create(TRACK_GRAPHIC)); }
    static std::vector<VXObjectBase*> TrackList(const CSequence* s) {
        std::vector<VXObjectBase*> list;
        for (CSequenceBaseTrack* t = s->firstTrack; t; t = t->next) list.push_back(t);
        return list;
    }
};

TEST_F(SequenceProperties, ModesAreRangeCheckedOnTheConsoleAndFloatsFloored) {
    CSequence* s = NewSequence();
    const int32_t stamp = s->changeStamp;
    struct ModeCase {
        const char* property;
        double value;
        double stored;
        const char* line; // null: accepted
    };
    const ModeCase modes[] = {
        {"loopmode", 3, 0, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
        {"loopmode", -1, 0, "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
        {"loopmode", 2.5, 2, nullptr},
        {"playbackSpeedType", 2, 0, "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
        {"playbackSpeedType", 1, 1, nullptr},
    };
    for (const ModeCase& c : modes) {
        const std::string console = ConsoleFrom([&] { SetReal(s, c.property, c.value); });
        if (c.line) EXPECT_NE(console.find(c.line), std::string::npos) << console;
        else EXPECT_EQ(console, "");
        EXPECT_EQ(Real(s, c.property), c.stored) << c.property << " " << c.value;
    }

    struct FloatCase {
        const char* property;
        double value;
        double stored;
    };
    const FloatCase floats[] = {
        {"length", -5, 0}, {"length", 60, 60},      {"volume", 0, 0},   {"volume", -1, 0},
        {"volume", 0.5, 0.5}, {"playbackSpeed", -2, -2}, {"xorigin", 3.5, 3.5}, {"yorigin", -4, -4},
    };
    for (const FloatCase& c : floats) {
        SetReal(s, c.property, c.value);
        EXPECT_EQ(Real(s, c.property), c.stored) << c.property << " " << c.value;
    }
    SetReal(s, "name", 12);
    EXPECT_EQ(Text(s, "name"), "12");
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(s, "name", out, 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ErrorFrom([&] { SetReal(s, "length", 1, 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(s->changeStamp, stamp); // a sequence's own setters touch no stamp
}

TEST_F(SequenceProperties, TracksWrittenWholeReadBackReversed) {
    CSequence* s = NewSequence();
    CSequenceBaseTrack* a = NewTrack();
    CSequenceBaseTrack* b = NewTrack();
    CSequenceBaseTrack* c = NewTrack();
    SetObjects(s, "tracks", {a, b, c});
    EXPECT_EQ(Objects(s, "tracks"), (std::vector<VXObjectBase*>{c, b, a}));
    EXPECT_EQ(a->parent, s);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(s, "tracks", out, 3); }), "trying to access index 3 from an array with 3 elements");

    // At the count: appended.
    CSequenceBaseTrack* d = NewTrack();
    SetObject(s, "tracks", d, 3);
    EXPECT_EQ(TrackList(s), (std::vector<VXObjectBase*>{c, b, a, d}));
    EXPECT_EQ(s->lastTrack, d);

    // Below it, a track of another sequence moves in and the old one is let go.
    CSequence* other = NewSequence();
    CSequenceBaseTrack* e = NewTrack();
    CSequenceBaseTrack* f = NewTrack();
    SetObjects(other, "tracks", {e, f});
    SetObject(s, "tracks", e, 0);
    EXPECT_EQ(TrackList(s), (std::vector<VXObjectBase*>{e, b, a, d}));
    EXPECT_EQ(TrackList(other), (std::vector<VXObjectBase*>{f}));
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(e->parent, s);
    SetObject(s, "tracks", d, 3); // the place it holds
    EXPECT_EQ(TrackList(s), (std::vector<VXObjectBase*>{e, b, a, d}));

    EXPECT_EQ(ErrorFrom([&] { SetObject(s, "tracks", f, 5); }).substr(0, 50), "Array index 5 passed to tracks property is invalid");
    EXPECT_EQ(ErrorFrom([&] { SetObject(s, "tracks", s, 0); }), "Parameter passed to tracks property is not a track");
    EXPECT_EQ(ErrorFrom([&] { SetObjects(s, "tracks", {f, s}); }), "Entry 1 in array passed to tracks property is not a track");
    EXPECT_EQ(TrackList(s).size(), 4u);
}

TEST_F(SequenceProperties, EventStoresGrowByOneAndRefuseGaps) {
    CSequence* s = NewSequence();
    CKeyFrameStoreBase* store = s->messageEventKeyframes;
    const int32_t stamp = store->changeStamp;
    std::vector<CKeyframeBase*> frames;
    for (int32_t k = 0; k < 5; ++k) frames.push_back(Keep(new Keyframe<CMessageEventKey>()));
    for (int32_t k = 0; k < 4; ++k) SetObject(s, "messageEventKeyframes", frames[k], k);
    EXPECT_EQ(store->capacity, 4);
    EXPECT_EQ(ErrorFrom([&] { SetObject(s, "messageEventKeyframes", frames[4], 5); }),
              "Array index 5 passed to messageEventKeyframes property is invalid\nYou can only overwrite an existing "
              "entry or add a new one just following the existing entries");
    SetObject(s, "messageEventKeyframes", frames[4], 4);
    EXPECT_EQ(store->count, 5);
    EXPECT_EQ(store->capacity, 8);
    EXPECT_EQ(store->changeStamp, stamp);
    EXPECT_EQ(ErrorFrom([&] { SetObject(s, "momentKeyframes", s, 0); }),
              "Parameter passed to momentKeyframes property is not a keyframe");
    EXPECT_EQ(ErrorFrom([&] { SetObjects(s, "momentKeyframes", {frames[0], s}); }),
              "Invalid value found in keyframe array passed to momentKeyframes property");

    // Keyframes of another key type are taken as they are.
    CKeyframeBase* foreign = Keep(new Keyframe<CRealTrackKey>());
    SetObjects(s, "momentKeyframes", {foreign, frames[1]});
    EXPECT_EQ(Objects(s, "momentKeyframes"), (std::vector<VXObjectBase*>{foreign, frames[1]}));
    EXPECT_EQ(Object(s, "messageEventKeyframes", 4), frames[4]);
}

class InstanceProperties : public SequenceProperties {
protected:
    CSequenceInstance* NewInstance() { return Keep(g_SequenceManager.CreateInstance()); }
};

TEST_F(InstanceProperties, AFreshInstanceAndItsPlaybackSetters) {
    CSequenceInstance* in = NewInstance();
    EXPECT_EQ(Real(in, "sequence"), -1);
    EXPECT_EQ(Real(in, "headPosition"), 0);
    EXPECT_EQ(Real(in, "headDirection"), 1);
    EXPECT_EQ(Real(in, "speedScale"), 1);
    EXPECT_EQ(Real(in, "volume"), 1);
    EXPECT_EQ(Real(in, "paused"), 0);
    EXPECT_EQ(Real(in, "finished"), 0);
    EXPECT_TRUE(Objects(in, "activeTracks").empty());
    EXPECT_EQ(ErrorFrom([&] { SetReal(in, "paused", 1); }), "Unable to set property");

    struct Case {
        const char* property;
        double value;
        double stored;
    };
    const Case cases[] = {
        {"headPosition", -5, 0},   {"headPosition", 1000, 1000}, {"headDirection", -0.25, -1},
        {"headDirection", 0, -1},  {"headDirection", 3, 1},      {"volume", -2, 0},
        {"speedScale", -2, -2},
    };
    for (const Case& c : cases) {
        SetReal(in, c.property, c.value);
        EXPECT_EQ(Real(in, c.property), c.stored) << c.property << " " << c.value;
    }
    EXPECT_EQ(in->prevHeadPosition, 1000);

    CSequence* s = NewSequence();
    s->length = 60;
    const std::string console = ConsoleFrom([&] { SetObject(in, "sequence", s); });
    EXPECT_NE(console.find("setting sequence ID " + std::to_string(s->index) + "!!!\n"), std::string::npos);
    EXPECT_EQ(Object(in, "sequence"), s);
    EXPECT_EQ(in->headPosition, 1000); // nothing else changes
    SetReal(in, "headPosition", 1000);
    EXPECT_EQ(Real(in, "headPosition"), 60);
}

TEST_F(InstanceProperties, SequenceWritesRefusedOnTheConsoleOnly) {
    CSequenceInstance* in = NewInstance();
    CSequence* s = NewSequence();
    SetReal(in, "sequence", s->index);
    VXObjectBase* plain = Keep(NewStruct());
    struct Case {
        std::function<void()> write;
        const char* line;
    };
    const Case cases[] = {
        {[&] { SetObject(in, "sequence", plain); }, "sequence property - specified object is not a sequence\n"},
        {[&] { SetObject(in, "sequence", nullptr); }, "sequence property - invalid sequence specified\n"},
        {[&] { SetReal(in, "sequence", 9999); }, "sequence property - specified sequence does not exist\n"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string console = ConsoleFrom([&] { error = ErrorFrom(c.write); });
        EXPECT_EQ(error, "<no error>");
        EXPECT_NE(console.find(c.line), std::string::npos) << console;
        EXPECT_EQ(in->sequenceIndex, s->index);
    }
    Value out;
    EXPECT_EQ(ErrorFrom([&] { SetReal(in, "sequence", s->index, 0); }), "trying to index a property which is not an array");
}

TEST_F(InstanceProperties, NodesElementAndEventMaps) {
    CSequenceInstance* in = NewInstance();
    auto* first = new TrackEvalNode();
    auto* second = new TrackEvalNode();
    in->evalRoot = first;
    first->next = second;
    GC_WriteBarrier(in, first);
    GC_WriteBarrier(first, second);
    EXPECT_EQ(Objects(in, "activeTracks"), (std::vector<VXObjectBase*>{first, second}));
    EXPECT_EQ(Object(in, "activeTracks", 1), second);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(in, "activeTracks", out, 2); }), "trying to access index 2 from an array with 2 elements");

    CurrentAsyncMap = 7;
    CurrentEventDataMap = 9;
    EXPECT_EQ(Real(in, "async_load"), 7);
    EXPECT_EQ(Real(NewInstance(), "event_data"), 9);
    CurrentAsyncMap = -1;
    CurrentEventDataMap = -1;

    EXPECT_EQ(Real(in, "elementID"), -1); // no room
    Layer_InitPools();
    NewSequence();
    CRoom room;
    const int32_t list[] = {1, 0};
    g_SequenceManager.CreateRoomElements(&room, list);
    CRoomLayer* layer = Layer_FindByName(&room, "Sequence");
    ASSERT_NE(layer, nullptr);
    auto* element = static_cast<SequenceElement*>(layer->elements.first);
    element->instanceId = in->id;
    g_CurrentRoom = &room;
    EXPECT_EQ(Real(in, "elementID"), element->id);
    EXPECT_EQ(in->elementID, element->id);
    // The element goes: -1, and the next read searches the room again.
    element->instanceId = -1;
    EXPECT_EQ(Real(in, "elementID"), -1);
    EXPECT_EQ(in->elementID, -1);
    element->instanceId = in->id;
    EXPECT_EQ(Real(in, "elementID"), element->id);
    g_CurrentRoom = nullptr;
    Layer_ClearRoom(&room);
}

} // namespace
