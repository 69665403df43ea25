#include <algorithm>
#include <cmath>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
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
