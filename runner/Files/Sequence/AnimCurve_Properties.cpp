// Script properties of curves, channels and points. Getters get the array index (or
// ARRAY_INDEX_NONE) as their argument; setters get the value and then the index.
#include <cstring>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

using namespace seqprop;

namespace {

CCurvePoint* Point(CInstance* self) { return As<CCurvePoint>(self, OBJECT_KIND_ANIMCURVE_POINT); }
CAnimCurveChannel* Channel(CInstance* self) { return As<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVE_CHANNEL); }
CAnimCurve* Curve(CInstance* self) { return As<CAnimCurve>(self, OBJECT_KIND_ANIMCURVE); }

// ---- points

void GetPosX(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CCurvePoint* p = Point(self);
    if (p && !RefuseIndex(&args[0])) RValue_AssignReal(&result, p->posx);
}
void SetPosX(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CCurvePoint* p = Point(self);
    if (!p || RefuseIndex(&args[1])) return;
    p->posx = static_cast<float>(RValue_ToReal(&args[0]));
    p->SetChanged();
}
void GetValue(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CCurvePoint* p = Point(self);
    if (p && !RefuseIndex(&args[0])) RValue_AssignReal(&result, p->value);
}
void SetValue(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CCurvePoint* p = Point(self);
    if (!p || RefuseIndex(&args[1])) return;
    p->value = static_cast<float>(RValue_ToReal(&args[0]));
    p->SetChanged();
}

// ---- lists ("points" of channels, "channels" of curves)

struct ListInfo {
    const char* property;     // "points", "channels"
    const char* elementNoun;  // "a point", "an animation curve channel"
    int32_t elementKind;
};
const ListInfo kPoints = {"points", "a point", OBJECT_KIND_ANIMCURVE_POINT};
const ListInfo kChannels = {"channels", "an animation curve channel", OBJECT_KIND_ANIMCURVE_CHANNEL};

void ReadList(RValue& result, VXObjectBase* const* items, int32_t count, const RValue* index) {
    const int32_t i = IndexOf(index);
    if (i == ARRAY_INDEX_NONE) {
        Sequence_ObjectsToArray(result, items, count);
        return;
    }
    if (i < 0 || i >= count) {
        RaiseRuntimeError("Trying to access entry %d in an array with %d elements", i, count);
        return;
    }
    if (items[i]) RValue_AssignObject(&result, items[i]);
    else RValue_AssignUndefined(&result);
}

bool IsElement(const RValue* v, int32_t kind) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == kind;
}

// Writes the list through `store(i, object)` after `resize(n)`; false when nothing changed.
template <typename Resize, typename Store>
bool WriteList(const ListInfo& info, int32_t count, VXObjectBase* const* items, const RValue* value,
               const RValue* index, Resize resize, Store store) {
    const int32_t i = IndexOf(index);
    if (i != ARRAY_INDEX_NONE) {
        if (!IsElement(value, info.elementKind)) {
            RaiseRuntimeError("Parameter passed to %s property is not %s", info.property, info.elementNoun);
            return false;
        }
        if (i < 0 || i > count) {
            RaiseBadWriteIndex(i, info.property);
            return false;
        }
        if (i == count) {
            std::vector<VXObjectBase*> kept(items, items + count);
            resize(count + 1);
            for (int32_t k = 0; k < count; ++k) store(k, kept[static_cast<size_t>(k)]);
        }
        store(i, value->obj);
        return true;
    }
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return false;
    const RValueArray* array = value->arr;
    if (array->length > 0 && !array->items) {
        RaiseRuntimeError("Invalid array passed to %s property", info.property);
        return false;
    }
    for (int32_t k = 0; k < array->length; ++k) {
        if (!IsElement(&array->items[k], info.elementKind)) {
            RaiseRuntimeError("Entry %d in array passed to %s property is not %s", k, info.property, info.elementNoun);
            return false;
        }
    }
    resize(array->length);
    for (int32_t k = 0; k < array->length; ++k) store(k, array->items[k].obj);
    return true;
}

// ---- channels

