#include "Files/Code/Code_Operators.h"

#include <cmath>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Platform/MemoryManager.h"

namespace {

// Integer arithmetic wraps in its width (two's complement), as the hardware does.
int32_t Wrap32Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Wrap32Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Wrap32Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int64_t Wrap64Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Wrap64Sub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t Wrap64Mul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

// The most negative value divided by -1 cannot be represented; it wraps to itself (and the
// remainder is 0) instead of faulting.
int32_t Div32(int32_t a, int32_t b) { return (b == -1) ? Wrap32Sub(0, a) : a / b; }
int32_t Rem32(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }
int64_t Div64(int64_t a, int64_t b) { return (b == -1) ? Wrap64Sub(0, a) : a / b; }
int64_t Rem64(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }

double AsReal(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }


void SetReal(RValue* v, double d) { RValue_AssignReal(v, d); }
void SetInt32(RValue* v, int32_t i) {
    RValue_Release(v);
    RValue_InitInt32(v, i);
}
void SetInt64(RValue* v, int64_t i) { RValue_AssignInt64(v, i); }

// A bool on the left takes part as a real.
void BoolToReal(RValue* v) {
    if (RValue_Kind(v) == VALUE_BOOL) v->kind = VALUE_REAL;
}

enum class Arith { Add, Sub };

void AddOrSub(RValue* left, const RValue* right, Arith op, const char* text) {
    uint32_t lk = RValue_Kind(left);
    uint32_t rk = RValue_Kind(right);
    bool add = op == Arith::Add;
    switch (lk) {
    case VALUE_STRING:
        if (add) {
            if (rk == VALUE_STRING) RValue_ConcatString(left, right);
            else RaiseRuntimeError("unable to add a number to string");
        } else {
            double l = RValue_ToReal(left);
            double r = AsReal(right);
            SetReal(left, l - r);
        }
        return;
    case VALUE_INT32:
        if (rk == VALUE_REAL) {
            SetReal(left, add ? left->v32 + right->real : left->v32 - right->real);
        } else if (rk == VALUE_INT64) {
            SetInt64(left, add ? Wrap64Add(left->v32, right->v64) : Wrap64Sub(left->v32, right->v64));
        } else {
            int32_t r = RValue_ToInt32(right);
            SetInt32(left, add ? Wrap32Add(left->v32, r) : Wrap32Sub(left->v32, r));
        }
        return;
    case VALUE_INT64:
        if (rk == VALUE_REAL) {
            SetReal(left, add ? static_cast<double>(left->v64) + right->real : static_cast<double>(left->v64) - right->real);
        } else {
            int64_t r = RValue_ToInt64(right);
            SetInt64(left, add ? Wrap64Add(left->v64, r) : Wrap64Sub(left->v64, r));
        }
        return;
    case VALUE_REAL:
    case VALUE_BOOL: {
        double r = AsReal(right);
        BoolToReal(left);
        left->real = add ? left->real + r : left->real - r;
        return;
    }
    default:
        RValue_ReportInvalidTypes(text, left, right);
        return;
    }
}

// The divisor of a real modulo: 0 and NaN are refused.
bool CheckModDivisor(double d) {
    if (d == 0.0 || std::isnan(d)) {
        RaiseRuntimeError("unable to mod by 0");
        return false;
    }
    return true;
}

void RealOpWith(RValue* out, double d, const RValue* right, void (*op)(RValue*, const RValue*)) {
    out->flags = 0;
    RValue_InitReal(out, d);
    op(out, right);
}

} // namespace

void RValue_ReportInvalidTypes(const char* op, const RValue* lhs, const RValue* rhs) {
    struct Text {
        char* p;
        ~Text() { MemoryManager_Free(p); }
    };
    Text left{RValue_PrintToNewText(lhs)};
    Text right{RValue_PrintToNewText(rhs)};
    RaiseRuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, left.p ? left.p : "",
                      static_cast<int>(RValue_Kind(lhs)), right.p ? right.p : "", static_cast<int>(RValue_Kind(rhs)));
}

