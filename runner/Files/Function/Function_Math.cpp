#include "Files/Function/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Support/Support_Timing.h"

uint8_t RandomSeedReadOnly = 0;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;

double RoundHalfEven(double x) {
    // Magnitudes of 2^63 and above are integral already and do not fit the integer.
    if (std::isnan(x) || std::isinf(x) || std::fabs(x) >= 9223372036854775808.0) return x;
    return static_cast<double>(std::llrint(x));
}

double Sign(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// A value just past an integer, away from zero, is taken as that integer.
float SnapNearInteger(float r) {
    float whole = 0;
    const float fraction = std::modf(r, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : r;
}

float LengthdirX(float length, float direction) {
    return SnapNearInteger(length * std::cos(direction * kPiF / 180.0f));
}
float LengthdirY(float length, float direction) {
    return SnapNearInteger(-length * std::sin(direction * kPiF / 180.0f));
}

float PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0) return dy > 0 ? 270.0f : (dy < 0 ? 90.0f : 0.0f);
    const float a = std::atan2(dy, dx) * 180.0f / kPiF;
    return a <= 0 ? -a : 360.0f - a;
}

double RandomRange(double a, double b) { return std::min(a, b) + std::fabs(b - a) * Random_Real(1.0); }

// n + 1 (n - 1 below zero), held inside the 64-bit range at its ends.
int64_t WidenAwayFromZero(int64_t n) {
    if (n >= 0) return n == INT64_MAX ? n : n + 1;
    return n == INT64_MIN ? n : n - 1;
}

double IRandom(int64_t n) { return static_cast<double>(Random_Int64Below(WidenAwayFromZero(n))); }

RValue* FromArray(void* from, int32_t i);

// Argument i through the getter, so a non-number gets the argument-type error with its position.
double ReadNumber(RValue* (*at)(void*, int32_t), void* from, int32_t i) {
    if (at == FromArray) return Arg_GetReal(static_cast<RValue*>(from), i);
    return Arg_GetReal(at(from, i), 0);
}

// The winner of min or max: every value is read as a number, and on ties the earliest stays.
template <typename Better>
void PickExtreme(RValue* result, int32_t count, Better better, RValue* (*at)(void*, int32_t), void* from) {
    if (count <= 0) {
        RValue_AssignReal(result, 0);
        return;
    }
    int32_t best = 0;
    double bestValue = ReadNumber(at, from, 0);
    for (int32_t i = 1; i < count; ++i) {
        const double v = ReadNumber(at, from, i);
        if (better(v, bestValue)) {
            best = i;
            bestValue = v;
        }
    }
    RValue_Assign(result, at(from, best));
}

RValue* FromArray(void* from, int32_t i) { return static_cast<RValue*>(from) + i; }
RValue* FromPointers(void* from, int32_t i) { return static_cast<RValue**>(from)[i]; }

void Choose(RValue* result, int32_t count, RValue* (*at)(void*, int32_t), void* from) {
    if (count <= 0) {
        RValue_AssignReal(result, 0);
        return;
    }
    const uint32_t r = Random_IntBelow(count);
    int32_t index = static_cast<int32_t>(std::floor(static_cast<float>(r)));
    if (index >= count) index = count - 1;
    RValue_Assign(result, at(from, index));
}

// Raises before the seed is touched; false stops the caller unless errors are suppressed.
void CheckSeedWritable() {
    if (RandomSeedReadOnly) RaiseRuntimeError("The random number seed is set to be read-only");
}

void SetReal(RValue& result, double d) { RValue_AssignReal(&result, d); }

}  // namespace

int64_t Random_Int64Below(int64_t n) {
    const uint64_t d1 = Random_Next32();
    const uint64_t d2 = Random_Next32();
    const int64_t v = static_cast<int64_t>(((d2 & 0x7FFFFFFFu) << 32) | d1);
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const int64_t r = static_cast<int64_t>(static_cast<uint64_t>(v) % magnitude);
    return n < 0 ? -r : r;
}

// ---- Direct-call forms ----

