// Script properties of sequences. None of these setters touches a change stamp: a sequence's
// settings are read afresh at every update.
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

void GetTracks(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (CSequence* s = SequenceOf(self)) ReadTrackList(result, s->firstTrack, &args[0]);
}
void SetTracks(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequence* s = SequenceOf(self);
    if (!s) return;
    auto attach = [](VXObjectBase* owner, CSequenceBaseTrack* track, bool append) {
        Sequence_AttachTrack(static_cast<CSequence*>(owner), track, append);
    };
    WriteTrackList({s, s->firstTrack, s->lastTrack, attach, false}, &args[0], &args[1]);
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
