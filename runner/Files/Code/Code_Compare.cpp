#include "Files/Code/Code_Compare.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"

double MathEpsilon = 0.00001;

namespace {

int32_t Sign32(int32_t d) { return d == 0 ? 0 : (d < 0 ? -1 : 1); }
int32_t Sign64(int64_t d) { return d == 0 ? 0 : (d < 0 ? -1 : 1); }

// Differences wrap in their width; the sign of the wrapped difference decides.
int32_t WrappedSign32(int32_t a, int32_t b) {
    return Sign32(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}
int32_t WrappedSign64(int64_t a, int64_t b) {
    return Sign64(static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)));
}

// A NaN difference compares as 1.
int32_t EpsilonTest(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0.0 ? -1 : 1;
}

// Two infinities of the same sign are equal although their difference is NaN.
double RealDifference(double a, double b) {
    double d = a - b;
    if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0.0;
    return d;
}

// The real / int pair is compared in single precision, as the game's motion code expects.
int32_t FloatCompare(float a, float b, double epsilon) {
    float d = a - b;
    return EpsilonTest(static_cast<double>(d), epsilon);
}

const char* StringTextOrNull(const RValue* v) { return v->str ? v->str->text : nullptr; }

int32_t CompareStrings(const RValue* a, const RValue* b) {
    const char* ta = StringTextOrNull(a);
    const char* tb = StringTextOrNull(b);
    if (!ta && !tb) return 0;
    if (!ta || !tb) {
        const char* present = ta ? ta : tb;
        return present[0] == '\0' ? 0 : 1;
    }
    int c = std::strcmp(ta, tb); // compares as unsigned bytes
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

bool IsIntLike(uint32_t kind) { return kind == VALUE_INT32 || kind == VALUE_REF; }
bool IsRealLike(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_BOOL; }
// Kinds that an unset value may not meet.
bool UnsetPartner(uint32_t kind) {
    switch (kind) {
    case VALUE_REAL: case VALUE_ARRAY: case VALUE_OBJECT: case VALUE_INT32: case VALUE_INT64:
    case VALUE_BOOL: case VALUE_REF: case VALUE_UNSET:
        return true;
    default:
        return false;
    }
}
// Kinds that an array or undefined is compared with by kind alone.
bool ScalarOrObject(uint32_t kind) {
    switch (kind) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_OBJECT: case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// String s against number n; `stringFirst` says which side s was on.
int32_t CompareStringWithNumber(const RValue* s, const RValue* n, bool stringFirst, double epsilon, bool report) {
    const char* text = StringTextOrNull(s);
    if (!text) text = "";
    uint32_t kind = RValue_Kind(n);
    bool failed = false;
    int32_t r;
    if (kind == VALUE_REAL) {
        double sv = String_ToRealForCompare(text, report, &failed);
        if (failed) return 1;
        double d = stringFirst ? RealDifference(sv, n->real) : RealDifference(n->real, sv);
        return EpsilonTest(d, epsilon);
    }
    if (kind == VALUE_INT64) {
        int64_t sv = String_ToInt64ForCompare(text, report, &failed);
        if (failed) return 1;
        return stringFirst ? WrappedSign64(sv, n->v64) : WrappedSign64(n->v64, sv);
    }
    if (kind == VALUE_BOOL) {
        bool sv = String_ToBoolForCompare(text, report, &failed);
        if (failed) return 1;
        int32_t bv = Real_ToInt32(n->real);
        r = stringFirst ? WrappedSign32(sv ? 1 : 0, bv) : WrappedSign32(bv, sv ? 1 : 0);
        return r;
    }
    // int32 or reference: the low half of the parsed value.
    int64_t sv = String_ToInt64ForCompare(text, report, &failed);
    if (failed) return 1;
    int32_t low = static_cast<int32_t>(sv);
    return stringFirst ? WrappedSign32(low, n->v32) : WrappedSign32(n->v32, low);
}

bool StringNumberPartner(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_REF || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

int32_t CompareNumbers(const RValue* a, const RValue* b, uint32_t ka, uint32_t kb, double epsilon, bool* handled) {
    *handled = true;
    if (IsRealLike(ka) && IsRealLike(kb)) {
        double d = RealDifference(a->real, b->real);
        if (std::isnan(d)) return COMPARE_UNORDERED;
        return EpsilonTest(d, epsilon);
    }
    if (ka == VALUE_REAL && IsIntLike(kb)) return FloatCompare(static_cast<float>(a->real), static_cast<float>(b->v32), epsilon);
    if (IsIntLike(ka) && kb == VALUE_REAL) return FloatCompare(static_cast<float>(a->v32), static_cast<float>(b->real), epsilon);
    if (ka == VALUE_REAL && kb == VALUE_INT64) return EpsilonTest(a->real - static_cast<double>(b->v64), epsilon);
    if (ka == VALUE_INT64 && kb == VALUE_REAL) return EpsilonTest(static_cast<double>(a->v64) - b->real, epsilon);
    if (ka == VALUE_BOOL && IsIntLike(kb)) return WrappedSign32(Real_ToInt32(a->real), b->v32);
    if (IsIntLike(ka) && kb == VALUE_BOOL) return WrappedSign32(a->v32, Real_ToInt32(b->real));
    if (ka == VALUE_BOOL && kb == VALUE_INT64) return WrappedSign64(Real_ToInt64(a->real), b->v64);
    if (ka == VALUE_INT64 && kb == VALUE_BOOL) return WrappedSign64(a->v64, Real_ToInt64(b->real));
    if (ka == VALUE_REF && kb == VALUE_REF) return WrappedSign64(a->v64, b->v64);
    if (IsIntLike(ka) && IsIntLike(kb)) return WrappedSign32(a->v32, b->v32);
    if (ka == VALUE_INT32 && kb == VALUE_INT64) return WrappedSign64(a->v32, b->v64);
    if (ka == VALUE_INT64 && kb == VALUE_INT32) return WrappedSign64(a->v64, b->v32);
    if (ka == VALUE_INT64 && kb == VALUE_INT64) return WrappedSign64(a->v64, b->v64);
    *handled = false;
    return 0;
}

} // namespace

int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report) {
    uint32_t ka = RValue_Kind(a);
    uint32_t kb = RValue_Kind(b);

    bool handled = false;
    int32_t numeric = CompareNumbers(a, b, ka, kb, epsilon, &handled);
    if (handled) return numeric;

    if (ka == VALUE_STRING && kb == VALUE_STRING) return CompareStrings(a, b);
    if (ka == VALUE_STRING && StringNumberPartner(kb)) return CompareStringWithNumber(a, b, true, epsilon, report);
    if (kb == VALUE_STRING && StringNumberPartner(ka)) return CompareStringWithNumber(b, a, false, epsilon, report);

    if ((ka == VALUE_UNSET && UnsetPartner(kb)) || (kb == VALUE_UNSET && UnsetPartner(ka))) {
        RaiseRuntimeError("Cannot compare unset variables");
        return 0;
    }

    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return (a->arr && a->arr == b->arr) ? 0 : 1;
    if (ka == VALUE_ARRAY && kb == VALUE_UNDEFINED) return a->arr ? 1 : 0;
    if (ka == VALUE_UNDEFINED && kb == VALUE_ARRAY) return b->arr ? 1 : 0;
    if ((ka == VALUE_ARRAY && ScalarOrObject(kb)) || (kb == VALUE_ARRAY && ScalarOrObject(ka))) {
        if (report) RaiseRuntimeError("Illegal array use");
        return 1;
    }

    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    if ((ka == VALUE_UNDEFINED && ScalarOrObject(kb)) || (kb == VALUE_UNDEFINED && ScalarOrObject(ka)))
        return COMPARE_UNORDERED;

    if ((ka == VALUE_PTR && kb == VALUE_PTR) || (ka == VALUE_OBJECT && kb == VALUE_OBJECT)) {
        uintptr_t pa = reinterpret_cast<uintptr_t>(a->ptr);
        uintptr_t pb = reinterpret_cast<uintptr_t>(b->ptr);
        if (pa == pb) return 0;
        return pa < pb ? 1 : -1; // the reverse of address order
    }

    return ka == VALUE_REAL ? -1 : 1;
}
