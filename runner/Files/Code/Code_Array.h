#pragma once
// Array records, copy-on-write and element access.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

class GCArrayThing;
class VXObjectBase;

// Flags of an array record.
constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 1;
// Set by array_push on every array it appends to. Growth no longer depends on it: every
// array's capacity grows by half when it runs out.
constexpr uint32_t ARRAY_FLAG_GROW_3_2 = 2;

struct RValueArray {
    GCArrayThing* owner; // the collected holder; the collector sees the array only through it
    RValue* items;       // null while capacity is 0
    int64_t ownerToken;  // copy-on-write owner; 0 = not yet owned
    int32_t refCount;    // holders, in copy-on-write mode
    uint32_t flags;
    int32_t length;
    int32_t capacity;
};

// The index value meaning "no index": operate on the value itself.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

extern bool CowArrayMode;
extern int64_t CowOwnerToken;

// The index-error record read by the variable-access error reporters.
struct ArrayIndexError {
    bool occurred;
    int32_t index;
    int32_t zero;
    int32_t length;
    int32_t minusOne;
};
extern ArrayIndexError g_ArrayIndexError;

// Stamp carried in the flags of element references (pointer values at an element).
extern uint32_t ElementReferenceStamp;
// Owner of the element an indexed write last handed out; the next store reports to it.
extern VXObjectBase* CurrentElementOwner;

RValueArray* RValueArray_Create();
// Grows the storage to at least `capacity` slots, the new ones zero-filled (real 0.0); slots
// past the length always hold a valid value. False (nothing changed) when memory runs out.
bool RValueArray_Reserve(RValueArray* record, int64_t capacity);
RValueArray* RValueArray_CopyRange(const RValueArray* source, int64_t token, int32_t start, int32_t count);
RValue* RValueArray_ElementForWrite(RValue* v, int32_t i);
RValue* RValue_ArrayElementForWrite(RValue* v, int32_t i);
RValue* RValue_ArrayElement(RValue* v, int32_t i);
RValue* RValue_PeekArrayElement(RValue* v, int32_t i);
bool RValue_ReadIndexed(RValue* out, RValue* v, CInstance* self, int32_t i, bool forWrite, bool grow);
void RValue_WriteIndexed(RValue* target, const RValue* source, CInstance* self, int32_t i);
void RValueArray_GrowForIndex(RValue* v, const RValue* source, CInstance* self, int32_t i);
void RValue_LoadValue(RValue* out, RValue* slot, CInstance* self, int32_t i);
void RValue_StoreValue(RValue* slot, const RValue* source, CInstance* self, int32_t i);
inline RValue* RValueArray_GetItem(RValueArray* record, int32_t i) { return record->items + i; }
inline int32_t RValueArray_GetLength(const RValueArray* record) { return record->length; }
inline void RValue_CopyRefPayload_Alt(RValue* dst, const RValue* src) { RValue_CopyRefPayload(dst, src); }

// Makes v an array value over a new record (release first). The caller reports the new holder
// to the write barrier with the container its step names.
RValueArray* RValue_MakeNewArray(RValue* v);
