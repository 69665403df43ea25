// Script properties of keyframes, of keyframe stores' own `keyframes` member and of the
// key-data classes. The writes that change what parameter-track sample rows are built from (a
// key's channel, value, colour or curve; a keyframe's frame, length, stretch or channels; a
// store's keyframes) mark the written object changed, so that cached rows follow script edits.
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

using namespace seqprop;

namespace {

// ---- keyframes

CKeyframeBase* KeyframeOf(CInstance* self) { return As<CKeyframeBase>(self, OBJECT_KIND_KEYFRAME); }

void GetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (k && !RefuseIndex(&args[0])) RValue_AssignReal(&result, k->frame);
}
void SetFrame(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (!k || RefuseIndex(&args[1])) return;
    k->frame = static_cast<float>(RValue_ToReal(&args[0])); // the store is not re-sorted
    k->SetChanged();
}
void GetLength(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (k && !RefuseIndex(&args[0])) RValue_AssignReal(&result, k->length);
}
void SetLength(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (!k || RefuseIndex(&args[1])) return;
    k->length = static_cast<float>(RValue_ToReal(&args[0]));
    k->SetChanged();
}
void GetStretch(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (k && !RefuseIndex(&args[0])) RValue_AssignReal(&result, k->stretch ? 1.0 : 0.0);
}
void SetStretch(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (!k || RefuseIndex(&args[1])) return;
    k->stretch = RValue_ToBool(&args[0]);
    k->SetChanged();
}
void GetDisabled(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (k && !RefuseIndex(&args[0])) RValue_AssignReal(&result, k->disabled ? 1.0 : 0.0);
}
void SetDisabled(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (k && !RefuseIndex(&args[1])) k->disabled = RValue_ToBool(&args[0]);
}

void GetChannels(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (!k) return;
    if (HasIndex(&args[0])) {
        const int32_t i = IndexOf(&args[0]);
        CTrackKeyBase* key = k->FindChannelKey(i);
        if (!key) {
            RaiseRuntimeError("Channel with index %d not found in keyframe", i);
            return;
        }
        RValue_AssignObject(&result, key);
        return;
    }
    std::vector<CTrackKeyBase*> keys;
    for (int32_t b = 0; b < k->channels->Capacity(); ++b)
        if (k->channels->Occupied(b)) keys.push_back(k->channels->At(b).value);
    // Adjacent swaps until a pass swaps nothing: keys of equal numbers keep their map order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t j = 1; j < keys.size(); ++j) {
            if (keys[j - 1]->channel > keys[j]->channel) {
                std::swap(keys[j - 1], keys[j]);
                swapped = true;
            }
        }
    }
    std::vector<VXObjectBase*> objects(keys.begin(), keys.end());
    Sequence_ObjectsToArray(result, objects.data(), static_cast<int32_t>(objects.size()));
}
void SetChannels(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CKeyframeBase* k = KeyframeOf(self);
    if (!k) return;
    if (HasIndex(&args[1])) {
        if (!IsObjectOfKind(&args[0], OBJECT_KIND_TRACK_KEY)) {
            RaiseRuntimeError("Parameter passed to channels property is not a keyframe channel");
            return;
        }
        auto* key = static_cast<CTrackKeyBase*>(args[0].obj);
        key->channel = IndexOf(&args[1]);
        k->channels->Insert(key->channel, key);
        GC_WriteBarrier(k, key);
        k->SetChanged();
        return;
    }
    bool refused = false;
    const RValueArray* array = WholeArray(&args[0], "channels", &refused);
    if (!array) return;
    for (int32_t j = 0; j < array->length; ++j) {
        if (!IsObjectOfKind(&array->items[j], OBJECT_KIND_TRACK_KEY)) {
            RaiseRuntimeError("Entry %d in array passed to channels property is not an keyframe channel", j);
            return;
        }
    }
    // The keys left out stay with the collector: a script may still hold them.
    k->channels->Clear();
    for (int32_t j = 0; j < array->length; ++j) {
        auto* key = static_cast<CTrackKeyBase*>(array->items[j].obj);
        k->channels->Insert(key->channel, key);
        GC_WriteBarrier(k, key);
    }
    k->SetChanged();
}

