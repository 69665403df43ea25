#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Builtins.h"

bool RangeArgs(const char* name, int argc, const RValue* args, int first, int32_t n, ArrayRange* out,
               bool reportOffset) {
    *out = {0, 1, 0};
    const double offset = argc > first ? Arg_GetReal(args, first) : 0.0;
    const double length = argc > first + 1 ? Arg_GetReal(args, first + 1) : static_cast<double>(n);
    if (offset != 0 && !(offset >= -n && offset < n)) {
        if (reportOffset) {
            ReportWarning("%s :: index is not within the array bounds.\n", name);
            out->count = -1;
            return false;
        }
    }
    if (n == 0) return false;
    double start = offset >= 0 ? std::min(offset, static_cast<double>(n - 1)) : std::max(offset + n, 0.0);
    // Unreported offsets (clamped only) and NaN land inside the array.
    if (!(start >= 0)) start = 0;
    start = std::min(std::trunc(start), static_cast<double>(n - 1));
    double count;
    int32_t step;
    if (std::isnan(length)) {
        return false;
    } else if (length >= 0) {
        step = 1;
        count = std::min(length, n - start);
    } else {
        step = -1;
        count = std::min(-length, start + 1);
    }
    count = std::trunc(count);
    if (count <= 0) return false;
    *out = {static_cast<int32_t>(start), step, static_cast<int32_t>(count)};
    return true;
}

RValueArray* NewResultArray(RValue* result) {
    RValueArray* record = RValue_MakeNewArray(result);
    if (!record) return nullptr;
    record->ownerToken = CowOwnerToken;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    return record;
}

void ArrayResize(RValueArray* record, int32_t size) {
    if (size < 0) size = 0;
    if (size < record->length) {
        for (int32_t i = size; i < record->length; ++i) {
            RValue_Release(&record->items[i]);
            RValue_InitUndefined(&record->items[i]);
        }
    } else if (size > record->capacity && !RValueArray_Reserve(record, size)) {
        return;
    }
    record->length = size;
}

namespace {

// In-place built-ins write with the array's own owner token, so no write copies the record.
class OwnerTokenScope {
public:
    explicit OwnerTokenScope(int64_t token) : m_saved(CowOwnerToken) { CowOwnerToken = token; }
    ~OwnerTokenScope() { CowOwnerToken = m_saved; }
    OwnerTokenScope(const OwnerTokenScope&) = delete;
    OwnerTokenScope& operator=(const OwnerTokenScope&) = delete;

private:
    int64_t m_saved;
};

// Rule 5: a pointer argument (a reference compiled code passes to an element) is followed once.
// In live-wallpaper mode only a reference carrying the current stamp is; any other stands for
// the global object, which is no array.
RValue* FollowReference(RValue* v) {
    if (v->kind != VALUE_PTR) return v;
    if (g_Wallpaper) {
        const bool current = v->flags == ElementReferenceStamp;
        ElementReferenceStamp += 16;
        if (!current) {
            static RValue global;
            global.flags = 0;
            RValue_InitObject(&global, GlobalObject);
            return &global;
        }
    }
    return v->ptr ? static_cast<RValue*>(v->ptr) : v;
}

bool IsArrayWithRecord(const RValue* v) { return v->kind == VALUE_ARRAY && v->arr; }

void ClearIndexError() { g_ArrayIndexError.occurred = false; }

// Equality of the array rules: RValue_Compare within the maths epsilon.
bool Equal(const RValue* a, const RValue* b) { return RValue_CompareEq(a, b) == 0; }

// Storage for `length` items, growing by half when the array asked for it, else exactly.
bool MakeRoom(RValueArray* record, int64_t length) {
    if (length <= record->capacity) return true;
    int64_t capacity = length;
    if (record->flags & ARRAY_FLAG_GROW_3_2) capacity = std::max<int64_t>(int64_t{record->capacity} * 3 / 2, length);
    return RValueArray_Reserve(record, capacity);
}

void RaiseIndex(const char* format) { RaiseRuntimeError(format, g_ArrayIndexError.index, g_ArrayIndexError.length); }

}  // namespace