double Fast_abs(double x) { return std::fabs(x); }
double Fast_clamp(double value, double lo, double hi) { return std::min(hi, std::max(lo, value)); }
double Fast_cos(double radians) { return std::cos(radians); }
double Fast_degtorad(double degrees) { return degrees * kPi / 180.0; }
double Fast_sign(double x) { return Sign(x); }
double Fast_random(double x) { return x * Random_Real(1.0); }
double Fast_random_range(double a, double b) { return RandomRange(a, b); }
double Fast_irandom(int64_t n) {
    const double m = static_cast<double>(n) + (n >= 0 ? 1.0 : -1.0);
    // Past the 64-bit range the conversion back has no value: take the range's end.
    int64_t bound = INT64_MAX;
    if (m < 9223372036854775807.0) bound = m <= -9223372036854775807.0 ? INT64_MIN : static_cast<int64_t>(m);
    return static_cast<double>(Random_Int64Below(bound));
}
float Fast_lengthdir_x(float length, float direction) { return LengthdirX(length, direction); }
float Fast_lengthdir_y(float length, float direction) { return LengthdirY(length, direction); }
float Fast_point_direction(float x1, float y1, float x2, float y2) { return PointDirection(x1, y1, x2, y2); }
RValue* Fast_min(RValue* result, int32_t count, RValue** values) {
    PickExtreme(result, count, [](double a, double b) { return a < b; }, FromPointers, values);
    return result;
}
RValue* Fast_max(RValue* result, int32_t count, RValue** values) {
    PickExtreme(result, count, [](double a, double b) { return a > b; }, FromPointers, values);
    return result;
}
RValue* Fast_choose(RValue* result, int32_t count, RValue** values) {
    Choose(result, count, FromPointers, values);
    return result;
}

// ---- Built-ins ----