const NativePropertyRow kKeyframeRows[] = {
    {"frame", GetFrame, SetFrame},          {"length", GetLength, SetLength},
    {"stretch", GetStretch, SetStretch},    {"disabled", GetDisabled, SetDisabled},
    {"channels", GetChannels, SetChannels},
};
NativeClassHolder g_KeyframeHolder;

// ---- keys

CTrackKeyBase* KeyOf(CInstance* self) { return As<CTrackKeyBase>(self, OBJECT_KIND_TRACK_KEY); }
template <typename T>
T* KeyAs(CInstance* self) {
    return dynamic_cast<T*>(KeyOf(self));
}

void GetChannel(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CTrackKeyBase* key = KeyOf(self);
    if (key && !RefuseIndex(&args[0])) RValue_AssignReal(&result, key->channel);
}
void SetChannel(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CTrackKeyBase* key = KeyOf(self);
    if (!key || RefuseIndex(&args[1])) return;
    // Only the key's own number: a keyframe holding it keeps it under the number it was put in with.
    key->channel = RValue_ToInt32(&args[0]);
    key->SetChanged();
}

void ClearCurve(CCurveTrackKey* key) {
    key->useEmbeddedCurve = 0;
    key->embeddedCurve = nullptr;
    key->curveIndex = -1;
}

// An int32 field read as a real and written through RValue_ToInt32, unchecked.
template <typename Key, int32_t Key::*Field>
void GetIntField(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Key* key = KeyAs<Key>(self);
    if (key && !RefuseIndex(&args[0])) RValue_AssignReal(&result, key->*Field);
}
template <typename Key, int32_t Key::*Field>
void SetIntField(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Key* key = KeyAs<Key>(self);
    if (key && !RefuseIndex(&args[1])) key->*Field = RValue_ToInt32(&args[0]);
}
#define KW_INT_FIELD(Key, field) GetIntField<Key, &Key::field>, SetIntField<Key, &Key::field>

// `value` of real and audio-effect keys; a written value replaces the curve.
template <typename Key>
void GetRealValue(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Key* key = KeyAs<Key>(self);
    if (key && !RefuseIndex(&args[0])) RValue_AssignReal(&result, key->value);
}
template <typename Key>
void SetRealValue(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Key* key = KeyAs<Key>(self);
    if (!key || RefuseIndex(&args[1])) return;
    key->value = static_cast<float>(RValue_ToReal(&args[0]));
    ClearCurve(key);
    key->SetChanged();
}

void GetBoolValue(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CBoolTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) RValue_AssignReal(&result, key->value ? 1.0 : 0.0);
}
void SetBoolValue(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CBoolTrackKey>(self);
    if (key && !RefuseIndex(&args[1])) key->value = RValue_ToBool(&args[0]);
}

void GetStringValue(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CStringTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) RValue_SetString(&result, key->value ? key->value : "");
}
void SetStringValue(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CStringTrackKey>(self);
    if (key && !RefuseIndex(&args[1])) ReplaceText(key->value, &args[0]);
}

void GetCurve(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CCurveTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) AssignObjectOrMinusOne(result, key->GetCurve());
}
void SetCurve(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CCurveTrackKey>(self);
    if (!key || RefuseIndex(&args[1])) return;
    CAnimCurve* curve = nullptr;
    if (IsObjectOfKind(&args[0], OBJECT_KIND_ANIMCURVE)) {
        curve = static_cast<CAnimCurve*>(args[0].obj);
        // A curve in no table is kept by the key itself.
        const bool embedded = curve->index == -1;
        key->useEmbeddedCurve = embedded ? 1 : 0;
        key->embeddedCurve = embedded ? curve : nullptr;
        key->curveIndex = embedded ? -1 : curve->index;
    } else {
        const int32_t index = RValue_ToInt32(&args[0]);
        curve = g_AnimCurveManager.GetCurve(index);
        if (!curve) {
            RaiseRuntimeError("Invalid curve passed to curve property of keyframe channel");
            return;
        }
        key->useEmbeddedCurve = 0;
        key->embeddedCurve = nullptr;
        key->curveIndex = index;
    }
    GC_WriteBarrier(key, curve);
    key->SetChanged();
}

