// Script properties of sequences. None of these setters touches a change stamp: a sequence's
// settings are read afresh at every update.
#include <vector>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Files/Sequence/Sequence_Track.h"

using namespace seqprop;

namespace {

CSequence* SequenceOf(CInstance* self) { return As<CSequence>(self, OBJECT_KIND_SEQUENCE); }

void GetName(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (s && !RefuseIndex(&args[0])) RValue_SetString(&result, s->name ? s->name : "");
}
void SetName(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (s && !RefuseIndex(&args[1])) ReplaceText(s->name, &args[0]);
}

// A float field read as a real and written through RValue_ToReal; `floor0` keeps it from going
// below 0 the way the field asks (see the setters' table).
enum class Floor { None, Length, Volume };
template <float CSequence::*Field, Floor floor>
void GetFloat(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (s && !RefuseIndex(&args[0])) RValue_AssignReal(&result, s->*Field);
}
template <float CSequence::*Field, Floor floor>
void SetFloat(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (!s || RefuseIndex(&args[1])) return;
    const auto v = static_cast<float>(RValue_ToReal(&args[0]));
    switch (floor) {
    case Floor::None: s->*Field = v; break;
    case Floor::Length: s->*Field = v < 0 ? 0.0f : v; break; // a NaN stays
    case Floor::Volume: s->*Field = v > 0 ? v : 0.0f; break; // a NaN becomes 0
    }
}
#define KW_FLOAT(field, floor) GetFloat<&CSequence::field, floor>, SetFloat<&CSequence::field, floor>

// An int32 mode with a range; a value out of it is refused on the console only.
template <int32_t CSequence::*Field>
void GetMode(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (s && !RefuseIndex(&args[0])) RValue_AssignReal(&result, s->*Field);
}
void SetMode(CInstance* self, const RValue* value, const RValue* index, int32_t CSequence::*field, uint32_t highest,
             const char* property) {
    CSequence* s = SequenceOf(self);
    if (!s || RefuseIndex(index)) return;
    const int32_t mode = RValue_ToInt32(value);
    if (static_cast<uint32_t>(mode) > highest) {
        g_DebugConsole.Output("Trying to set %s property of sequence to out-of-bounds value %f\n", property,
                              RValue_ToReal(value));
        return;
    }
    s->*field = mode;
}
void SetLoopMode(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    SetMode(self, &args[0], &args[1], &CSequence::loopmode, 2, "loopmode");
}
void SetSpeedType(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    SetMode(self, &args[0], &args[1], &CSequence::playbackSpeedType, 1, "playbackSpeedType");
}

// "messageEventKeyframes" and "momentKeyframes".
template <typename Store, Store* CSequence::*Field>
void GetStore(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (!s) return;
    Store* store = s->*Field;
    if (!store) {
        RValue_AssignReal(&result, -1.0);
        return;
    }
    ReadObjectList(result, reinterpret_cast<VXObjectBase* const*>(store->keyframes), store->count, &args[0]);
}
void SetStore(CInstance* self, CKeyFrameStoreBase* store, const RValue* value, const RValue* index, const char* property) {
    if (!SequenceOf(self)) return;
    if (!store) {
        RaiseRuntimeError("Sequence data is corrupted");
        return;
    }
    if (HasIndex(index)) WriteStoreKeyframeAt(store, value, IndexOf(index), property, false);
    else WriteStoreKeyframes(store, value, property, false);
}
void SetMessageStore(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    SetStore(self, s ? s->messageEventKeyframes : nullptr, &args[0], &args[1], "messageEventKeyframes");
}
void SetMomentStore(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    SetStore(self, s ? s->momentKeyframes : nullptr, &args[0], &args[1], "momentKeyframes");
}

std::vector<VXObjectBase*> TracksOf(const CSequence* s) {
    std::vector<VXObjectBase*> list;
    for (CSequenceBaseTrack* t = s->firstTrack; t; t = t->next) list.push_back(t);
    return list;
}
void GetTracks(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (!s) return;
    const std::vector<VXObjectBase*> list = TracksOf(s);
    ReadObjectList(result, list.data(), static_cast<int32_t>(list.size()), &args[0]);
}
void SetTracks(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (!s) return;
    if (HasIndex(&args[1])) {
        if (!IsObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE_TRACK)) {
            RaiseRuntimeError("Parameter passed to tracks property is not a track");
            return;
        }
        const std::vector<VXObjectBase*> list = TracksOf(s);
        const int32_t count = static_cast<int32_t>(list.size());
        const int32_t i = IndexOf(&args[1]);
        if (i < 0 || i > count) {
            RaiseBadWriteIndex(i, "tracks");
            return;
        }
        auto* track = static_cast<CSequenceBaseTrack*>(args[0].obj);
        if (i == count) Sequence_AttachTrack(s, track, true);
        else SequenceTrackList_Replace(s, s->firstTrack, s->lastTrack, static_cast<CSequenceBaseTrack*>(list[i]), track);
        return;
    }
    bool refused = false;
    const RValueArray* array = WholeArray(&args[0], "tracks", &refused);
    if (!array) return;
    for (int32_t k = 0; k < array->length; ++k) {
        if (!IsObjectOfKind(&array->items[k], OBJECT_KIND_SEQUENCE_TRACK)) {
            RaiseRuntimeError("Entry %d in array passed to tracks property is not a track", k);
            return;
        }
    }
    SequenceTrackList_Clear(s->firstTrack, s->lastTrack);
    // Each is put first, so the list ends in the reverse of the array's order.
    for (int32_t k = 0; k < array->length; ++k)
        Sequence_AttachTrack(s, static_cast<CSequenceBaseTrack*>(array->items[k].obj), false);
}

const NativePropertyRow kSequenceRows[] = {
    {"name", GetName, SetName},
    {"loopmode", GetMode<&CSequence::loopmode>, SetLoopMode},
    {"playbackSpeed", KW_FLOAT(playbackSpeed, Floor::None)},
    {"playbackSpeedType", GetMode<&CSequence::playbackSpeedType>, SetSpeedType},
    {"length", KW_FLOAT(length, Floor::Length)},
    {"xorigin", KW_FLOAT(xorigin, Floor::None)},
    {"yorigin", KW_FLOAT(yorigin, Floor::None)},
    {"volume", KW_FLOAT(volume, Floor::Volume)},
    {"messageEventKeyframes", GetStore<CKeyFrameStore<CMessageEventKey>, &CSequence::messageEventKeyframes>,
     SetMessageStore},
    {"momentKeyframes", GetStore<CKeyFrameStore<CMomentEventKey>, &CSequence::momentKeyframes>, SetMomentStore},
    {"tracks", GetTracks, SetTracks},
};
#undef KW_FLOAT
NativeClassHolder g_SequenceHolder;

} // namespace

const SequenceClassInfo kSequenceClass = {&g_SequenceHolder, "Sequence", "SequencePrototype",
                                          KW_SEQUENCE_ROWS(kSequenceRows)};
