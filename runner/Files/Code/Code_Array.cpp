#include "Files/Code/Code_Array.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

bool CowArrayMode = false;
int64_t CowOwnerToken = 0;
ArrayIndexError g_ArrayIndexError = {false, 0, 0, 0, -1};
uint32_t ElementReferenceStamp = 0x51A7E1E5u;
VXObjectBase* CurrentElementOwner = nullptr;

namespace {

constexpr const char* kTagMain = "Files/Code/Code_Main";

bool HoldsAccessor(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_PROPERTY;
}

VXObjectBase* ContainerOrGlobal() {
    VXObjectBase* container = GC_CurrentContainer();
    return container ? container : GlobalObject;
}

void FillIndexError(int32_t i, int32_t length) {
    g_ArrayIndexError = {true, i, 0, length, -1};
}

void StampToken(RValueArray* record) {
    if (record->ownerToken == 0) record->ownerToken = CowOwnerToken;
}

// Resizes the items to `capacity` values, zeroing the new ones when asked. False (nothing
// changed) when the memory cannot be had.
bool ReallocItems(RValueArray* record, int64_t capacity, bool clear) {
    if (capacity > INT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                          static_cast<unsigned long long>(capacity) * sizeof(RValue));
        return false;
    }
    void* items = MemoryManager_Realloc(record->items, static_cast<size_t>(capacity) * sizeof(RValue), kTagMain,
                                        __LINE__, clear);
    if (!items) return false;
    record->items = static_cast<RValue*>(items);
    record->capacity = static_cast<int32_t>(capacity);
    return true;
}

// Makes room for index i (i >= 0): the length becomes i + 1. New storage is zero-filled (real
// 0.0); slots between the old length and the old capacity keep what the built-in that shrank
// the array left in them (undefined, real 0 or unset), so they reappear as they were. The
// capacity grows by at least half each time it runs out, so that filling an array one index at
// a time reallocates a logarithmic number of times.
bool GrowToIndex(RValueArray* record, int32_t i) {
    int64_t newLength = static_cast<int64_t>(i) + 1;
    if (newLength <= record->length) return true;
    if (record->capacity < newLength) {
        int64_t geometric = std::min<int64_t>(static_cast<int64_t>(record->capacity) * 3 / 2, INT32_MAX);
        if (!RValueArray_Reserve(record, std::max(geometric, newLength))) return false;
    }
    record->length = static_cast<int32_t>(newLength);
    return true;
}

// The holder's copy of a shared record: made when the record belongs to another owner and
// another value still holds it.
void CopyOnWrite(RValue* v) {
    RValueArray* old = v->arr;
    if (old->ownerToken == CowOwnerToken || old->refCount == 1) return;
    RValueArray* record = RValueArray_CopyRange(old, CowOwnerToken, 0, 0x7FFFFFFF);
    if (!record) return;
    --old->refCount;
    v->arr = record;
    GC_WriteBarrier(ContainerOrGlobal(), record->owner);
}

// The setter gets the stored value and, after it, the element index (ARRAY_INDEX_NONE for a
// plain write), so array-like properties can take `p[i] = v`; setters that want only the value
// read the first argument.
void CallSetter(const PropertyParts& parts, VXObjectBase* target, const RValue* source, int32_t i) {
    RValue scratch;
    scratch.flags = 0;
    RValue_InitUndefined(&scratch);
    RValue arguments[2];
    RValue_CopyInit(&arguments[0], source);
    arguments[1].flags = 0;
    RValue_InitInt64(&arguments[1], i);
    CInstance* as = reinterpret_cast<CInstance*>(target);
    parts.setter(scratch, as, as, 2, arguments);
    RValue_Release(&arguments[0]);
    RValue_Release(&scratch);
}

} // namespace

bool RValueArray_Reserve(RValueArray* record, int64_t capacity) {
    if (capacity <= record->capacity) return true;
    const int32_t old = record->capacity;
    if (!ReallocItems(record, capacity, false)) return false;
    std::memset(static_cast<void*>(record->items + old), 0, sizeof(RValue) * static_cast<size_t>(capacity - old));
    return true;
}

RValueArray* RValueArray_Create() {
    GCArrayThing* holder = new GCArrayThing();
    RValueArray* record = holder->m_array;
    if (!record) return nullptr;
    record->owner = holder;
    if (CowArrayMode) {
        record->refCount = 1;
        record->ownerToken = 0;
    }
    return record;
}

RValueArray* RValue_MakeNewArray(RValue* v) {
    RValue_Release(v);
    RValueArray* record = RValueArray_Create();
    v->kind = VALUE_ARRAY;
    v->arr = record;
    return record;
}