void RValue_AddAssign(RValue* left, const RValue* right) { AddOrSub(left, right, Arith::Add, "+="); }
void RValue_SubAssign(RValue* left, const RValue* right) { AddOrSub(left, right, Arith::Sub, "-="); }

void RValue_MulAssign(RValue* left, const RValue* right) {
    uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case VALUE_INT32:
        if (rk == VALUE_STRING) RValue_RepeatString(left, right);
        else if (rk == VALUE_INT32) SetInt32(left, Wrap32Mul(left->v32, right->v32));
        else if (rk == VALUE_INT64) SetInt64(left, Wrap64Mul(left->v32, right->v64));
        else SetReal(left, left->v32 * AsReal(right));
        return;
    case VALUE_INT64:
        if (rk == VALUE_STRING) RValue_RepeatString(left, right);
        else if (rk == VALUE_INT32 || rk == VALUE_INT64)
            SetInt64(left, Wrap64Mul(left->v64, rk == VALUE_INT32 ? right->v32 : right->v64));
        else SetReal(left, static_cast<double>(left->v64) * AsReal(right));
        return;
    case VALUE_REAL:
    case VALUE_BOOL:
        if (rk == VALUE_STRING) {
            RValue_RepeatString(left, right);
        } else {
            double r = AsReal(right);
            BoolToReal(left);
            left->real *= r;
        }
        return;
    default: // strings included: "ab" * 3 is refused
        RValue_ReportInvalidTypes("*=", left, right);
        return;
    }
}

void RValue_DivAssign(RValue* left, const RValue* right) {
    uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case VALUE_STRING: {
        double l = RValue_ToReal(left);
        double r = AsReal(right);
        SetReal(left, l / r);
        return;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            if (right->v32 == 0) return RaiseRuntimeError("divide by zero");
            SetInt32(left, Div32(left->v32, right->v32));
        } else if (rk == VALUE_INT64) {
            if (right->v64 == 0) return RaiseRuntimeError("divide by zero");
            SetInt64(left, Div64(left->v32, right->v64));
        } else {
            SetReal(left, left->v32 / AsReal(right));
        }
        return;
    case VALUE_INT64:
        if (rk == VALUE_PTR) return RValue_ReportInvalidTypes("/=", left, right);
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t r = rk == VALUE_INT32 ? right->v32 : right->v64;
            if (r == 0) return RaiseRuntimeError("divide by zero");
            SetInt64(left, Div64(left->v64, r));
        } else {
            SetReal(left, static_cast<double>(left->v64) / AsReal(right));
        }
        return;
    case VALUE_REAL:
    case VALUE_BOOL: {
        if (rk == VALUE_PTR) return RValue_ReportInvalidTypes("/=", left, right);
        double r = AsReal(right);
        BoolToReal(left);
        left->real /= r; // IEEE: a zero divisor gives an infinity or NaN
        return;
    }
    default:
        RValue_ReportInvalidTypes("/=", left, right);
        return;
    }
}

void RValue_ModAssign(RValue* left, const RValue* right) {
    uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case VALUE_STRING: {
        double d = AsReal(right);
        if (!CheckModDivisor(d)) return;
        SetReal(left, std::fmod(RValue_ToReal(left), d));
        return;
    }
    case VALUE_INT32:
        if (rk == VALUE_PTR) return RValue_ReportInvalidTypes("%=", left, right);
        if (rk == VALUE_INT32) {
            if (right->v32 == 0) return RaiseRuntimeError("unable to mod by 0");
            SetInt32(left, Rem32(left->v32, right->v32));
        } else if (rk == VALUE_INT64) {
            if (right->v64 == 0) return RaiseRuntimeError("unable to mod by 0");
            SetInt64(left, Rem64(left->v32, right->v64));
        } else {
            double d = AsReal(right);
            if (!CheckModDivisor(d)) return;
            SetReal(left, std::fmod(static_cast<double>(left->v32), d));
        }
        return;
    case VALUE_INT64:
        if (rk == VALUE_PTR) return RValue_ReportInvalidTypes("%=", left, right);
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t r = rk == VALUE_INT32 ? right->v32 : right->v64;
            if (r == 0) return RaiseRuntimeError("unable to mod by 0");
            SetInt64(left, Rem64(left->v64, r));
        } else {
            double d = AsReal(right);
            if (!CheckModDivisor(d)) return;
            SetReal(left, std::fmod(static_cast<double>(left->v64), d));
        }
        return;
    case VALUE_REAL:
    case VALUE_BOOL: {
        if (rk == VALUE_PTR) return RValue_ReportInvalidTypes("%=", left, right);
        double d = AsReal(right);
        if (!CheckModDivisor(d)) return;
        BoolToReal(left);
        left->real = std::fmod(left->real, d);
        return;
    }
    default:
        RValue_ReportInvalidTypes("%=", left, right);
        return;
    }
}

