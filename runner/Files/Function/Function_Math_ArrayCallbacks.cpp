// Array built-ins that call script functions back, sort, shuffle, reverse and treat arrays as
// sets. Callbacks may resize the array: every step reads its element through the record as it
// is at that moment (the storage never shrinks, so a slot of the original count always exists).
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math_Builtins.h"

namespace {

// Calls the function with (element copy, index) for element i of the array in args[0].
void CallWithElement(CInstance* self, CInstance* other, const RValue* function, RValue* array, int32_t i,
                     RValue* out) {
    RValue callArgs[2];
    callArgs[0].flags = callArgs[1].flags = 0;
    RValue_CopyInit(&callArgs[0], &array->arr->items[i]);
    RValue_InitReal(&callArgs[1], i);
    struct Release {
        RValue* v;
        ~Release() { RValue_Release(v); }
    } release{&callArgs[0]};
    Method_Call(self, other, out, function, 2, callArgs);
}

// Reads the array (for reading or writing) and the function; false ends the built-in.
bool ArrayAndFunction(RValue* args, int32_t argc, bool forWrite, CInstance* self, CInstance* other,
                      RValue** function) {
    if (argc < 2) {
        RaiseRuntimeError("%s :: argument 1 is neither a method or a function", Builtin_GetName(CurrentBuiltin));
        return false;
    }
    Arg_GetArray(args, 0, forWrite);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) return false;
    *function = Arg_GetCallable(args, 1, self, other);
    return *function != nullptr;
}

int32_t LengthOf(const RValue* array) { return array->arr ? array->arr->length : 0; }

// The selected elements' block: count elements from the lowest selected index.
int32_t BlockStart(const ArrayRange& r) { return r.step > 0 ? r.start : r.start - r.count + 1; }

void SwapItems(RValue* items, int32_t a, int32_t b) {
    RValue t = items[a];
    items[a] = items[b];
    items[b] = t;
}

void Shuffle(RValue* items, int32_t count) {
    for (int64_t k = 0; k < int64_t{count} * 8; ++k) {
        const int32_t i = static_cast<int32_t>(Random_IntBelow(count));
        const int32_t j = static_cast<int32_t>(Random_IntBelow(count));
        SwapItems(items, i, j);
    }
}

// The selection of a built-in that answers a new array: the array is read, the result becomes
// the new (empty) array, then the range rule runs. False: the result is final.
bool SelectIntoNewArray(const char* name, RValue& result, int argc, RValue* args, ArrayRange* r) {
    const RValueArray* record = Arg_GetArray(args, 0, false);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || !NewResultArray(&result)) return false;
    return record && RangeArgs(name, argc, args, 1, record->length, r);
}

// One entry per array_sort with a script order; a comparison may itself sort.
struct SortContextEntry {
    const RValue* function;
    CInstance* self;
    CInstance* other;
};
std::vector<SortContextEntry> SortContext;

class SortContextPush {
public:
    explicit SortContextPush(const SortContextEntry& entry) { SortContext.push_back(entry); }
    ~SortContextPush() { SortContext.pop_back(); }
    SortContextPush(const SortContextPush&) = delete;
    SortContextPush& operator=(const SortContextPush&) = delete;
};

int32_t CompareByScript(const RValue* a, const RValue* b) {
    const SortContextEntry& top = SortContext.back();
    ScopedValue x, y, out;
    RValue_Copy(&x.v, a);
    RValue_Copy(&y.v, b);
    RValue* callArgs[] = {&x.v, &y.v};
    Script_CallValue(top.self, top.other, &out.v, 2, top.function, callArgs);
    return RValue_ToInt32(&out.v);
}

// A merge sort: any order a script gives (inconsistent, or one that throws) keeps every access
// inside the buffers.
template <typename Less>
void MergeSort(std::vector<RValue>& items, Less less) {
    std::vector<RValue> scratch(items.size());
    const size_t n = items.size();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) scratch[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) scratch[k++] = items[i++];
            while (j < hi) scratch[k++] = items[j++];
        }
        items.swap(scratch);
    }
}

// Copies of the elements (each holds its own reference), released with the frame.
struct ElementCopies {
    std::vector<RValue> items;
    ~ElementCopies() {
        for (RValue& v : items) RValue_Release(&v);
    }
};

}  // namespace

