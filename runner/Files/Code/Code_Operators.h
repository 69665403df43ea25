#pragma once
// The value operators of compiled game code: compound assignment (the left value changes in
// place, the right one is only read), the specialised forms with a constant on one side, and
// the comparisons, which all go through RValue_Compare.
//
// Kinds: int32 with int64 works in 64 bits; a real or bool on the right (or a string turned
// into a number) works in doubles; integer results wrap. An operand of a kind an operator
// does not take raises "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)" and leaves
// the left value unchanged.
#include <cstdint>

#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_RValue.h"

// Compound operators.
void RValue_AddAssign(RValue* left, const RValue* right);
void RValue_SubAssign(RValue* left, const RValue* right);
void RValue_MulAssign(RValue* left, const RValue* right);
void RValue_DivAssign(RValue* left, const RValue* right);
void RValue_ModAssign(RValue* left, const RValue* right);
void RValue_Increment(RValue* v);
void RValue_Decrement(RValue* v);
void RValue_AddAssignReal(RValue* left, double d);
void RValue_AddAssignInt(RValue* left, int32_t n);
void RValue_OrAssignInt64(RValue* left, int64_t n);

// Raises the invalid-type message with both values' text forms.
void RValue_ReportInvalidTypes(const char* op, const RValue* lhs, const RValue* rhs);

// New values into raw storage `out` (its old content is not released). When the operator
// raises, out already holds a valid value (the copy of the left side), which the owner releases.
RValue* RValue_InitAdd(RValue* out, const RValue* left, const RValue* right);
RValue* RValue_InitSub(RValue* out, const RValue* left, const RValue* right);
RValue* RValue_InitMul(RValue* out, const RValue* left, const RValue* right);
RValue* RValue_InitDiv(RValue* out, const RValue* left, const RValue* right);
RValue* RValue_InitAddInt(RValue* out, const RValue* left, int32_t n);
RValue* RValue_InitSubInt(RValue* out, const RValue* left, int32_t n);
RValue* RValue_InitMulInt(RValue* out, const RValue* left, int32_t n);
RValue* RValue_InitModInt(RValue* out, const RValue* left, int32_t n);
RValue* RValue_InitAddReal(RValue* out, const RValue* left, double d);
RValue* RValue_InitSubReal(RValue* out, const RValue* left, double d);
RValue* RValue_InitMulReal(RValue* out, const RValue* left, double d);
RValue* RValue_InitDivReal(RValue* out, const RValue* left, double d);
RValue* RValue_InitAddFloat(RValue* out, const RValue* left, float f);
RValue* RValue_InitIntAdd(RValue* out, int32_t n, const RValue* right);
RValue* RValue_InitIntSub(RValue* out, int32_t n, const RValue* right);
RValue* RValue_InitIntMul(RValue* out, int32_t n, const RValue* right);
RValue* RValue_InitRealAdd(RValue* out, double d, const RValue* right);
RValue* RValue_InitRealMul(RValue* out, double d, const RValue* right);
RValue* RValue_InitRealDiv(RValue* out, double d, const RValue* right);
RValue* RValue_InitFloatAdd(RValue* out, float f, const RValue* right);
// Integer division by a non-zero constant (div).
RValue* RValue_IntDivInt(RValue* out, const RValue* left, int64_t n);

// Comparisons. == and != never report conversion errors; the relational forms do.
inline int32_t RValue_CompareEq(const RValue* a, const RValue* b) { return RValue_Compare(a, b, MathEpsilon, false); }
inline int32_t RValue_CompareOrd(const RValue* a, const RValue* b) { return RValue_Compare(a, b, MathEpsilon, true); }

inline bool RValue_Equals(const RValue* a, const RValue* b) { return RValue_CompareEq(a, b) == 0; }
inline bool RValue_NotEquals(const RValue* a, const RValue* b) { return RValue_CompareEq(a, b) != 0; }
inline bool RValue_Less(const RValue* a, const RValue* b) {
    int32_t c = RValue_CompareOrd(a, b);
    return c != COMPARE_UNORDERED && c < 0;
}
inline bool RValue_LessEqual(const RValue* a, const RValue* b) {
    int32_t c = RValue_CompareOrd(a, b);
    return c != COMPARE_UNORDERED && c <= 0;
}
inline bool RValue_Greater(const RValue* a, const RValue* b) { return RValue_CompareOrd(a, b) > 0; }
inline bool RValue_GreaterEqual(const RValue* a, const RValue* b) { return RValue_CompareOrd(a, b) >= 0; }

// Constant forms: "Int" passes the int as a real, "Int32" and "Int64" as those kinds, "Real"
// as a real; the reversed forms put the constant on the left.
namespace rvalue_detail {
inline RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}
inline RValue Int32(int32_t i) {
    RValue v;
    v.flags = 0;
    RValue_InitInt32(&v, i);
    return v;
}
inline RValue Int64(int64_t i) {
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, i);
    return v;
}
} // namespace rvalue_detail

#define KW_COMPARE_CONSTANT_FORMS(Name, Op)                                                                       \
    inline bool RValue_##Name##Int(const RValue* a, int n) {                                                      \
        RValue b = rvalue_detail::Real(n);                                                                        \
        return RValue_##Op(a, &b);                                                                                \
    }                                                                                                             \
    inline bool RValue_##Name##Int32(const RValue* a, int32_t n) {                                                \
        RValue b = rvalue_detail::Int32(n);                                                                       \
        return RValue_##Op(a, &b);                                                                                \
    }                                                                                                             \
    inline bool RValue_##Name##Int64(const RValue* a, int64_t n) {                                                \
        RValue b = rvalue_detail::Int64(n);                                                                       \
        return RValue_##Op(a, &b);                                                                                \
    }                                                                                                             \
    inline bool RValue_##Name##Real(const RValue* a, double d) {                                                  \
        RValue b = rvalue_detail::Real(d);                                                                        \
        return RValue_##Op(a, &b);                                                                                \
    }
KW_COMPARE_CONSTANT_FORMS(Equals, Equals)
KW_COMPARE_CONSTANT_FORMS(NotEquals, NotEquals)
KW_COMPARE_CONSTANT_FORMS(Less, Less)
KW_COMPARE_CONSTANT_FORMS(LessEqual, LessEqual)
KW_COMPARE_CONSTANT_FORMS(Greater, Greater)
KW_COMPARE_CONSTANT_FORMS(GreaterEqual, GreaterEqual)
#undef KW_COMPARE_CONSTANT_FORMS

inline bool RValue_IntGreater(int n, const RValue* b) {
    RValue a = rvalue_detail::Real(n);
    return RValue_Greater(&a, b);
}
inline bool RValue_RealGreater(double d, const RValue* b) {
    RValue a = rvalue_detail::Real(d);
    return RValue_Greater(&a, b);
}