RValueArray* RValueArray_CopyRange(const RValueArray* source, int64_t token, int32_t start, int32_t count) {
    if (!source) return nullptr;
    if (count == 0x7FFFFFFF) count = source->length;
    if (count < 0) count = 0;
    RValueArray* record = RValueArray_Create();
    if (!record) return nullptr;
    record->refCount = CowArrayMode ? 1 : 0;
    record->ownerToken = token;
    if (count > 0 && !ReallocItems(record, count, true)) return record;
    record->length = count;
    GCContainerScope scope(record->owner);
    for (int32_t k = 0; k < count; ++k) {
        int64_t from = static_cast<int64_t>(start) + k;
        // Items beyond the source stay real 0.0.
        if (from >= 0 && from < source->length) RValue_Copy(&record->items[k], &source->items[from]);
    }
    return record;
}

RValue* RValueArray_ElementForWrite(RValue* v, int32_t i) {
    if (RValue_Kind(v) != VALUE_ARRAY || !v->arr) {
        RValueArray* record = RValue_MakeNewArray(v);
        if (!record) return nullptr;
        record->ownerToken = CowOwnerToken;
        GC_WriteBarrier(ContainerOrGlobal(), record->owner);
    } else if (CowArrayMode) {
        CopyOnWrite(v);
    }
    RValueArray* record = v->arr;
    if (record->flags & ARRAY_FLAG_IMMUTABLE) RaiseRuntimeError("Unable to write to immutable array");
    if (i < 0) return nullptr;
    if (!GrowToIndex(record, i)) return nullptr;
    return &record->items[i];
}

RValue* RValue_ArrayElementForWrite(RValue* v, int32_t i) {
    RValue* element = RValueArray_ElementForWrite(v, i);
    // Always pushed, so that the caller's pop after its store stays balanced.
    GC_PushContainer(RValue_Kind(v) == VALUE_ARRAY && v->arr ? v->arr->owner : nullptr);
    return element;
}

RValue* RValue_ArrayElement(RValue* v, int32_t i) {
    if (RValue_Kind(v) != VALUE_ARRAY) {
        RaiseRuntimeError("trying to index variable that is not an array");
        return v;
    }
    int32_t length = v->arr ? v->arr->length : 0;
    if (i < 0 || i >= length) {
        RaiseRuntimeError("index out of bounds request %d maximum size is %d", i, length);
        return nullptr;
    }
    return &v->arr->items[i];
}

RValue* RValue_PeekArrayElement(RValue* v, int32_t i) {
    if (RValue_Kind(v) == VALUE_ARRAY && v->arr && i >= 0 && i < v->arr->length) return &v->arr->items[i];
    if (RValue_Kind(v) == VALUE_UNSET) RaiseRuntimeError("ARRAY argument is unset");
    return nullptr;
}

bool RValue_ReadIndexed(RValue* out, RValue* v, CInstance* self, int32_t i, bool forWrite, bool grow) {
    if (i == ARRAY_INDEX_NONE) {
        if (HoldsAccessor(v)) {
            RValue_LoadValue(out, v, self, i);
        } else {
            if (CowArrayMode && RValue_Kind(v) == VALUE_ARRAY && v->arr) StampToken(v->arr);
            if (out != v) {
                RValue_Release(out);
                RValue_Copy(out, v);
            }
        }
        return true;
    }

    if (RValue_Kind(v) != VALUE_ARRAY || !v->arr) {
        if (!forWrite) {
            if (RValue_Kind(v) == VALUE_ARRAY) { // an array value without a record has no items
                FillIndexError(i, 0);
                RValue_Release(out);
                RValue_InitReal(out, 0.0);
                return false;
            }
            if (!HoldsAccessor(v)) RaiseRuntimeError("trying to index a variable which is not an array");
            RValue_LoadValue(out, v, self, i);
            return true;
        }
        if (!RValue_MakeNewArray(v)) return false;
    }

    RValueArray* record = v->arr;
    StampToken(record);
    if (i >= 0 && forWrite && grow && i >= record->length) {
        if (CowArrayMode && record->ownerToken != CowOwnerToken) {
            RValueArray* copy = RValueArray_CopyRange(record, CowOwnerToken, 0, 0x7FFFFFFF);
            if (copy) {
                --record->refCount;
                v->arr = record = copy;
            }
        }
        if (!GrowToIndex(record, i)) return false;
    }

    if (i >= 0 && i < record->length) {
        RValue* item = &record->items[i];
        if (!forWrite) {
            RValue_LoadValue(out, item, self, i);
            CurrentElementOwner = nullptr;
            return true;
        }
        if (RValue_Kind(item) != VALUE_ARRAY) {
            GCContainerScope scope(record->owner);
            RValueArray* inner = RValue_MakeNewArray(item);
            if (inner) GC_WriteBarrier(record->owner, inner->owner);
        }
        RValue_Release(out);
        out->kind = VALUE_PTR;
        out->flags = ElementReferenceStamp;
        out->ptr = item;
        CurrentElementOwner = record->owner;
        return true;
    }

    FillIndexError(i, record->length);
    RValue_Release(out);
    RValue_InitReal(out, 0.0);
    return false;
}

