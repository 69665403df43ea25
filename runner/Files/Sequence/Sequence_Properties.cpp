// What the script-property units of the sequence classes share.
#include "Files/Sequence/Sequence_Properties.h"

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace seqprop {

int32_t IndexOf(const RValue* index) { return static_cast<int32_t>(index->v64); }

bool RefuseIndex(const RValue* index) {
    if (!HasIndex(index)) return false;
    RaiseRuntimeError("trying to index a property which is not an array");
    return true;
}

bool IsObjectOfKind(const RValue* value, int32_t kind) {
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_objectKind == kind;
}

bool IsText(const RValue* value) { return RValue_Kind(value) == VALUE_STRING && value->str; }

const RValueArray* WholeArray(const RValue* value, const char* what, bool* refused) {
    *refused = false;
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return nullptr;
    const RValueArray* array = value->arr;
    if (array->length > 0 && !array->items) {
        RaiseRuntimeError("Invalid array passed to %s property", what);
        *refused = true;
        return nullptr;
    }
    return array;
}

void ReadObjectList(RValue& result, VXObjectBase* const* objects, int32_t count, const RValue* index) {
    if (!HasIndex(index)) {
        Sequence_ObjectsToArray(result, objects, count);
        return;
    }
    const int32_t i = IndexOf(index);
    if (i < 0 || i >= count) {
        RaiseRuntimeError("trying to access index %d from an array with %d elements", i, count);
        return;
    }
    AssignObjectOrMinusOne(result, objects[i]);
}

void AssignObjectOrMinusOne(RValue& result, VXObjectBase* object) {
    if (object) RValue_AssignObject(&result, object);
    else RValue_AssignReal(&result, -1.0);
}

void AssignInt32(RValue& result, int32_t value) {
    RValue_Release(&result);
    RValue_InitInt32(&result, value);
}

uint32_t ColourWord(const RValue* value) { return static_cast<uint32_t>(RValue_ToInt64(value)); }

void ReplaceText(char*& text, const RValue* value) {
    char* copy = MemoryManager_Strdup(Arg_GetString(value, 0));
    MemoryManager_Free(text);
    text = copy;
}

void RaiseBadWriteIndex(int32_t i, const char* what) {
    RaiseRuntimeError("Array index %d passed to %s property is invalid\nYou can only overwrite an existing entry or "
                      "add a new one just following the existing entries",
                      i, what);
}

namespace {

void GrowStore(CKeyFrameStoreBase* store, int32_t needed) {
    if (needed <= store->capacity) return;
    const auto capacity = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(needed)));
    store->keyframes = static_cast<CKeyframeBase**>(MemoryManager_Realloc(
        store->keyframes, sizeof(CKeyframeBase*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    for (int32_t k = store->capacity; k < capacity; ++k) store->keyframes[k] = nullptr;
    store->capacity = capacity;
}

} // namespace

void WriteStoreKeyframes(CKeyFrameStoreBase* store, const RValue* value, const char* property, bool markChanged) {
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return;
    const RValueArray* array = value->arr;
    for (int32_t k = 0; k < array->length; ++k) {
        if (!array->items || !IsObjectOfKind(&array->items[k], OBJECT_KIND_KEYFRAME)) {
            RaiseRuntimeError("Invalid value found in keyframe array passed to %s property", property);
            return;
        }
    }
    // The keyframes left out stay with the collector: a script may still hold them.
    GrowStore(store, array->length);
    store->count = array->length;
    for (int32_t k = 0; k < array->length; ++k) {
        store->keyframes[k] = static_cast<CKeyframeBase*>(array->items[k].obj);
        GC_WriteBarrier(store, store->keyframes[k]);
    }
    if (markChanged) store->SetChanged();
}

void WriteStoreKeyframeAt(CKeyFrameStoreBase* store, const RValue* value, int32_t i, const char* property,
                          bool markChanged) {
    if (!IsObjectOfKind(value, OBJECT_KIND_KEYFRAME)) {
        RaiseRuntimeError("Parameter passed to %s property is not a keyframe", property);
        return;
    }
    if (i < 0 || i > store->count) {
        RaiseBadWriteIndex(i, property);
        return;
    }
    GrowStore(store, i + 1);
    store->keyframes[i] = static_cast<CKeyframeBase*>(value->obj);
    GC_WriteBarrier(store, value->obj);
    if (i + 1 > store->count) store->count = i + 1;
    if (markChanged) store->SetChanged();
}

namespace {

void Cut(CSequenceBaseTrack* track) {
    track->parent = nullptr;
    track->prev = nullptr;
    track->next = nullptr;
}

} // namespace

void SequenceTrackList_Replace(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last,
                               CSequenceBaseTrack* old, CSequenceBaseTrack* track) {
    if (track == old) return;
    if (VXObjectBase* parent = track->parent) {
        if (parent->m_objectKind == OBJECT_KIND_SEQUENCE_TRACK) static_cast<CSequenceBaseTrack*>(parent)->UnlinkTrack(track);
        else if (parent->m_objectKind == OBJECT_KIND_SEQUENCE) static_cast<CSequence*>(parent)->UnlinkTrack(track);
        else {
            // With errors suppressed the replacement goes on.
            RaiseRuntimeError("Sequence track has invalid parent");
            Cut(track);
        }
    }
    track->prev = old->prev;
    track->next = old->next;
    if (track->prev) {
        track->prev->next = track;
        GC_WriteBarrier(track, track->prev);
        GC_WriteBarrier(track->prev, track);
    }
    if (track->next) {
        track->next->prev = track;
        GC_WriteBarrier(track, track->next);
        GC_WriteBarrier(track->next, track);
    }
    if (first == old) first = track;
    if (last == old) last = track;
    track->parent = owner;
    GC_WriteBarrier(owner, track);
    GC_WriteBarrier(track, owner);
    Cut(old);
}

void SequenceTrackList_Clear(CSequenceBaseTrack*& first, CSequenceBaseTrack*& last) {
    for (CSequenceBaseTrack* t = first; t;) {
        CSequenceBaseTrack* next = t->next;
        Cut(t);
        t = next;
    }
    first = last = nullptr;
}

} // namespace seqprop