// `color` / `colour`: the word is 0xAABBGGRR; scripts see [alpha, red, green, blue] in 0..1.
constexpr int32_t kComponentShift[4] = {24, 0, 8, 16};

double Component(int32_t word, int32_t i) {
    const auto byte = (static_cast<uint32_t>(word) >> kComponentShift[i]) & 0xFFu;
    return static_cast<float>(static_cast<double>(byte) / 255.0);
}
int32_t WithComponent(int32_t word, int32_t i, uint32_t byte) {
    const uint32_t mask = 0xFFu << kComponentShift[i];
    return static_cast<int32_t>((static_cast<uint32_t>(word) & ~mask) | ((byte & 0xFFu) << kComponentShift[i]));
}

void GetColour(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CColorTrackKey>(self);
    if (!key) return;
    if (HasIndex(&args[0])) {
        const int32_t i = IndexOf(&args[0]);
        if (static_cast<uint32_t>(i) > 3) {
            RaiseRuntimeError("trying to access index %d from an array with 4 elements", i);
            return;
        }
        RValue_AssignReal(&result, Component(key->colour, i));
        return;
    }
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    RValueArray_Reserve(record, 4);
    record->length = 4;
    for (int32_t i = 0; i < 4; ++i) RValue_InitReal(&record->items[i], Component(key->colour, i));
}
void SetColour(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CColorTrackKey>(self);
    if (!key) return;
    const RValue* value = &args[0];
    if (HasIndex(&args[1])) {
        const int32_t i = IndexOf(&args[1]);
        if (static_cast<uint32_t>(i) > 3) {
            RaiseRuntimeError("Specified array index %d out of range trying to set colour track key value", i);
            return;
        }
        const int64_t byte = RValue_Kind(value) == VALUE_REAL ? Real_ToInt64(value->real * 255.0) : Arg_GetInt32(value, 0);
        key->colour = WithComponent(key->colour, i, byte < 0 || byte > 255 ? 255u : static_cast<uint32_t>(byte));
        key->SetChanged();
        return;
    }
    if (RValue_Kind(value) == VALUE_ARRAY) {
        const RValueArray* array = value->arr;
        if (!array || !array->items || array->length != 4) {
            RaiseRuntimeError("Invalid array passed to color property");
            return;
        }
        int32_t word = 0;
        // The low byte of each: components out of 0..1 wrap, as the stored word always did.
        for (int32_t i = 0; i < 4; ++i)
            word = WithComponent(word, i, static_cast<uint32_t>(Real_ToInt64(RValue_ToReal(&array->items[i]) * 255.0)));
        key->colour = word;
    } else {
        key->colour = static_cast<int32_t>(ColourWord(value));
    }
    ClearCurve(key);
    key->SetChanged();
}

void GetSequence(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CSequenceTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) AssignObjectOrMinusOne(result, g_SequenceManager.GetSequence(key->sequence));
}
void SetSequence(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CSequenceTrackKey>(self);
    if (!key || RefuseIndex(&args[1])) return;
    CSequence* sequence = nullptr;
    if (IsObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE)) sequence = static_cast<CSequence*>(args[0].obj);
    else sequence = g_SequenceManager.GetSequence(RValue_ToInt32(&args[0]));
    if (!sequence) {
        RaiseRuntimeError("Invalid sequence passed to sequence property of keyframe channel");
        return;
    }
    key->sequence = sequence->index;
    GC_WriteBarrier(key, sequence);
}

