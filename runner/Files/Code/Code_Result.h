#pragma once
// Results of built-ins in the shapes many families return: references and arrays of reals.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

// A reference of the tag with the index in its low 32 bits.
void Result_SetRef(RValue* result, int32_t tag, int32_t index);
// A new array of `count` reals (empty for 0), reported to the write barrier.
void Result_SetRealArray(RValue* result, const double* values, int32_t count);
// A new array of `count` references of one tag.
void Result_SetRefArray(RValue* result, int32_t tag, const int32_t* indices, int32_t count);