namespace arrayfn {

KW_BUILTIN(F_array_create) {
    (void)self, (void)other;
    RValueArray* record = NewResultArray(&result);
    if (!record || argc < 1) return;
    const int32_t size = Arg_GetInt32(args, 0);
    if (size <= 0) return;
    if (argc > 1) {
        for (int32_t i = size - 1; i >= 0; --i) RValueArray_GrowForIndex(&result, &args[1], nullptr, i);
    } else {
        RValue zero;
        zero.flags = 0;
        RValue_InitReal(&zero, 0);
        RValueArray_GrowForIndex(&result, &zero, nullptr, size - 1);
    }
}

KW_BUILTIN(F_array_length) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, IsArrayWithRecord(&args[0]) ? args[0].arr->length : 0);
}
KW_BUILTIN(F_array_length_2d) {
    (void)self, (void)other;
    KW_ARGS(2);
    double length = 0;
    if (IsArrayWithRecord(&args[0])) {
        const int32_t row = Arg_GetInt32(args, 1);
        const RValueArray* record = args[0].arr;
        if (row >= 0 && row < record->length && IsArrayWithRecord(&record->items[row]))
            length = record->items[row].arr->length;
    }
    RValue_AssignReal(&result, length);
}
KW_BUILTIN(F_array_height_2d) {
    (void)self, (void)other;
    RValue_AssignReal(&result, argc == 1 && IsArrayWithRecord(&args[0]) ? args[0].arr->length : 0);
}

KW_BUILTIN(F_array_first) {
    (void)self, (void)other;
    KW_ARGS(1);
    const RValueArray* record = Arg_GetArray(args, 0, false);
    if (record && record->length > 0) RValue_Assign(&result, &record->items[0]);
}
KW_BUILTIN(F_array_last) {
    (void)self, (void)other;
    KW_ARGS(1);
    const RValueArray* record = Arg_GetArray(args, 0, false);
    if (record && record->length > 0) RValue_Assign(&result, &record->items[record->length - 1]);
}

namespace {

void ArrayGet(RValue& result, CInstance* self, RValue* array, const RValue* args, bool byReference) {
    if (array->kind != VALUE_ARRAY) {
        RaiseRuntimeError("array_get :: argument 0 is not an array %d(%08x)", array->kind, array->kind);
        return;
    }
    if (!array->arr) {
        RaiseRuntimeError("array_get :: takes 2 arguments");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 1) & 0x7FFFFFFF;
    ClearIndexError();
    RValue_ReadIndexed(&result, array, self, index, byReference, false);
    if (g_ArrayIndexError.occurred) RaiseRuntimeError("array_get :: Index [%d] out of range [%d]", index, g_ArrayIndexError.length);
}

}  // namespace

KW_BUILTIN(F_array_get) {
    (void)other;
    KW_ARGS(2);
    ArrayGet(result, self, &args[0], args, false);
}
KW_BUILTIN(F_array_get_internal) {
    (void)other;
    KW_ARGS(2);
    const bool byReference = argc > 2 && Arg_GetBool(args, 2);
    ArrayGet(result, self, FollowReference(&args[0]), args, byReference);
}