void GetEvents(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CMessageEventKey>(self);
    if (!key) return;
    if (HasIndex(&args[0])) {
        const int32_t i = IndexOf(&args[0]);
        if (i < 0 || i >= key->messageCount) {
            RaiseRuntimeError("Trying to access entry %d in an array with %d elements", i, key->messageCount);
            return;
        }
        RValue_SetString(&result, key->messages[i] ? key->messages[i] : "");
        return;
    }
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    if (key->messageCount <= 0) return;
    RValueArray_Reserve(record, key->messageCount);
    record->length = key->messageCount;
    for (int32_t i = 0; i < key->messageCount; ++i) {
        record->items[i].flags = 0;
        RValue_InitUndefined(&record->items[i]);
        RValue_SetString(&record->items[i], key->messages[i] ? key->messages[i] : "");
    }
}
void SetEvents(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CMessageEventKey>(self);
    if (!key) return;
    if (HasIndex(&args[1])) {
        if (!IsText(&args[0])) {
            RaiseRuntimeError("Parameter passed to events property is not a string");
            return;
        }
        const int32_t i = IndexOf(&args[1]);
        if (i < 0 || i > key->messageCount) {
            RaiseBadWriteIndex(i, "events");
            return;
        }
        if (i == key->messageCount) {
            key->messages = static_cast<char**>(MemoryManager_Realloc(
                key->messages, sizeof(char*) * static_cast<size_t>(i + 1), __FILE__, __LINE__, false));
            key->messages[i] = nullptr;
            ++key->messageCount;
        }
        ReplaceText(key->messages[i], &args[0]);
        return;
    }
    bool refused = false;
    const RValueArray* array = WholeArray(&args[0], "events", &refused);
    if (!array) return;
    for (int32_t j = 0; j < array->length; ++j) {
        if (!IsText(&array->items[j])) {
            RaiseRuntimeError("Entry %d in array passed to events property is not a string", j);
            return;
        }
    }
    key->SetMessageCount(array->length);
    for (int32_t j = 0; j < array->length; ++j) ReplaceText(key->messages[j], &array->items[j]);
}

void GetText(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) RValue_SetString(&result, key->text ? key->text : "");
}
void SetText(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[1])) ReplaceText(key->text, &args[0]);
}
void GetWrap(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) RValue_AssignReal(&result, key->wrap ? 1.0 : 0.0);
}
void SetWrap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[1])) key->wrap = RValue_ToBool(&args[0]);
}
void GetWrapMode(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) RValue_AssignReal(&result, key->wrapMode != 0 ? 1.0 : 0.0);
}
void GetAlignmentH(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) AssignInt32(result, key->alignment & 0xFF);
}
void SetAlignmentH(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[1])) key->alignment = (key->alignment & ~0xFF) | (RValue_ToInt32(&args[0]) & 0xFF);
}
void GetAlignmentV(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[0])) AssignInt32(result, key->alignment >> 8);
}
void SetAlignmentV(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* key = KeyAs<CTextTrackKey>(self);
    if (key && !RefuseIndex(&args[1]))
        key->alignment = (key->alignment & 0xFF) | ((RValue_ToInt32(&args[0]) & 0xFF) << 8);
}

#define KW_KEY_CLASS(Name, ...)                                                                   \
    const NativePropertyRow k##Name##Rows[] = {{"channel", GetChannel, SetChannel}, __VA_ARGS__}; \
    NativeClassHolder g_##Name##Holder;

KW_KEY_CLASS(SequenceAudioEffectKeyframeData,
             {"value", GetRealValue<CAudioEffectTrackKey>, SetRealValue<CAudioEffectTrackKey>},
             {"curve", GetCurve, SetCurve})
KW_KEY_CLASS(SequenceAudioKeyframeData, {"soundIndex", KW_INT_FIELD(CAudioTrackKey, soundIndex)},
             {"emitterIndex", KW_INT_FIELD(CAudioTrackKey, emitterIndex)},
             {"playbackMode", KW_INT_FIELD(CAudioTrackKey, playbackMode)})
KW_KEY_CLASS(SequenceBoolKeyframeData, {"value", GetBoolValue, SetBoolValue})
KW_KEY_CLASS(SequenceColourKeyframeData, {"color", GetColour, SetColour}, {"colour", GetColour, SetColour},
             {"curve", GetCurve, SetCurve})
KW_KEY_CLASS(SequenceGraphicKeyframeData, {"spriteIndex", KW_INT_FIELD(CGraphicTrackKey, spriteIndex)})
KW_KEY_CLASS(SequenceInstanceKeyframeData, {"objectIndex", KW_INT_FIELD(CInstanceTrackKey, objectIndex)})
KW_KEY_CLASS(SequenceMessageEventKeyframeData, {"events", GetEvents, SetEvents})
KW_KEY_CLASS(SequenceParticleKeyframeData,
             {"particleSystemIndex", KW_INT_FIELD(CParticleTrackKey, particleSystemIndex)})