namespace mathfn {

#define KW_UNARY(fname, expression)          \
    KW_BUILTIN(fname) {                      \
        (void)self;                          \
        (void)other;                         \
        KW_ARGS(1);                          \
        const double x = Arg_GetReal(args, 0); \
        SetReal(result, (expression));       \
    }

KW_UNARY(F_abs, std::fabs(x))
KW_UNARY(F_round, RoundHalfEven(x))
KW_UNARY(F_floor, std::floor(x))
KW_UNARY(F_ceil, std::ceil(x))
KW_UNARY(F_sign, Sign(x))
KW_UNARY(F_frac, x - std::trunc(x))
KW_UNARY(F_sqr, x * x)
KW_UNARY(F_exp, std::exp(x))
KW_UNARY(F_ln, std::log(x))
KW_UNARY(F_log10, std::log10(x))
KW_UNARY(F_log2, std::log(x) / std::log(2.0))
KW_UNARY(F_sin, std::sin(x))
KW_UNARY(F_cos, std::cos(x))
KW_UNARY(F_tan, std::tan(x))
KW_UNARY(F_arctan, std::atan(x))
KW_UNARY(F_dsin, std::sin(x * kPi / 180.0))
KW_UNARY(F_dcos, std::cos(x * kPi / 180.0))
KW_UNARY(F_dtan, std::tan(x * kPi / 180.0))
KW_UNARY(F_darctan, std::atan(x) * 180.0 / kPi)
KW_UNARY(F_degtorad, x * kPi / 180.0)
KW_UNARY(F_radtodeg, x * 180.0 / kPi)
KW_UNARY(F_random, x * Random_Real(1.0))
#undef KW_UNARY

KW_BUILTIN(F_sqrt) {
    (void)self, (void)other;
    KW_ARGS(1);
    double x = Arg_GetReal(args, 0);
    if (std::isnan(x)) {
        SetReal(result, 0);
        RaiseRuntimeError("Cannot apply sqrt to NaN");
        return;
    }
    if (x < -MathEpsilon) {
        SetReal(result, 0);
        RaiseRuntimeError("Cannot apply sqrt to negative number.");
        return;
    }
    if (x < 0) x = 0;
    SetReal(result, std::sqrt(x));
}

// The domain of the inverse functions widened by the epsilon, then clamped to [-1, 1].
bool InverseDomain(RValue& result, double* x, const char* message) {
    if (!(*x >= -1.0 - MathEpsilon && *x <= 1.0 + MathEpsilon)) {
        SetReal(result, 0);
        RaiseRuntimeError("%s", message);
        return false;
    }
    *x = std::clamp(*x, -1.0, 1.0);
    return true;
}

KW_BUILTIN(F_arcsin) {
    (void)self, (void)other;
    KW_ARGS(1);
    double x = static_cast<double>(Arg_GetFloat(args, 0));
    if (InverseDomain(result, &x, "Error in function arcsin().")) SetReal(result, std::asin(x));
}
KW_BUILTIN(F_arccos) {
    (void)self, (void)other;
    KW_ARGS(1);
    double x = Arg_GetReal(args, 0);
    if (InverseDomain(result, &x, "Error in function arccos().")) SetReal(result, std::acos(x));
}
KW_BUILTIN(F_darcsin) {
    (void)self, (void)other;
    KW_ARGS(1);
    double x = Arg_GetReal(args, 0);
    if (InverseDomain(result, &x, "Error in function arcsin().")) SetReal(result, std::asin(x) * 180.0 / kPi);
}
KW_BUILTIN(F_darccos) {
    (void)self, (void)other;
    KW_ARGS(1);
    double x = Arg_GetReal(args, 0);
    if (InverseDomain(result, &x, "Error in function arccos().")) SetReal(result, std::acos(x) * 180.0 / kPi);
}

#define KW_BINARY(fname, expression)           \
    KW_BUILTIN(fname) {                        \
        (void)self;                            \
        (void)other;                           \
        KW_ARGS(2);                            \
        const double a = Arg_GetReal(args, 0); \
        const double b = Arg_GetReal(args, 1); \
        SetReal(result, (expression));         \
    }
KW_BINARY(F_arctan2, std::atan2(a, b))
KW_BINARY(F_darctan2, std::atan2(a, b) * 180.0 / kPi)
KW_BINARY(F_logn, std::log(b) / std::log(a))
KW_BINARY(F_power, std::pow(a, b))
KW_BINARY(F_random_range, RandomRange(a, b))
#undef KW_BINARY

KW_BUILTIN(F_min) {
    (void)self, (void)other;
    PickExtreme(&result, argc, [](double a, double b) { return a < b; }, FromArray, args);
}
KW_BUILTIN(F_max) {
    (void)self, (void)other;
    PickExtreme(&result, argc, [](double a, double b) { return a > b; }, FromArray, args);
}
KW_BUILTIN(F_mean) {
    (void)self, (void)other;
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Arg_GetReal(args, i);
    SetReal(result, argc > 0 ? sum / argc : 0.0);
}
KW_BUILTIN(F_median) {
    (void)self, (void)other;
    if (argc <= 0) {
        SetReal(result, 0);
        return;
    }
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = Arg_GetReal(args, i);
    std::sort(values.begin(), values.end());
    SetReal(result, values[static_cast<size_t>(argc / 2)]);
}
KW_BUILTIN(F_clamp) {
    (void)self, (void)other;
    KW_ARGS(3);
    const double v = Arg_GetReal(args, 0), lo = Arg_GetReal(args, 1), hi = Arg_GetReal(args, 2);
    SetReal(result, std::min(hi, std::max(lo, v)));
}
KW_BUILTIN(F_lerp) {
    (void)self, (void)other;
    KW_ARGS(3);
    const double a = Arg_GetReal(args, 0), b = Arg_GetReal(args, 1), t = Arg_GetReal(args, 2);
    SetReal(result, a + t * (b - a));
}

// Geometry in single precision.
KW_BUILTIN(F_point_distance) {
    (void)self, (void)other;
    KW_ARGS(4);
    const float dx = Arg_GetFloat(args, 2) - Arg_GetFloat(args, 0);
    const float dy = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 1);
    SetReal(result, std::sqrt(dx * dx + dy * dy));
}
KW_BUILTIN(F_point_distance_3d) {
    (void)self, (void)other;
    KW_ARGS(6);
    const float dx = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 0);
    const float dy = Arg_GetFloat(args, 4) - Arg_GetFloat(args, 1);
    const float dz = Arg_GetFloat(args, 5) - Arg_GetFloat(args, 2);
    SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}
