#include "Files/Code/Code_Result.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RefTypes.h"

void Result_SetRef(RValue* result, int32_t tag, int32_t index) {
    RValue_Release(result);
    result->v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    result->kind = VALUE_REF;
}

namespace {

// The new array's items, count long; null when the record could not be made.
RValue* NewArray(RValue* result, int32_t count) {
    RValueArray* record = RValue_MakeNewArray(result);
    if (!record) return nullptr;
    record->ownerToken = CowOwnerToken;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    if (count <= 0 || !RValueArray_Reserve(record, count)) return nullptr;
    for (int32_t i = 0; i < count; ++i) RValue_InitReal(&record->items[i], 0);
    record->length = count;
    return record->items;
}

} // namespace

void Result_SetRealArray(RValue* result, const double* values, int32_t count) {
    RValue* items = NewArray(result, count);
    if (!items) return;
    for (int32_t i = 0; i < count; ++i) RValue_InitReal(&items[i], values[i]);
}

void Result_SetRefArray(RValue* result, int32_t tag, const int32_t* indices, int32_t count) {
    RValue* items = NewArray(result, count);
    if (!items) return;
    for (int32_t i = 0; i < count; ++i) {
        items[i].v64 = Ref_MakePayload(tag, static_cast<uint32_t>(indices[i]));
        items[i].kind = VALUE_REF;
    }
}