namespace arrayfn {

// The visiting built-ins share one walk; `act` answers false to stop.
namespace {

template <typename Act>
bool Visit(const char* name, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args,
           bool forWrite, Act act, ArrayRange* range = nullptr) {
    RValue* function = nullptr;
    if (!ArrayAndFunction(args, argc, forWrite, self, other, &function)) return false;
    ArrayRange r{};
    if (!RangeArgs(name, argc, args, 2, LengthOf(&args[0]), &r)) return false;
    if (range) *range = r;
    (void)result;
    for (int32_t k = 0; k < r.count; ++k) {
        const int32_t i = r.start + k * r.step;
        ScopedValue out;
        CallWithElement(self, other, function, &args[0], i, &out.v);
        if (!act(k, i, &out.v)) break;
    }
    return true;
}

}  // namespace

KW_BUILTIN(F_array_all) {
    RValue_AssignBool(&result, true);
    Visit("array_all", result, self, other, argc, args, false, [&](int32_t, int32_t, RValue* out) {
        if (RValue_ToBool(out)) return true;
        RValue_AssignBool(&result, false);
        return false;
    });
}
KW_BUILTIN(F_array_any) {
    RValue_AssignBool(&result, false);
    Visit("array_any", result, self, other, argc, args, false, [&](int32_t, int32_t, RValue* out) {
        if (!RValue_ToBool(out)) return true;
        RValue_AssignBool(&result, true);
        return false;
    });
}
KW_BUILTIN(F_array_foreach) {
    Visit("array_for_each", result, self, other, argc, args, false, [](int32_t, int32_t, RValue*) { return true; });
}
KW_BUILTIN(F_array_find_index) {
    RValue_AssignReal(&result, -1);
    Visit("array_find_index", result, self, other, argc, args, false, [&](int32_t, int32_t i, RValue* out) {
        if (!RValue_ToBool(out)) return true;
        RValue_AssignReal(&result, i);
        return false;
    });
}

KW_BUILTIN(F_array_filter) {
    ScopedValue made;
    if (!NewResultArray(&made.v)) return;
    RValue_Assign(&result, &made.v);
    int32_t kept = 0;
    ArrayRange r{};
    bool sized = false;
    Visit("array_filter", result, self, other, argc, args, false, [&](int32_t k, int32_t i, RValue* out) {
        if (!sized) {
            sized = true;
            ArrayResize(result.arr, r.count);
        }
        (void)k;
        if (RValue_ToBool(out)) RValueArray_GrowForIndex(&result, &args[0].arr->items[i], nullptr, kept++);
        return true;
    }, &r);
    if (result.kind == VALUE_ARRAY && result.arr) ArrayResize(result.arr, kept);
}
KW_BUILTIN(F_array_filter_ext) {
    RValue_AssignReal(&result, 0);
    int32_t kept = 0;
    ArrayRange r{};
    Visit("array_filter_ext", result, self, other, argc, args, true, [&](int32_t k, int32_t i, RValue* out) {
        (void)k;
        if (RValue_ToBool(out)) {
            ScopedValue element;
            RValue_Copy(&element.v, &args[0].arr->items[i]);
            RValueArray_GrowForIndex(&args[0], &element.v, nullptr, r.start + kept * r.step);
            ++kept;
        }
        return true;
    }, &r);
    RValue_AssignReal(&result, kept);
}

KW_BUILTIN(F_array_map) {
    if (argc < 2) {
        RaiseRuntimeError("array_map : requires at least 2 arguments");
        return;
    }
    ScopedValue made;
    if (!NewResultArray(&made.v)) return;
    RValue_Assign(&result, &made.v);
    ArrayRange r{};
    Visit("array_map", result, self, other, argc, args, false, [&](int32_t k, int32_t, RValue* out) {
        if (k == 0) ArrayResize(result.arr, r.count);
        RValueArray_GrowForIndex(&result, out, nullptr, k);
        return true;
    }, &r);
}
KW_BUILTIN(F_array_map_ext) {
    RValue_AssignReal(&result, 0);
    int32_t visited = 0;
    Visit("array_map_ext", result, self, other, argc, args, true, [&](int32_t, int32_t i, RValue* out) {
        RValueArray_GrowForIndex(&args[0], out, nullptr, i);
        ++visited;
        return true;
    });
    RValue_AssignReal(&result, visited);
}
KW_BUILTIN(F_array_copy_while) {
    ScopedValue made;
    if (!NewResultArray(&made.v)) return;
    RValue_Assign(&result, &made.v);
    int32_t kept = 0;
    Visit("array_copy_while", result, self, other, argc, args, false, [&](int32_t, int32_t i, RValue* out) {
        if (!RValue_ToBool(out)) return false;
        RValueArray_GrowForIndex(&result, &args[0].arr->items[i], nullptr, kept++);
        return true;
    });
    if (result.kind == VALUE_ARRAY && result.arr) ArrayResize(result.arr, kept);
}

KW_BUILTIN(F_array_reduce) {
    RValue* function = nullptr;
    if (!ArrayAndFunction(args, argc, false, self, other, &function)) return;
    const int32_t n = LengthOf(&args[0]);
    const double offset = argc > 3 ? Arg_GetReal(args, 3) : 0.0;
    if (offset != 0 && !(offset >= -n && offset < n)) {
        g_DebugConsole.Output("array_reduce :: index is not within the array bounds.\n");
        return;
    }
    // The range rule over arguments 3 and 4; its own warning cannot fire (checked above).
    ArrayRange r{};
    const bool any = RangeArgs("array_reduce", argc, args, 3, n, &r, false);
    ScopedValue accumulator;
    int32_t k = 0;
    if (argc >= 3) {
        RValue_Copy(&accumulator.v, &args[2]);
    } else {
        if (!any) {
            RaiseRuntimeError("array_reduce :: called with both empty array and no initial value");
            return;
        }
        RValue_Copy(&accumulator.v, &args[0].arr->items[r.start]);
        k = 1;
    }
    for (; any && k < r.count; ++k) {
        const int32_t i = r.start + k * r.step;
        RValue callArgs[3];
        for (RValue& v : callArgs) v.flags = 0;
        RValue_CopyInit(&callArgs[0], &accumulator.v);
        RValue_CopyInit(&callArgs[1], &args[0].arr->items[i]);
        RValue_InitReal(&callArgs[2], i);
        ScopedValue out;
        try {
            Method_Call(self, other, &out.v, function, 3, callArgs);
        } catch (...) {
            RValue_Release(&callArgs[0]);
            RValue_Release(&callArgs[1]);
            throw;
        }
        RValue_Release(&callArgs[0]);
        RValue_Release(&callArgs[1]);
        RValue_Assign(&accumulator.v, &out.v);
    }
    RValue_Assign(&result, &accumulator.v);
}

KW_BUILTIN(F_array_create_ext) {
    KW_ARGS(2);
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!function) return;
    const int32_t size = Arg_GetInt32(args, 0);
    ScopedValue made;
    if (!NewResultArray(&made.v)) return;
    RValue_Assign(&result, &made.v);
    if (size <= 0) return;
    RValue unset;
    RValue_InitUnset(&unset);
    unset.flags = 0;
    RValueArray_GrowForIndex(&result, &unset, nullptr, size - 1);
    for (int32_t i = 0; i < size; ++i) {
        RValue index;
        index.flags = 0;
        RValue_InitReal(&index, i);
        ScopedValue out;
        Method_Call(self, other, &out.v, function, 1, &index);
        RValueArray_GrowForIndex(&result, &out.v, nullptr, i);
    }
}