KW_BUILTIN(F_point_direction) {
    (void)self, (void)other;
    KW_ARGS(4);
    SetReal(result, PointDirection(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                   Arg_GetFloat(args, 3)));
}
KW_BUILTIN(F_lengthdir_x) {
    (void)self, (void)other;
    KW_ARGS(2);
    SetReal(result, LengthdirX(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}
KW_BUILTIN(F_lengthdir_y) {
    (void)self, (void)other;
    KW_ARGS(2);
    SetReal(result, LengthdirY(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}
KW_BUILTIN(F_dot_product) {
    (void)self, (void)other;
    KW_ARGS(4);
    SetReal(result, Arg_GetReal(args, 0) * Arg_GetReal(args, 2) + Arg_GetReal(args, 1) * Arg_GetReal(args, 3));
}
KW_BUILTIN(F_dot_product_3d) {
    (void)self, (void)other;
    KW_ARGS(6);
    SetReal(result, Arg_GetReal(args, 0) * Arg_GetReal(args, 3) + Arg_GetReal(args, 1) * Arg_GetReal(args, 4) +
                        Arg_GetReal(args, 2) * Arg_GetReal(args, 5));
}
KW_BUILTIN(F_dot_product_normalised) {
    (void)self, (void)other;
    KW_ARGS(4);
    const float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1);
    const float x2 = Arg_GetFloat(args, 2), y2 = Arg_GetFloat(args, 3);
    SetReal(result, (x1 * x2 + y1 * y2) / (std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2)));
}
KW_BUILTIN(F_dot_product_3d_normalised) {
    (void)self, (void)other;
    KW_ARGS(6);
    const float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1), z1 = Arg_GetFloat(args, 2);
    const float x2 = Arg_GetFloat(args, 3), y2 = Arg_GetFloat(args, 4), z2 = Arg_GetFloat(args, 5);
    SetReal(result, (x1 * x2 + y1 * y2 + z1 * z2) /
                        (std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2)));
}
KW_BUILTIN(F_angle_difference) {
    (void)self, (void)other;
    KW_ARGS(2);
    const float a = Arg_GetFloat(args, 0), b = Arg_GetFloat(args, 1);
    SetReal(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

KW_BUILTIN(F_math_set_epsilon) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    const double e = Arg_GetReal(args, 0);
    if (!(e >= 0 && e < 1)) return;
    MathEpsilon = e == 0 ? 0.00000000001 : e;
}
KW_BUILTIN(F_math_get_epsilon) {
    (void)self, (void)other, (void)argc, (void)args;
    SetReal(result, MathEpsilon);
}

KW_BUILTIN(F_irandom) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetReal(result, IRandom(Arg_GetNumber(args, 0)));
}
KW_BUILTIN(F_irandom_range) {
    (void)self, (void)other;
    KW_ARGS(2);
    const int64_t a = Arg_GetNumber(args, 0), b = Arg_GetNumber(args, 1);
    const int64_t lo = std::min(a, b);
    // |b - a| + 1 in unsigned arithmetic; a span wider than the signed range draws from all of it.
    const uint64_t width = (a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                  : static_cast<uint64_t>(b) - static_cast<uint64_t>(a)) + 1;
    const int64_t span = width == 0 || width > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(width);
    SetReal(result, static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) +
                                                             static_cast<uint64_t>(Random_Int64Below(span)))));
}
KW_BUILTIN(F_random_set_seed) {
    (void)self, (void)other, (void)result;
    CheckSeedWritable();
    KW_ARGS(1);
    const uint32_t seed = Arg_GetUInt32(args, 0);
    if (argc == 1) Random_SetSeedShifted(seed);
    else Random_SetSeed(seed);
}
KW_BUILTIN(F_random_get_seed) {
    (void)self, (void)other, (void)argc, (void)args;
    SetReal(result, static_cast<double>(g_RandomState.seed));
}
KW_BUILTIN(F_randomize) {
    (void)self, (void)other, (void)argc, (void)args;
    CheckSeedWritable();
    const uint64_t t = static_cast<uint64_t>(GetTimeMicroseconds() + g_TimerStartCount);
    const uint32_t seed = (static_cast<uint32_t>(t >> 32) + static_cast<uint32_t>(t)) ^
                          static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ static_cast<uint32_t>(t << 16);
    Random_SetSeed(seed);
    SetReal(result, static_cast<double>(seed));
}
KW_BUILTIN(F_choose) {
    (void)self, (void)other;
    Choose(&result, argc, FromArray, args);
}

}  // namespace mathfn
