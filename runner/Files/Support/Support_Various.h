#pragma once
// Small helpers shared across subsystems.
#include <cstdint>

struct RValue;

// A new memory-manager copy of the path up to its last '\' or '/', that separator included when
// asked; "" when there is none or the part is empty. The caller frees it.
char* GetDirectoryPart(const char* path, bool includeSeparator);
// The value becomes the path as a string, ending in a separator: "/" is appended when it ends
// in neither "/" nor "\" (this platform's separator).
void Path_EnsureTrailingSeparator(RValue* value, const char* path);
// MurmurHash3, x86 32-bit form, with the seed as the initial hash.
uint32_t HashMurmur3(const void* data, int32_t length, uint32_t seed);
// The smallest power of two >= v for v >= 1; 0 for 0 and for values above 2^31.
uint32_t NextPowerOfTwo(uint32_t v);
// The number the text begins with, read as a decimal (sign, digits, fraction, exponent) after
// optional white space; 0 when it begins with none. Hexadecimal, "inf" and "nan" read as 0.
double LeadingDecimal(const char* text);
// Shared bodies of platform queries that this platform answers no, or 0.
bool StubReturnFalse();
int32_t StubReturnZeroInt();