KW_BUILTIN(F_array_get_2D_internal) {
    (void)other;
    KW_ARGS(3);
    RValue* array = FollowReference(&args[0]);
    const bool isArray = array->kind == VALUE_ARRAY;
    if (argc != 3 || !isArray || !array->arr) {
        RaiseRuntimeError(isArray ? "array_get_2D :: takes 3 arguments" : "array_get_2D :: argument 0 is not an array");
        return;
    }
    const int32_t row = Arg_GetInt32(args, 1);
    const int32_t column = Arg_GetInt32(args, 2);
    RValue rowValue;
    rowValue.flags = 0;
    RValue_InitUndefined(&rowValue);
    {
        OwnerTokenScope token(array->arr->ownerToken);
        ClearIndexError();
        RValue_ReadIndexed(&rowValue, array, self, row, false, false);
    }
    RValue* rowArray = rowValue.kind == VALUE_PTR && rowValue.ptr ? static_cast<RValue*>(rowValue.ptr) : &rowValue;
    if (!IsArrayWithRecord(rowArray)) {
        RValue_Release(&rowValue);
        RaiseRuntimeError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    ClearIndexError();
    RValue_ReadIndexed(&result, rowArray, self, column, false, false);
    RValue_Release(&rowValue);
    if (g_ArrayIndexError.occurred) RaiseIndex("array_get_2d :: variable Index [%d] out of range [%d]");
}

namespace {

enum class SetForm { Plain, Pre, Post };

void ArraySet(RValue& result, CInstance* self, int argc, RValue* args, SetForm form) {
    RValue* array = FollowReference(&args[0]);
    const int32_t index = Arg_GetInt32(args, 1);
    if (form == SetForm::Plain && (argc != 3 || !IsArrayWithRecord(array))) {
        RaiseRuntimeError(args[0].kind == VALUE_ARRAY ? "array_set :: takes 3 arguments"
                                                      : "array_set :: argument 0 is not an array");
        return;
    }
    if (form == SetForm::Pre && (argc != 3 || !IsArrayWithRecord(array))) {
        RaiseRuntimeError(array->kind == VALUE_ARRAY ? "array_set_pre :: takes 3 arguments"
                                                     : "array_set_pre :: argument 0 is not an array");
        return;
    }
    ClearIndexError();
    if (form == SetForm::Post) {
        RValue_ReadIndexed(&result, array, self, index, false, false);
        if (g_ArrayIndexError.occurred) {
            RaiseIndex("array_set_post :: variable Index [%d] out of range [%d]");
            return;
        }
        if (!IsArrayWithRecord(array)) return;  // an accessor's value was read; nothing to write
    }
    RValueArray_GrowForIndex(array, &args[2], self, index);
    if (g_ArrayIndexError.occurred) {
        RaiseIndex(form == SetForm::Pre ? "array_set_pre :: variable Index [%d] out of range [%d]"
                                        : "array_set :: variable Index [%d] out of range [%d]");
        return;
    }
    if (form == SetForm::Pre) RValue_Assign(&result, &args[2]);
}

void ArraySet2D(RValue& result, CInstance* self, int argc, RValue* args, SetForm form) {
    RValue* array = FollowReference(&args[0]);
    const bool isArray = array->kind == VALUE_ARRAY;
    static const char* const kNames[] = {"array_set_2d", "array_set_2d_pre", "array_set_2d_post"};
    static const char* const kRowNames[] = {"array_set_2D", "array_set_2D_pre", "array_set_2D_post"};
    const int f = static_cast<int>(form);
    switch (form) {
    case SetForm::Plain:
        if (argc != 4) return RaiseRuntimeError("array_set_2d :: takes 4 arguments");
        if (!isArray) return RaiseRuntimeError("array_set_2d :: argument 0 is not an array");
        if (!array->arr) return;
        break;
    case SetForm::Pre:
        if (!isArray) return RaiseRuntimeError("array_set_2d_pre :: argument 0 is not an array");
        if (argc != 4 || !array->arr) return RaiseRuntimeError("array_set_2d_pre :: takes 4 arguments");
        break;
    case SetForm::Post:
        if (argc != 4 || !isArray || !array->arr)
            return RaiseRuntimeError(isArray ? "array_set_2d_post :: takes 4 arguments"
                                             : "array_set_2d_post :: argument 0 is not an array");
        break;
    }
    const int32_t row = Arg_GetInt32(args, 1);
    const int32_t column = Arg_GetInt32(args, 2);
    RValue reference;
    reference.flags = 0;
    RValue_InitUndefined(&reference);
    {
        OwnerTokenScope token(array->arr->ownerToken);
        RValue_ReadIndexed(&reference, array, self, row, true, true);
    }
    RValue* rowArray = reference.kind == VALUE_PTR && reference.ptr ? static_cast<RValue*>(reference.ptr) : &reference;
    if (!IsArrayWithRecord(rowArray)) {
        RValue_Release(&reference);
        RaiseRuntimeError("%s :: first referenced entry is not an array", kRowNames[f]);
        return;
    }
    ClearIndexError();
    if (form == SetForm::Post) RValue_ReadIndexed(&result, rowArray, self, column, false, false);
    RValueArray_GrowForIndex(rowArray, &args[3], self, column);
    RValue_Release(&reference);
    if (g_ArrayIndexError.occurred) {
        RaiseRuntimeError("%s :: variable Index [%d] out of range [%d]", kNames[f], g_ArrayIndexError.index,
                          g_ArrayIndexError.length);
        return;
    }
    if (form == SetForm::Pre) RValue_Assign(&result, &args[3]);
}

}  // namespace

KW_BUILTIN(F_array_set) {
    (void)other;
    KW_ARGS(3);
    ArraySet(result, self, argc, args, SetForm::Plain);
}
KW_BUILTIN(F_array_set_pre) {
    (void)other;
    KW_ARGS(3);
    ArraySet(result, self, argc, args, SetForm::Pre);
}
KW_BUILTIN(F_array_set_post) {
    (void)other;
    KW_ARGS(3);
    ArraySet(result, self, argc, args, SetForm::Post);
}
KW_BUILTIN(F_array_set_2D) {
    (void)other;
    KW_ARGS(4);
    ArraySet2D(result, self, argc, args, SetForm::Plain);
}
KW_BUILTIN(F_array_set_2D_pre) {
    (void)other;
    KW_ARGS(4);
    ArraySet2D(result, self, argc, args, SetForm::Pre);
}
KW_BUILTIN(F_array_set_2D_post) {
    (void)other;
    KW_ARGS(4);
    ArraySet2D(result, self, argc, args, SetForm::Post);
}
KW_BUILTIN(F_array_set_owner_internal) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    CowOwnerToken = Arg_GetNumber(args, 0);
}