void RValueArray_GrowForIndex(RValue* v, const RValue* source, CInstance* self, int32_t i) {
    RValueArray* record = v->arr;
    StampToken(record);
    if (record->flags & ARRAY_FLAG_IMMUTABLE) RaiseRuntimeError("Unable to write to immutable array");
    if (i >= record->length) {
        RValue* oldItems = record->items;
        int32_t oldCapacity = record->capacity;
        if (!GrowToIndex(record, i)) return;
        // A source that lay inside the old items follows them to their new place.
        if (record->items != oldItems && oldItems && source >= oldItems && source < oldItems + oldCapacity)
            source = record->items + (source - oldItems);
    }
    if (i < 0) {
        FillIndexError(i, record->length);
        return;
    }
    GCContainerScope scope(record->owner);
    RValue_StoreValue(&record->items[i], source, self, ARRAY_INDEX_NONE); // the element itself is written
}

void RValue_WriteIndexed(RValue* target, const RValue* source, CInstance* self, int32_t i) {
    bool isArray = RValue_Kind(target) == VALUE_ARRAY;
    if ((!isArray && i == ARRAY_INDEX_NONE) || HoldsAccessor(target)) {
        RValue_StoreValue(target, source, self, i);
        return;
    }
    if (isArray) {
        if (i == ARRAY_INDEX_NONE) {
            RValue_Assign(target, source);
            return;
        }
        if (!target->arr) {
            if (!RValue_MakeNewArray(target)) return;
            GC_WriteBarrier(GC_CurrentContainer(), target->arr->owner);
        } else if (CowArrayMode) {
            CopyOnWrite(target);
        }
    } else {
        if (!RValue_MakeNewArray(target)) return;
        GC_WriteBarrier(GC_CurrentContainer(), target->arr->owner);
    }
    RValueArray_GrowForIndex(target, source, self, i);
}

void RValue_StoreValue(RValue* slot, const RValue* source, CInstance* self, int32_t i) {
    if (HoldsAccessor(slot)) {
        PropertyParts parts{};
        if (!PropertyObject_GetParts(slot->obj, &parts) || !parts.hasTarget || !parts.hasSetter) return;
        if (!parts.setter) {
            RaiseRuntimeError("Unable to set property");
            return;
        }
        VXObjectBase* target = parts.target ? parts.target : reinterpret_cast<VXObjectBase*>(self);
        if (!target) {
            RaiseRuntimeError("Dynamically bound property called with NULL self");
            return;
        }
        CallSetter(parts, target, source, i);
        return;
    }
    if (slot == source) return;
    RValue_Release(slot);
    RValue_Copy(slot, source);
}

void RValue_LoadValue(RValue* out, RValue* slot, CInstance* self, int32_t i) {
    if (HoldsAccessor(slot)) {
        PropertyParts parts{};
        if (!PropertyObject_GetParts(slot->obj, &parts)) return;
        if (!parts.hasGetter || !parts.getter) {
            RaiseRuntimeError("Unable to get property");
            return;
        }
        VXObjectBase* target = parts.target ? parts.target : reinterpret_cast<VXObjectBase*>(self);
        if (!target) {
            RaiseRuntimeError("Dynamically bound property called with NULL self");
            return;
        }
        if (target->m_objectKind == OBJECT_KIND_PROTOTYPE) return;
        RValue index;
        index.flags = 0;
        RValue_InitInt64(&index, i);
        CInstance* as = reinterpret_cast<CInstance*>(target);
        parts.getter(*out, as, as, 1, &index);
        uint32_t kind = RValue_Kind(out);
        if (kind == VALUE_ARRAY && out->arr) GC_WriteBarrier(GC_CurrentContainer(), out->arr->owner);
        else if (kind == VALUE_OBJECT) GC_WriteBarrier(GC_CurrentContainer(), out->obj);
        return;
    }
    if (out == slot) return;
    RValue_Release(out);
    RValue_Copy(out, slot);
}
