#pragma once
// Small script arrays built straight into a built-in's result (uvs, matrices, float pixels,
// bounds), and appends to existing arrays for the extension interface. Main thread only.
#include <cstdint>

struct RValue;
struct RValueArray;

// The result (holding no counted value) becomes a new array of the n reals that follow.
void Array_CreateFromReals(RValue* result, int32_t n, ...);
// The result becomes a new array of the n reals at values.
void Array_CreateFromRealList(RValue* result, const double* values, int32_t n);
// The result becomes a new array of n elements, each given as a (double, const char*) pair:
// a string copied from the text when it is not null, else the real.
void Array_CreateFromPairs(RValue* result, int32_t n, ...);
// Appends a copy of the value; nothing unless the first value is an array with a record. The
// storage grows to exactly the new length.
void Array_AppendValue(RValue* array, const RValue* value);
void Array_AppendValueCounted(RValueArray* record, const RValue* value);
// The length of an array value, -1 for any other value.
int32_t Array_GetLength(const RValue* value);