KW_BUILTIN(F_array_copy) {
    (void)self, (void)other, (void)result;
    if (argc != 5) {
        RaiseRuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    RValueArray* dest = Arg_GetArray(args, 0, true);
    const RValueArray* source = Arg_GetArray(args, 2, false);
    if (!dest || !source) return;
    int32_t d = Arg_GetInt32(args, 1);
    if (d < 0) d = std::max(d + dest->length, 0);
    ArrayRange range{};
    if (!RangeArgs("array_copy", argc, args, 3, source->length, &range, false)) return;
    // From the last selected element down: the destination grows once, and a copy to a higher
    // index within one array reads each source element before it is overwritten.
    for (int32_t k = range.count - 1; k >= 0; --k) {
        const int64_t to = int64_t{d} + k;
        if (to > INT32_MAX - 1) continue;
        // Re-read through the record: a growth of the destination may move a shared source.
        const RValue* from = &args[2].arr->items[range.start + k * range.step];
        RValueArray_GrowForIndex(&args[0], from, nullptr, static_cast<int32_t>(to));
    }
}

KW_BUILTIN(F_array_resize) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    RValueArray* record = Arg_GetArray(args, 0, true);
    const int32_t size = Arg_GetInt32(args, 1);
    if (record) ArrayResize(record, size);
}

KW_BUILTIN(F_array_push) {
    (void)other, (void)result;
    KW_ARGS(1);
    RValueArray* record = Arg_GetArray(args, 0, true);
    if (!record) return;
    record->flags |= ARRAY_FLAG_GROW_3_2;
    OwnerTokenScope token(record->ownerToken);
    const int32_t base = record->length;
    for (int k = argc - 2; k >= 0; --k) RValue_WriteIndexed(&args[0], &args[1 + k], self, base + k);
}

KW_BUILTIN(F_array_pop) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValueArray* record = Arg_GetArray(args, 0, true);
    if (!record || record->length == 0) return;
    RValue* last = &record->items[record->length - 1];
    RValue_Assign(&result, last);
    RValue_Release(last);
    RValue_InitUndefined(last);
    --record->length;
}