KW_BUILTIN(F_array_sort) {
    KW_ARGS(2);
    RValueArray* record = Arg_GetArray(args, 0, true);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || !record) return;
    (void)result;
    // The sort works on value copies of the elements as they were when it began and writes them
    // back over the slots the array still has: a comparison that resizes the array, or throws,
    // never leaves the sort holding freed items.
    ElementCopies copies;
    copies.items.resize(static_cast<size_t>(record->length));
    for (int32_t i = 0; i < record->length; ++i) {
        copies.items[static_cast<size_t>(i)].flags = 0;
        RValue_CopyInit(&copies.items[static_cast<size_t>(i)], &record->items[i]);
    }
    if (args[1].kind == VALUE_BOOL) {
        const bool ascending = args[1].real != 0;
        MergeSort(copies.items, [ascending](const RValue& a, const RValue& b) {
            const int32_t c = RValue_CompareOrd(&a, &b);
            return ascending ? c < 0 : c > 0;
        });
    } else {
        RValue* function = Arg_GetCallable(args, 1, self, other);
        if (!function) return;
        SortContextPush push({function, self, other});
        MergeSort(copies.items, [](const RValue& a, const RValue& b) { return CompareByScript(&a, &b) < 0; });
    }
    RValueArray* now = args[0].arr;
    const int32_t n = std::min(now->length, static_cast<int32_t>(copies.items.size()));
    for (int32_t i = 0; i < n; ++i) RValueArray_GrowForIndex(&args[0], &copies.items[static_cast<size_t>(i)], nullptr, i);
}

KW_BUILTIN(F_array_shuffle) {
    (void)self, (void)other;
    KW_ARGS(1);
    const RValueArray* record = Arg_GetArray(args, 0, false);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) return;
    const int32_t n = record ? record->length : 0;
    ArrayRange r{};
    if (!RangeArgs("array_shuffle", argc, args, 1, n, &r)) {
        if (n == 0 && r.count == 0) NewResultArray(&result);
        return;
    }
    RValueArray* copy = RValueArray_CopyRange(record, CowOwnerToken, BlockStart(r), r.count);
    if (!copy) return;
    RValue_Release(&result);
    result.kind = VALUE_ARRAY;
    result.arr = copy;
    Shuffle(copy->items, copy->length);
}
KW_BUILTIN(F_array_shuffle_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    RValueArray* record = Arg_GetArray(args, 0, true);
    ArrayRange r{};
    if (!record || !RangeArgs("array_shuffle_ext", argc, args, 1, record->length, &r)) return;
    Shuffle(record->items + BlockStart(r), r.count);
}