static void Step(RValue* v, int32_t delta, const char* text) {
    switch (RValue_Kind(v)) {
    case VALUE_STRING: {
        double d = RValue_ToReal(v);
        SetReal(v, d + delta);
        return;
    }
    case VALUE_INT32:
        v->v32 = Wrap32Add(v->v32, delta);
        return;
    case VALUE_INT64:
        v->v64 = Wrap64Add(v->v64, delta);
        return;
    case VALUE_REAL:
    case VALUE_BOOL:
        BoolToReal(v);
        v->real += delta;
        return;
    default:
        RValue_ReportInvalidTypes(text, v, v);
        return;
    }
}

void RValue_Increment(RValue* v) { Step(v, 1, "++"); }
void RValue_Decrement(RValue* v) { Step(v, -1, "--"); }

// These two choose on the whole kind word: a value with bits above the kind is refused.
void RValue_AddAssignReal(RValue* left, double d) {
    switch (left->kind) {
    case VALUE_STRING:
        RaiseRuntimeError("unable to add a number to string");
        return;
    case VALUE_INT32:
        RValue_InitReal(left, left->v32 + d);
        return;
    case VALUE_INT64:
        RValue_InitReal(left, static_cast<double>(left->v64) + d);
        return;
    case VALUE_BOOL:
    case VALUE_REAL:
        left->kind = VALUE_REAL;
        left->real += d;
        return;
    default: {
        RValue right = rvalue_detail::Real(d);
        RValue_ReportInvalidTypes("+=", left, &right);
        return;
    }
    }
}

void RValue_AddAssignInt(RValue* left, int32_t n) {
    switch (left->kind) {
    case VALUE_STRING:
        RaiseRuntimeError("unable to add a number to string");
        return;
    case VALUE_INT32:
        left->v32 = Wrap32Add(left->v32, n);
        return;
    case VALUE_INT64:
        left->v64 = Wrap64Add(left->v64, n);
        return;
    case VALUE_BOOL:
    case VALUE_REAL:
        left->kind = VALUE_REAL;
        left->real += n;
        return;
    default: {
        RValue right = rvalue_detail::Int32(n);
        RValue_ReportInvalidTypes("+=", left, &right);
        return;
    }
    }
}

void RValue_OrAssignInt64(RValue* left, int64_t n) {
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitInt64(left, Real_ToInt64(left->real) | n);
        return;
    case VALUE_INT32:
        left->v32 = static_cast<int32_t>(static_cast<uint32_t>(left->v32) | static_cast<uint32_t>(n));
        return;
    case VALUE_INT64:
        left->v64 |= n;
        return;
    default: {
        RValue right = rvalue_detail::Int64(n);
        RValue_ReportInvalidTypes("|=", left, &right);
        return;
    }
    }
}

static RValue* InitWith(RValue* out, const RValue* left, const RValue* right, void (*op)(RValue*, const RValue*)) {
    RValue_CopyInit(out, left);
    op(out, right);
    return out;
}

