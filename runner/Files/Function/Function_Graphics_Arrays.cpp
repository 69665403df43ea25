#include "Files/Function/Function_Graphics_Arrays.h"

#include <cstdarg>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math_Internal.h"

namespace {

// A new result array of exactly n zero-filled slots; null when memory ran out.
RValueArray* NewArray(RValue* result, int32_t n) {
    RValueArray* record = NewResultArray(result);
    if (!record) return nullptr;
    if (n > 0 && !RValueArray_Reserve(record, n)) return nullptr;
    record->length = n > 0 ? n : 0;
    return record;
}

} // namespace

void Array_CreateFromReals(RValue* result, int32_t n, ...) {
    RValueArray* record = NewArray(result, n);
    if (!record) return;
    va_list values;
    va_start(values, n);
    for (int32_t i = 0; i < record->length; ++i) RValue_AssignReal(&record->items[i], va_arg(values, double));
    va_end(values);
}

void Array_CreateFromRealList(RValue* result, const double* values, int32_t n) {
    RValueArray* record = NewArray(result, n);
    if (!record) return;
    for (int32_t i = 0; i < record->length; ++i) RValue_AssignReal(&record->items[i], values[i]);
}

void Array_CreateFromPairs(RValue* result, int32_t n, ...) {
    RValueArray* record = NewArray(result, n);
    if (!record) return;
    va_list values;
    va_start(values, n);
    for (int32_t i = 0; i < record->length; ++i) {
        double real = va_arg(values, double);
        const char* text = va_arg(values, const char*);
        if (text) RValue_SetString(&record->items[i], text);
        else RValue_AssignReal(&record->items[i], real);
    }
    va_end(values);
}

void Array_AppendValueCounted(RValueArray* record, const RValue* value) {
    if (!record) return;
    int32_t length = record->length + 1;
    if (length > record->capacity && !RValueArray_Reserve(record, length)) return;
    RValue* slot = &record->items[length - 1];
    RValue_Release(slot);
    GC_PushContainer(record->owner);
    RValue_Copy(slot, value);
    GC_PopContainers(1);
    record->length = length;
}

void Array_AppendValue(RValue* array, const RValue* value) {
    if (RValue_Kind(array) != VALUE_ARRAY || !array->arr) return;
    Array_AppendValueCounted(array->arr, value);
}

int32_t Array_GetLength(const RValue* value) {
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return -1;
    return RValueArray_GetLength(value->arr);
}