KW_BUILTIN(F_array_reverse) {
    (void)self, (void)other;
    KW_ARGS(1);
    ArrayRange r{};
    if (!SelectIntoNewArray("array_reverse", result, argc, args, &r)) return;
    for (int32_t k = 0; k < r.count; ++k)
        RValueArray_GrowForIndex(&result, &args[0].arr->items[r.start + k * r.step], nullptr, r.count - 1 - k);
}
KW_BUILTIN(F_array_reverse_ext) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    RValueArray* record = Arg_GetArray(args, 0, true);
    ArrayRange r{};
    if (!record || !RangeArgs("array_reverse_ext", argc, args, 1, record->length, &r)) return;
    for (int32_t k = 0; k < r.count / 2; ++k)
        SwapItems(record->items, r.start + k * r.step, r.start + (r.count - 1 - k) * r.step);
    RValue_AssignReal(&result, r.count);
}

KW_BUILTIN(F_array_unique) {
    (void)self, (void)other;
    KW_ARGS(1);
    ArrayRange r{};
    if (!SelectIntoNewArray("array_unique", result, argc, args, &r)) return;
    std::unordered_set<int64_t> seen;
    int32_t kept = 0;
    for (int32_t k = 0; k < r.count; ++k) {
        const RValue* element = &args[0].arr->items[r.start + k * r.step];
        if (seen.insert(RValue_ToHash(element)).second) RValueArray_GrowForIndex(&result, element, nullptr, kept++);
    }
}
KW_BUILTIN(F_array_unique_ext) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    RValueArray* record = Arg_GetArray(args, 0, true);
    ArrayRange r{};
    if (!record || !RangeArgs("array_unique_ext", argc, args, 1, record->length, &r)) return;
    std::unordered_set<int64_t> seen;
    ElementCopies kept;
    for (int32_t k = 0; k < r.count; ++k) {
        const RValue* element = &record->items[r.start + k * r.step];
        if (!seen.insert(RValue_ToHash(element)).second) continue;
        kept.items.emplace_back();
        kept.items.back().flags = 0;
        RValue_CopyInit(&kept.items.back(), element);
    }
    for (size_t k = 0; k < kept.items.size(); ++k)
        RValueArray_GrowForIndex(&args[0], &kept.items[k], nullptr, r.start + static_cast<int32_t>(k) * r.step);
    RValue_AssignReal(&result, static_cast<double>(kept.items.size()));
}

KW_BUILTIN(F_array_union) {
    (void)self, (void)other;
    if (argc < 2) {
        RaiseRuntimeError("array_union :: needs at least 2 arguments to operate on");
        return;
    }
    std::unordered_set<int64_t> seen;
    std::vector<const RValue*> taken;
    for (int i = 0; i < argc; ++i) {
        const RValueArray* record = Arg_GetArray(args, i, false);
        if (RValue_Kind(&args[i]) != VALUE_ARRAY) return;
        for (int32_t k = 0; record && k < record->length; ++k)
            if (seen.insert(RValue_ToHash(&record->items[k])).second) taken.push_back(&record->items[k]);
    }
    if (!NewResultArray(&result)) return;
    for (size_t k = taken.size(); k-- > 0;) RValueArray_GrowForIndex(&result, taken[k], nullptr, static_cast<int32_t>(k));
}

KW_BUILTIN(F_array_intersection) {
    (void)self, (void)other;
    if (argc < 2) {
        RaiseRuntimeError("array_intersection :: needs at least 2 arguments to operate on");
        return;
    }
    std::unordered_map<int64_t, int32_t> counts;
    int64_t bound = INT32_MAX;
    for (int i = 1; i < argc; ++i) {
        const RValueArray* record = Arg_GetArray(args, i, false);
        if (RValue_Kind(&args[i]) != VALUE_ARRAY) return;
        const int32_t n = record ? record->length : 0;
        bound = std::min<int64_t>(bound, n);
        for (int32_t k = 0; k < n; ++k) {
            auto it = counts.find(RValue_ToHash(&record->items[k]));
            if (i == 1) counts.emplace(RValue_ToHash(&record->items[k]), 1);
            else if (it != counts.end() && it->second == i - 1) it->second = i;
        }
    }
    const RValueArray* first = Arg_GetArray(args, 0, false);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) return;
    if (!NewResultArray(&result)) return;
    int32_t taken = 0;
    for (int32_t k = 0; first && k < first->length && taken < bound; ++k) {
        auto it = counts.find(RValue_ToHash(&first->items[k]));
        if (it == counts.end() || it->second != argc - 1) continue;
        it->second = -1;
        RValueArray_GrowForIndex(&result, &args[0].arr->items[k], nullptr, taken++);
    }
}

}  // namespace arrayfn
