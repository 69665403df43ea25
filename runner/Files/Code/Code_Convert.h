#pragma once
// Primitive conversion and number text of the object language: to-primitive (an object asked
// for its valueOf or toString), to-number (with the language's grammar for numeric text) and
// to-string ("NaN", "Infinity", shortest round-trip digits). The value printer of string()
// and show_debug_message is a different routine.
#include <cstdint>

struct RValue;
class VXObjectBase;

// Conversion results: 0 done, 1 failed (an object gave no primitive), 2 an exception is on its
// way to an interpreted handler (the caller stops at once).
constexpr int32_t CONVERT_DONE = 0;
constexpr int32_t CONVERT_FAILED = 1;
constexpr int32_t CONVERT_EXCEPTION = 2;

// Hints of to-primitive: 1 string; anything else number.
constexpr int32_t HINT_STRING = 1;
constexpr int32_t HINT_NUMBER = 0;

// out (released first) becomes a copy of a primitive value, or what an object's valueOf or
// toString answers.
int32_t F_JS_ToPrimitive(RValue* out, const RValue* v, int32_t hint);
int32_t F_JS_DefaultValue(VXObjectBase* object, RValue* out, int32_t hint);
// out (released first) becomes a real, or an int64 for hexadecimal text beyond int32 (or any
// hexadecimal text with preferInt64). NaN here has the bits 0x7FFFFFFFFFFFFFFF.
int32_t F_JS_ToNumber(RValue* out, const RValue* v, bool preferInt64);
// out (released first) becomes a string.
int32_t F_JS_ToString(RValue* out, const RValue* v);
// The property through the prototype chain; an accessor pair is read through its getter.
void F_JS_GetPropertyValue(VXObjectBase* object, RValue* out, const char* name);

// Writes d with `digits` significant digits (0: shortest round trip) into buffer; returns the
// end of the text (at its NUL), or null when the buffer is too small.
char* NumberToText(char* buffer, double d, int32_t digits, int32_t size);

// One of the first `base` characters of "0123456789abcdefghijklmnopqrstuvwxyz", either case.
bool IsDigitOfBase(int32_t c, int32_t base);
// Whitespace of numeric text: 32, 9 to 13, 160, 8232, and above 160 the code points of the
// Unicode categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool F_JS_IsWhitespace(uint32_t codePoint);
