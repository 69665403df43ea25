// Script properties of tracks: the ten rows every track has, `interpolation` of the parameter
// tracks and `mask` and `subject` of clip-mask tracks.
#include <vector>

#include "Files/Base/GC_Main.h"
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

CSequenceBaseTrack* Track(CInstance* self) { return As<CSequenceBaseTrack>(self, OBJECT_KIND_SEQUENCE_TRACK); }

// The store the track's keys are read from: through its links when it has one.
CKeyFrameStoreBase* EffectiveStore(CSequenceBaseTrack* t) {
    return t->GetLinkedTrack() ? t->GetLinkedKeyframeStore() : t->GetKeyframeStore();
}

std::vector<VXObjectBase*> SubTracks(const CSequenceBaseTrack* t) {
    std::vector<VXObjectBase*> list;
    for (CSequenceBaseTrack* c = t->firstChild; c; c = c->next) list.push_back(c);
    return list;
}

void GetType(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[0])) RValue_AssignReal(&result, t->type);
}

void GetName(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[0])) RValue_SetString(&result, t->name ? t->name : "");
}
void SetName(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (!t || RefuseIndex(&args[1])) return;
    ReplaceText(t->name, &args[0]);
    t->SetSubTypeFromName();
}

void GetSubType(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[0])) RValue_AssignReal(&result, t->subType);
}

void GetTraits(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[0])) AssignInt32(result, t->traits);
}
void SetTraits(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[1])) t->traits = RValue_ToInt32(&args[0]);
}

void GetTracks(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (!t) return;
    const std::vector<VXObjectBase*> list = SubTracks(t);
    ReadObjectList(result, list.data(), static_cast<int32_t>(list.size()), &args[0]);
}
void SetTracks(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (!t) return;
    if (HasIndex(&args[1])) {
        if (!IsObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE_TRACK)) {
            RaiseRuntimeError("Parameter passed to tracks property is not a track");
            return;
        }
        const std::vector<VXObjectBase*> list = SubTracks(t);
        const int32_t n = static_cast<int32_t>(list.size());
        const int32_t i = IndexOf(&args[1]);
        if (i < 0 || i > n) {
            RaiseBadWriteIndex(i, "tracks");
            return;
        }
        auto* track = static_cast<CSequenceBaseTrack*>(args[0].obj);
        if (i == n) SequenceTrack_AttachTrack(t, track, true);
        else SequenceTrackList_Replace(t, t->firstChild, t->lastChild, static_cast<CSequenceBaseTrack*>(list[i]), track);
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
    // The tracks left out stay with the collector: a script may still hold them.
    SequenceTrackList_Clear(t->firstChild, t->lastChild);
    for (int32_t k = array->length - 1; k >= 0; --k)
        SequenceTrack_AttachTrack(t, static_cast<CSequenceBaseTrack*>(array->items[k].obj), false);
}

// `visible` and `enabled`: true while the track has no tag of the kind.
void GetTagFlag(RValue& result, CInstance* self, const RValue* index, int32_t kind) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(index)) RValue_AssignReal(&result, t->FindTag(kind) ? 0.0 : 1.0);
}
void SetTagFlag(CInstance* self, const RValue* value, const RValue* index, int32_t kind) {
    CSequenceBaseTrack* t = Track(self);
    if (!t || RefuseIndex(index)) return;
    const bool on = RValue_ToBool(value);
    if (on == !t->FindTag(kind)) return;
    if (on) t->RemoveTag(kind);
    else if (kind == TAG_INVISIBLE) t->SetTag(new TagInvisible());
    else t->SetTag(new TagDisable());
}
void GetVisible(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    GetTagFlag(result, self, &args[0], TAG_INVISIBLE);
}
void SetVisible(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    SetTagFlag(self, &args[0], &args[1], TAG_INVISIBLE);
}
void GetEnabled(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    GetTagFlag(result, self, &args[0], TAG_DISABLE);
}
void SetEnabled(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    SetTagFlag(self, &args[0], &args[1], TAG_DISABLE);
}

void GetLinked(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[0])) RValue_AssignReal(&result, t->GetLinkedTrack() ? 1.0 : 0.0);
}
void GetLinkedTrack(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (t && !RefuseIndex(&args[0])) AssignObjectOrMinusOne(result, t->GetLinkedTrack());
}

void GetKeyframes(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (!t) return;
    CKeyFrameStoreBase* store = EffectiveStore(t);
    if (!store) {
        RValue_AssignReal(&result, -1.0);
        return;
    }
    ReadObjectList(result, reinterpret_cast<VXObjectBase* const*>(store->keyframes), store->count, &args[0]);
}
void SetKeyframes(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceBaseTrack* t = Track(self);
    if (!t) return;
    CKeyFrameStoreBase* store = EffectiveStore(t);
    if (!store) {
        RaiseRuntimeError("Track data is corrupted");
        return;
    }
    if (HasIndex(&args[1])) WriteStoreKeyframeAt(store, &args[0], IndexOf(&args[1]), "keyframes");
    else WriteStoreKeyframes(store, &args[0], "keyframes");
}

