#pragma once
// The script properties of the sequence classes. Each class's rows live with their getters and
// setters in a Sequence_Properties_* unit; the classes' constructors bind them through the
// infos declared here. A getter gets the array index (ARRAY_INDEX_NONE when the script gave
// none) as its argument; a setter gets the value and then the index.
#include <cstdint>

#include "Files/Sequence/Sequence_NativeClass.h"

struct RValue;
struct RValueArray;
class CInstance;
class CKeyFrameStoreBase;
class CSequenceBaseTrack;

// Sequences and sequence instances (Sequence_Properties_Sequence, _Instance).
extern const SequenceClassInfo kSequenceClass;
extern const SequenceClassInfo kInstanceClass;
// Tracks (Sequence_Properties_Track).
extern const SequenceClassInfo kTrackClass;
extern const SequenceClassInfo kRealTrackClass;
extern const SequenceClassInfo kColourTrackClass;
extern const SequenceClassInfo kAudioEffectTrackClass;
extern const SequenceClassInfo kClipMaskTrackClass;
// Keyframes and the key-data classes (Sequence_Properties_Keys).
extern const SequenceClassInfo kKeyframeClass;
extern const SequenceClassInfo kSequenceAudioEffectKeyframeDataClass;
extern const SequenceClassInfo kSequenceAudioKeyframeDataClass;
extern const SequenceClassInfo kSequenceBoolKeyframeDataClass;
extern const SequenceClassInfo kSequenceColourKeyframeDataClass;
extern const SequenceClassInfo kSequenceGraphicKeyframeDataClass;
extern const SequenceClassInfo kSequenceInstanceKeyframeDataClass;
extern const SequenceClassInfo kSequenceMessageEventKeyframeDataClass;
extern const SequenceClassInfo kSequenceKeyframeDataClass;
extern const SequenceClassInfo kSequenceParticleKeyframeDataClass;
extern const SequenceClassInfo kSequenceRealKeyframeDataClass;
extern const SequenceClassInfo kSequenceSequenceKeyframeDataClass;
extern const SequenceClassInfo kSequenceSpriteFramesKeyframeDataClass;
extern const SequenceClassInfo kSequenceStringKeyframeDataClass;
extern const SequenceClassInfo kSequenceTextKeyframeDataClass;
// Evaluation nodes (Sequence_Properties_EvalNode).
extern const SequenceClassInfo kEvalNodeClass;

// The own "keyframes" accessor of every keyframe store.
void SequenceStore_GetKeyframes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void SequenceStore_SetKeyframes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// What the property units share.
namespace seqprop {

int32_t IndexOf(const RValue* index);
inline bool HasIndex(const RValue* index) { return IndexOf(index) != INT32_MIN; }
// A scalar property given an index: the error, and true (the accessor then stops).
bool RefuseIndex(const RValue* index);
// The object a property was reached through, when it is of the kind; else null.
template <typename T>
T* As(CInstance* self, int32_t kind) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    return object && object->m_objectKind == kind ? static_cast<T*>(object) : nullptr;
}
bool IsObjectOfKind(const RValue* value, int32_t kind);
// A string value that has text.
bool IsText(const RValue* value);
// The array record of a whole-array write, or null when the value is no array (ignored).
// An array of positive length without items raises "Invalid array passed to <what> property".
const RValueArray* WholeArray(const RValue* value, const char* what, bool* refused);

// Reading a list property: without an index a new array of the objects in order; with an
// index that object, or "trying to access index %d from an array with %d elements".
void ReadObjectList(RValue& result, VXObjectBase* const* objects, int32_t count, const RValue* index);
// The object value, or the real -1 for none.
void AssignObjectOrMinusOne(RValue& result, VXObjectBase* object);
void AssignInt32(RValue& result, int32_t value);
// A colour number as a 32-bit word. Numbers with the top byte at 0x80 or above lie beyond the
// int32 range as reals; they keep their low 32 bits rather than collapsing to one value.
uint32_t ColourWord(const RValue* value);
// Replaces an owned text with a copy of the value's text.
void ReplaceText(char*& text, const RValue* value);
// "Array index %d passed to <what> property is invalid ..." (the indexed-write refusal).
void RaiseBadWriteIndex(int32_t i, const char* what);
// The keyframe writes shared by a track's, a store's and a sequence's keyframe properties,
// `property` naming the property in the messages. Keyframes are taken as given: no sorting, no
// key-type check. With `markChanged` the store is marked changed, so that cached sample rows
// follow the edit. Whole array: every entry must be a keyframe; a value that is no array is
// ignored.
void WriteStoreKeyframes(CKeyFrameStoreBase* store, const RValue* value, const char* property, bool markChanged = true);
// One position: overwrite i < count, or append at i == count.
void WriteStoreKeyframeAt(CKeyFrameStoreBase* store, const RValue* value, int32_t i, const char* property,
                          bool markChanged = true);

// Track lists (a sequence's or a track's): `track` takes the place of `old` in the owner's
// list, leaving its own parent first; `old` is left without parent or siblings. A track
// written over itself stays where it is.
void SequenceTrackList_Replace(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last,
                               CSequenceBaseTrack* old, CSequenceBaseTrack* track);
// Empties a list; its tracks are left without parent or siblings.
void SequenceTrackList_Clear(CSequenceBaseTrack*& first, CSequenceBaseTrack*& last);

} // namespace seqprop
