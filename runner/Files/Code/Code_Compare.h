#pragma once
// The one three-way comparison of two values behind ==, !=, <, <=, >, >=, switch matching and
// the data-structure searches: 0 equal, -1 / 1 for the order (1 also for plain inequality of
// kinds without order), -2 for an unordered pair, which no relational operator accepts.
#include <cstdint>

struct RValue;

constexpr int32_t COMPARE_UNORDERED = -2;

// Reals within this distance are equal; math_set_epsilon changes it.
extern double MathEpsilon;

// report: raise the conversion and array-use errors (the relational operators pass true, ==,
// != and switch false). Comparing with an unset value is reported either way.
int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report);