CSequenceParameterTrack* ParameterTrack(CInstance* self) {
    return dynamic_cast<CSequenceParameterTrack*>(Track(self));
}
void GetInterpolation(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceParameterTrack* t = ParameterTrack(self);
    if (t && !RefuseIndex(&args[0])) RValue_AssignReal(&result, t->interpolation);
}
void SetInterpolation(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceParameterTrack* t = ParameterTrack(self);
    if (!t || RefuseIndex(&args[1])) return;
    const int32_t mode = RValue_ToInt32(&args[0]);
    if (mode != 0 && mode != 1) {
        g_DebugConsole.Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
                              RValue_ToReal(&args[0]));
        return;
    }
    t->interpolation = mode;
}

// `mask` and `subject`: the first sub-track of kind 9 or 10.
CSequenceBaseTrack* FirstOfKind(const CSequenceBaseTrack* t, int32_t kind) {
    for (CSequenceBaseTrack* c = t->firstChild; c; c = c->next)
        if (c->type == kind) return c;
    return nullptr;
}
CSequenceBaseTrack* ClipMask(CInstance* self) {
    CSequenceBaseTrack* t = Track(self);
    return t && t->type == TRACK_CLIPMASK ? t : nullptr;
}
void GetPart(RValue& result, CInstance* self, const RValue* index, int32_t kind) {
    CSequenceBaseTrack* t = ClipMask(self);
    if (t && !RefuseIndex(index)) AssignObjectOrMinusOne(result, FirstOfKind(t, kind));
}
void SetPart(CInstance* self, const RValue* value, const RValue* index, int32_t kind, const char* what) {
    CSequenceBaseTrack* t = ClipMask(self);
    if (!t || RefuseIndex(index)) return;
    if (!IsObjectOfKind(value, OBJECT_KIND_SEQUENCE_TRACK) ||
        static_cast<CSequenceBaseTrack*>(value->obj)->type != kind) {
        RaiseRuntimeError("Attempting to set %s track to an invalid value", what);
        return;
    }
    auto* track = static_cast<CSequenceBaseTrack*>(value->obj);
    if (CSequenceBaseTrack* old = FirstOfKind(t, kind)) SequenceTrackList_Replace(t, t->firstChild, t->lastChild, old, track);
    else SequenceTrack_AttachTrack(t, track, false);
}
void GetMask(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    GetPart(result, self, &args[0], TRACK_CLIPMASK_MASK);
}
void SetMask(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    SetPart(self, &args[0], &args[1], TRACK_CLIPMASK_MASK, "mask");
}
void GetSubject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    GetPart(result, self, &args[0], TRACK_CLIPMASK_SUBJECT);
}
void SetSubject(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    SetPart(self, &args[0], &args[1], TRACK_CLIPMASK_SUBJECT, "subject");
}

#define KW_TRACK_ROWS                                                                             \
    {"type", GetType, nullptr}, {"name", GetName, SetName}, {"subType", GetSubType, nullptr},      \
        {"traits", GetTraits, SetTraits}, {"tracks", GetTracks, SetTracks},                        \
        {"visible", GetVisible, SetVisible}, {"enabled", GetEnabled, SetEnabled},                  \
        {"linked", GetLinked, nullptr}, {"linkedTrack", GetLinkedTrack, nullptr},                  \
        {"keyframes", GetKeyframes, SetKeyframes}

const NativePropertyRow kTrackRows[] = {KW_TRACK_ROWS};
const NativePropertyRow kParameterTrackRows[] = {KW_TRACK_ROWS, {"interpolation", GetInterpolation, SetInterpolation}};
const NativePropertyRow kClipMaskTrackRows[] = {KW_TRACK_ROWS, {"mask", GetMask, SetMask},
                                                {"subject", GetSubject, SetSubject}};
#undef KW_TRACK_ROWS

NativeClassHolder g_TrackHolder, g_RealTrackHolder, g_ColourTrackHolder, g_AudioEffectTrackHolder,
    g_ClipMaskTrackHolder;

} // namespace

const SequenceClassInfo kTrackClass = {&g_TrackHolder, "SequenceTrack", "SequenceTrackPrototype",
                                       KW_SEQUENCE_ROWS(kTrackRows)};
const SequenceClassInfo kRealTrackClass = {&g_RealTrackHolder, "SequenceRealTrack", "SequenceRealTrackPrototype",
                                           KW_SEQUENCE_ROWS(kParameterTrackRows)};
const SequenceClassInfo kColourTrackClass = {&g_ColourTrackHolder, "SequenceColourTrack", "SequenceColourPrototype",
                                             KW_SEQUENCE_ROWS(kParameterTrackRows)};
const SequenceClassInfo kAudioEffectTrackClass = {&g_AudioEffectTrackHolder, "SequenceAudioEffectTrack",
                                                  "SequenceAudioEffectTrackPrototype",
                                                  KW_SEQUENCE_ROWS(kParameterTrackRows)};
const SequenceClassInfo kClipMaskTrackClass = {&g_ClipMaskTrackHolder, "SequenceClipMaskTrack",
                                               "SequenceClipMaskTrackPrototype", KW_SEQUENCE_ROWS(kClipMaskTrackRows)};