KW_KEY_CLASS(SequenceRealKeyframeData, {"value", GetRealValue<CRealTrackKey>, SetRealValue<CRealTrackKey>},
             {"curve", GetCurve, SetCurve})
KW_KEY_CLASS(SequenceSequenceKeyframeData, {"sequence", GetSequence, SetSequence})
KW_KEY_CLASS(SequenceSpriteFramesKeyframeData, {"imageIndex", KW_INT_FIELD(CSpriteFramesTrackKey, imageIndex)})
KW_KEY_CLASS(SequenceStringKeyframeData, {"value", GetStringValue, SetStringValue})
KW_KEY_CLASS(SequenceTextKeyframeData, {"text", GetText, SetText}, {"wrap", GetWrap, SetWrap},
             {"wrapMode", GetWrapMode, SetIntField<CTextTrackKey, &CTextTrackKey::wrapMode>},
             {"alignmentV", GetAlignmentV, SetAlignmentV}, {"alignmentH", GetAlignmentH, SetAlignmentH},
             {"origin", KW_INT_FIELD(CTextTrackKey, origin)}, {"fontIndex", KW_INT_FIELD(CTextTrackKey, fontIndex)})
#undef KW_KEY_CLASS
#undef KW_INT_FIELD

// The moment key's class has the one row.
const NativePropertyRow kSequenceKeyframeDataRows[] = {{"channel", GetChannel, SetChannel}};
NativeClassHolder g_SequenceKeyframeDataHolder;

} // namespace

#define KW_KEY_CLASS_INFO(Name)                                                                   \
    const SequenceClassInfo k##Name##Class = {&g_##Name##Holder, #Name, #Name "Prototype",        \
                                              KW_SEQUENCE_ROWS(k##Name##Rows)};
KW_KEY_CLASS_INFO(SequenceAudioEffectKeyframeData)
KW_KEY_CLASS_INFO(SequenceAudioKeyframeData)
KW_KEY_CLASS_INFO(SequenceBoolKeyframeData)
KW_KEY_CLASS_INFO(SequenceColourKeyframeData)
KW_KEY_CLASS_INFO(SequenceGraphicKeyframeData)
KW_KEY_CLASS_INFO(SequenceInstanceKeyframeData)
KW_KEY_CLASS_INFO(SequenceMessageEventKeyframeData)
KW_KEY_CLASS_INFO(SequenceKeyframeData)
KW_KEY_CLASS_INFO(SequenceParticleKeyframeData)
KW_KEY_CLASS_INFO(SequenceRealKeyframeData)
KW_KEY_CLASS_INFO(SequenceSequenceKeyframeData)
KW_KEY_CLASS_INFO(SequenceSpriteFramesKeyframeData)
KW_KEY_CLASS_INFO(SequenceStringKeyframeData)
KW_KEY_CLASS_INFO(SequenceTextKeyframeData)
#undef KW_KEY_CLASS_INFO

const SequenceClassInfo kKeyframeClass = {&g_KeyframeHolder, "SequenceKeyframe", "SequenceKeyframePrototype",
                                          KW_SEQUENCE_ROWS(kKeyframeRows)};

// ---- a store's own "keyframes"

void SequenceStore_GetKeyframes(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    auto* store = As<CKeyFrameStoreBase>(self, OBJECT_KIND_KEYFRAME_STORE);
    if (store) ReadObjectList(result, reinterpret_cast<VXObjectBase* const*>(store->keyframes), store->count, &args[0]);
}

void SequenceStore_SetKeyframes(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    auto* store = As<CKeyFrameStoreBase>(self, OBJECT_KIND_KEYFRAME_STORE);
    if (!store) return;
    if (HasIndex(&args[1])) {
        RaiseRuntimeError("Can't currently set an individual element of the keyframes property");
        return;
    }
    WriteStoreKeyframes(store, &args[0], "keyframes");
}
