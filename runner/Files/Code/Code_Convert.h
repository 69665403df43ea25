#pragma once
// Primitive conversion and number text of the object language: what thrown values and
// operand coercions are printed with ("NaN", "Infinity", shortest round-trip digits). The
// value printer of string() and show_debug_message is a different routine.
#include <cstdint>

struct RValue;

// Conversion results: 0 done, 1 failed (an object gave no primitive), 2 an exception is on its
// way to an interpreted handler.
constexpr int32_t CONVERT_DONE = 0;
constexpr int32_t CONVERT_FAILED = 1;

// out (released first) becomes a string.
int32_t F_JS_ToString(RValue* out, const RValue* v);

// Writes d with `digits` significant digits (0: shortest round trip) into buffer; returns the
// end of the text (at its NUL), or null when the buffer is too small.
char* NumberToText(char* buffer, double d, int32_t digits, int32_t size);
