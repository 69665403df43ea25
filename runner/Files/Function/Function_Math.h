#pragma once
// The maths unit: numbers, random draws, strings, arrays, kind tests and methods, registered as
// the "Math.." group, and the direct-call forms compiled code uses without the dispatcher.
#include <cstdint>

struct RValue;

// Set by the rollback module while a rollback game owns the seed: random_set_seed and randomize
// then raise instead of reseeding.
extern uint8_t RandomSeedReadOnly;

// In [0, n) for positive n, (n, 0] for negative n; n is never 0. Two draws.
int64_t Random_Int64Below(int64_t n);

void Math_RegisterBuiltins();
// Whether the handle of this reference tag and index names something live (the liveness rule
// that handle_parse applies); tags without a table are always live.
bool Handle_Exists(int32_t tag, int32_t index);
// The cached unbound methods die with every collected object when the collector is finalised
// (game end, restart): the cache forgets them then.
void MethodCache_Forget();
// The function index of a method value (100000 + script index, a built-in index, or -1).
int32_t GetMethodScriptIndex(const RValue* method);
void InitFunctions_Math();

double Fast_abs(double x);
double Fast_clamp(double value, double lo, double hi);
double Fast_cos(double radians);
double Fast_degtorad(double degrees);
double Fast_sign(double x);
double Fast_random(double x);
double Fast_random_range(double a, double b);
double Fast_irandom(int64_t n);
float Fast_lengthdir_x(float length, float direction);
float Fast_lengthdir_y(float length, float direction);
float Fast_point_direction(float x1, float y1, float x2, float y2);
RValue* Fast_min(RValue* result, int32_t count, RValue** values);
RValue* Fast_max(RValue* result, int32_t count, RValue** values);
RValue* Fast_choose(RValue* result, int32_t count, RValue** values);
RValue* Fast_array_get(RValue* result, RValue* array, int32_t index);
void Fast_array_set(RValue* array, int32_t index, const RValue* value);