KW_BUILTIN(F_array_shift) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValueArray* record = Arg_GetArray(args, 0, true);
    if (!record || record->length == 0) return;
    RValue_Assign(&result, &record->items[0]);
    RValue_Release(&record->items[0]);
    // Raw moves: the moved values keep their references.
    std::memmove(static_cast<void*>(record->items), record->items + 1,
                 sizeof(RValue) * static_cast<size_t>(record->length - 1));
    RValue_InitUnset(&record->items[record->length - 1]);
    --record->length;
}

KW_BUILTIN(F_array_insert) {
    (void)other, (void)result;
    KW_ARGS(1);
    RValueArray* record = Arg_GetArray(args, 0, true);
    if (argc < 3) {
        RaiseRuntimeError("array_insert :: takes at least 3 arguments.");
        return;
    }
    if (!record) return;
    const int32_t n = record->length;
    const int32_t m = argc - 2;
    int64_t i = Arg_GetInt32(args, 1);
    if (i < -n) i = -n;
    if (i < 0) i += n;
    if (i + m > INT32_MAX) {
        RaiseRuntimeError("array_insert :: index is not within the array bounds.");
        return;
    }
    if (i < n) {
        if (!MakeRoom(record, int64_t{n} + m)) return;
        std::memmove(static_cast<void*>(record->items + i + m), record->items + i,
                     sizeof(RValue) * static_cast<size_t>(n - i));
        std::memset(static_cast<void*>(record->items + i), 0, sizeof(RValue) * static_cast<size_t>(m));
        record->length = n + m;
    }
    OwnerTokenScope token(record->ownerToken);
    for (int k = m - 1; k >= 0; --k) RValue_WriteIndexed(&args[0], &args[2 + k], self, static_cast<int32_t>(i + k));
}

KW_BUILTIN(F_array_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    RValueArray* record = Arg_GetArray(args, 0, true);
    if (argc < 3) {
        RaiseRuntimeError("array_delete :: takes 3 arguments.");
        return;
    }
    if (!record) return;
    const int32_t n = record->length;
    const double i = Arg_GetReal(args, 1);
    double d = Arg_GetReal(args, 2);
    if (!(i >= -n && i < n)) {
        ReportWarning("array_delete :: index is not within the array bounds.\n");
        return;
    }
    if (std::isnan(d)) d = 0;
    const double start = std::trunc(i >= 0 ? std::min(i, n - 1.0) : std::max(i + n, 0.0));
    double first, length;
    if (d >= 0) {
        first = start;
        length = std::min(d, n - start);
    } else {
        length = std::min(-d, start + 1);
        first = start + 1 - length;
    }
    const int32_t from = static_cast<int32_t>(first);
    const int32_t count = static_cast<int32_t>(std::trunc(length));
    if (count <= 0) return;
    for (int32_t k = from; k < from + count; ++k) {
        RValue_Release(&record->items[k]);
        RValue_InitUndefined(&record->items[k]);
    }
    const int32_t after = n - (from + count);
    if (after > 0) {
        std::memmove(static_cast<void*>(record->items + from), record->items + from + count,
                     sizeof(RValue) * static_cast<size_t>(after));
        std::memset(static_cast<void*>(record->items + n - count), 0, sizeof(RValue) * static_cast<size_t>(count));
    }
    record->length = n - count;
}

KW_BUILTIN(F_array_equals) {
    (void)self, (void)other;
    if (argc != 2) {
        RaiseRuntimeError("array_equals :: takes 2 arguments");
        return;
    }
    const RValueArray* a = Arg_GetArray(args, 0, false);
    const RValueArray* b = Arg_GetArray(args, 1, false);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    RValue_AssignBool(&result, RValueArray_Compare(a, b) == 0);
}