void GetChannelName(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (c && !RefuseIndex(&args[0])) RValue_SetString(&result, c->name ? c->name : "");
}
void SetChannelName(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (!c || RefuseIndex(&args[1])) return;
    ReplaceText(c->name, &args[0]);
    if (c->SamplesStale()) c->RebuildSamples();
    c->SetChanged();
}
void GetType(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (c && !RefuseIndex(&args[0])) RValue_AssignInt(&result, c->type);
}
void SetType(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (!c || RefuseIndex(&args[1])) return;
    c->type = RValue_ToInt32(&args[0]);
    c->sampleCount = 0;
    c->SetChanged();
}
void GetIterations(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (c && !RefuseIndex(&args[0])) RValue_AssignInt(&result, c->iterations);
}
void SetIterations(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (!c || RefuseIndex(&args[1])) return;
    c->iterations = RValue_ToInt32(&args[0]);
    c->sampleCount = 0;
    c->SetChanged();
}
void GetPoints(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (CAnimCurveChannel* c = Channel(self))
        ReadList(result, reinterpret_cast<VXObjectBase* const*>(c->points), c->pointCount, &args[0]);
}
void SetPoints(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurveChannel* c = Channel(self);
    if (!c) return;
    const bool changed = WriteList(
        kPoints, c->pointCount, reinterpret_cast<VXObjectBase* const*>(c->points), &args[0], &args[1],
        [c](int32_t n) { c->SetPointCount(n); },
        [c](int32_t i, VXObjectBase* o) { c->SetPoint(i, static_cast<CCurvePoint*>(o)); });
    if (!changed) return;
    c->sampleCount = 0;
    c->SetChanged();
}

// ---- curves

void GetCurveName(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurve* c = Curve(self);
    if (c && !RefuseIndex(&args[0])) RValue_SetString(&result, c->name ? c->name : "");
}
void SetCurveName(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurve* c = Curve(self);
    if (!c || RefuseIndex(&args[1])) return;
    ReplaceText(c->name, &args[0]);
    c->HasChangedSince(c->changeStamp);
    c->SetChanged();
}
void GetChannels(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (CAnimCurve* c = Curve(self))
        ReadList(result, reinterpret_cast<VXObjectBase* const*>(c->channels), c->channelCount, &args[0]);
}
void SetChannels(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CAnimCurve* c = Curve(self);
    if (!c) return;
    const bool changed = WriteList(
        kChannels, c->channelCount, reinterpret_cast<VXObjectBase* const*>(c->channels), &args[0], &args[1],
        [c](int32_t n) { c->SetChannelCount(n); },
        [c](int32_t i, VXObjectBase* o) { c->SetChannel(i, static_cast<CAnimCurveChannel*>(o)); });
    if (!changed) return;
    c->HasChangedSince(c->changeStamp);
    c->SetChanged();
}

const NativePropertyRow kPointRows[] = {{"posx", GetPosX, SetPosX}, {"value", GetValue, SetValue}};
const NativePropertyRow kChannelRows[] = {{"name", GetChannelName, SetChannelName},
                                          {"type", GetType, SetType},
                                          {"iterations", GetIterations, SetIterations},
                                          {"points", GetPoints, SetPoints}};
const NativePropertyRow kCurveRows[] = {{"name", GetCurveName, SetCurveName}, {"channels", GetChannels, SetChannels}};
NativeClassHolder g_PointHolder, g_ChannelHolder, g_CurveHolder;

} // namespace

void AnimCurve_SetupPoint(CCurvePoint* point) {
    Sequence_SetupClass(point, {&g_PointHolder, "CurvePoint", "CurvePointPrototype", KW_SEQUENCE_ROWS(kPointRows)});
}

void AnimCurve_SetupChannel(CAnimCurveChannel* channel) {
    Sequence_SetupClass(channel, {&g_ChannelHolder, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
                                  KW_SEQUENCE_ROWS(kChannelRows)});
}

void AnimCurve_SetupCurve(CAnimCurve* curve) {
    Sequence_SetupClass(curve, {&g_CurveHolder, "AnimationCurve", "AnimationCurvePrototype",
                                KW_SEQUENCE_ROWS(kCurveRows)});
}