RValue* RValue_InitAdd(RValue* out, const RValue* l, const RValue* r) { return InitWith(out, l, r, RValue_AddAssign); }
RValue* RValue_InitSub(RValue* out, const RValue* l, const RValue* r) { return InitWith(out, l, r, RValue_SubAssign); }
RValue* RValue_InitMul(RValue* out, const RValue* l, const RValue* r) { return InitWith(out, l, r, RValue_MulAssign); }
RValue* RValue_InitDiv(RValue* out, const RValue* l, const RValue* r) { return InitWith(out, l, r, RValue_DivAssign); }

RValue* RValue_InitAddInt(RValue* out, const RValue* l, int32_t n) {
    RValue r = rvalue_detail::Int32(n);
    return InitWith(out, l, &r, RValue_AddAssign);
}
RValue* RValue_InitSubInt(RValue* out, const RValue* l, int32_t n) {
    RValue r = rvalue_detail::Int32(n);
    return InitWith(out, l, &r, RValue_SubAssign);
}
RValue* RValue_InitMulInt(RValue* out, const RValue* l, int32_t n) {
    RValue r = rvalue_detail::Int32(n);
    return InitWith(out, l, &r, RValue_MulAssign);
}
RValue* RValue_InitModInt(RValue* out, const RValue* l, int32_t n) {
    RValue r = rvalue_detail::Int32(n);
    return InitWith(out, l, &r, RValue_ModAssign);
}

RValue* RValue_InitAddReal(RValue* out, const RValue* l, double d) {
    RValue_CopyInit(out, l);
    RValue_AddAssignReal(out, d);
    return out;
}
RValue* RValue_InitSubReal(RValue* out, const RValue* l, double d) {
    RValue r = rvalue_detail::Real(d);
    return InitWith(out, l, &r, RValue_SubAssign);
}
RValue* RValue_InitMulReal(RValue* out, const RValue* l, double d) {
    RValue r = rvalue_detail::Real(d);
    return InitWith(out, l, &r, RValue_MulAssign);
}
RValue* RValue_InitDivReal(RValue* out, const RValue* l, double d) {
    RValue r = rvalue_detail::Real(d);
    return InitWith(out, l, &r, RValue_DivAssign);
}
RValue* RValue_InitAddFloat(RValue* out, const RValue* l, float f) { return RValue_InitAddReal(out, l, static_cast<double>(f)); }

RValue* RValue_InitIntAdd(RValue* out, int32_t n, const RValue* r) {
    RealOpWith(out, n, r, RValue_AddAssign);
    return out;
}
RValue* RValue_InitIntSub(RValue* out, int32_t n, const RValue* r) {
    RealOpWith(out, n, r, RValue_SubAssign);
    return out;
}
RValue* RValue_InitIntMul(RValue* out, int32_t n, const RValue* r) {
    RealOpWith(out, n, r, RValue_MulAssign);
    return out;
}
RValue* RValue_InitRealAdd(RValue* out, double d, const RValue* r) {
    RealOpWith(out, d, r, RValue_AddAssign);
    return out;
}
RValue* RValue_InitRealMul(RValue* out, double d, const RValue* r) {
    RealOpWith(out, d, r, RValue_MulAssign);
    return out;
}
RValue* RValue_InitRealDiv(RValue* out, double d, const RValue* r) {
    RealOpWith(out, d, r, RValue_DivAssign);
    return out;
}
RValue* RValue_InitFloatAdd(RValue* out, float f, const RValue* r) { return RValue_InitRealAdd(out, f, r); }

RValue* RValue_IntDivInt(RValue* out, const RValue* left, int64_t n) {
    out->flags = 0;
    RValue_InitReal(out, 0.0);
    // Compiled code passes non-zero constants; a zero still must not fault.
    if (n == 0) {
        RaiseRuntimeError("divide by zero");
        return out;
    }
    switch (left->kind) {
    case VALUE_INT32:
        RValue_InitInt32(out, static_cast<int32_t>(Div64(left->v32, n)));
        break;
    case VALUE_INT64:
        RValue_InitInt64(out, Div64(left->v64, n));
        break;
    default: {
        double d = AsReal(left);
        RValue_InitReal(out, static_cast<double>(Div64(Real_ToInt64(d), n)));
        break;
    }
    }
    return out;
}