KW_BUILTIN(F_array_concat) {
    (void)self, (void)other;
    if (argc < 2) {
        RaiseRuntimeError("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    int64_t total = 0;
    for (int i = 0; i < argc; ++i) {
        const RValueArray* record = Arg_GetArray(args, i, false);
        if (RValue_Kind(&args[i]) != VALUE_ARRAY) return;
        total += record ? record->length : 0;
    }
    if (total > INT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                          static_cast<unsigned long long>(total) * sizeof(RValue));
        return;
    }
    if (!NewResultArray(&result)) return;
    int64_t to = total;
    for (int i = argc - 1; i >= 0; --i) {
        const RValueArray* record = args[i].arr;
        for (int32_t k = record ? record->length - 1 : -1; k >= 0; --k)
            RValueArray_GrowForIndex(&result, &record->items[k], nullptr, static_cast<int32_t>(--to));
    }
}

KW_BUILTIN(F_array_contains) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignBool(&result, false);
    const RValueArray* record = Arg_GetArray(args, 0, false);
    ArrayRange r{};
    if (!record || !RangeArgs("array_contains", argc, args, 2, record->length, &r)) return;
    for (int32_t k = 0; k < r.count; ++k) {
        if (Equal(&args[0].arr->items[r.start + k * r.step], &args[1])) {
            RValue_AssignBool(&result, true);
            return;
        }
    }
}

KW_BUILTIN(F_array_contains_ext) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignBool(&result, false);
    const RValueArray* record = Arg_GetArray(args, 0, false);
    const RValueArray* values = Arg_GetArray(args, 1, false);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    const int32_t nValues = values ? values->length : 0;
    if (nValues == 0) {
        RValue_AssignBool(&result, true);
        return;
    }
    const bool all = argc > 2 && Arg_GetBool(args, 2);
    ArrayRange r{};
    if (!record || !RangeArgs("array_contains_ext", argc, args, 3, record->length, &r)) return;
    auto selectedHolds = [&](const RValue* value) {
        for (int32_t k = 0; k < r.count; ++k)
            if (Equal(&args[0].arr->items[r.start + k * r.step], value)) return true;
        return false;
    };
    bool answer = all;
    for (int32_t j = 0; j < nValues; ++j) {
        const bool held = selectedHolds(&args[1].arr->items[j]);
        if (!all && held) {
            answer = true;
            break;
        }
        if (all && !held) {
            answer = false;
            break;
        }
    }
    RValue_AssignBool(&result, answer);
}

KW_BUILTIN(F_array_get_index) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    const RValueArray* record = Arg_GetArray(args, 0, false);
    ArrayRange r{};
    if (!record || !RangeArgs("array_get_index", argc, args, 2, record->length, &r)) return;
    for (int32_t k = 0; k < r.count; ++k) {
        const int32_t i = r.start + k * r.step;
        if (Equal(&args[0].arr->items[i], &args[1])) {
            RValue_AssignReal(&result, i);
            return;
        }
    }
}

}  // namespace arrayfn

RValue* Fast_array_get(RValue* result, RValue* array, int32_t index) {
    if (array->kind != VALUE_ARRAY || !array->arr) {
        RValue_AssignUndefined(result);
        return result;
    }
    index &= 0x7FFFFFFF;
    ClearIndexError();
    RValue_ReadIndexed(result, array, nullptr, index, false, false);
    if (g_ArrayIndexError.occurred)
        RaiseRuntimeError("array_get :: Index [%d] out of range [%d]", index, g_ArrayIndexError.length);
    return result;
}

void Fast_array_set(RValue* array, int32_t index, const RValue* value) {
    array = FollowReference(array);
    if (array->kind != VALUE_ARRAY) {
        RaiseRuntimeError("array_set :: argument 0 is not an array");
        return;
    }
    if (!array->arr) {
        RaiseRuntimeError("array_set :: takes 3 arguments");
        return;
    }
    ClearIndexError();
    RValueArray_GrowForIndex(array, value, nullptr, index);
    if (g_ArrayIndexError.occurred) RaiseIndex("array_set :: variable Index [%d] out of range [%d]");
}
