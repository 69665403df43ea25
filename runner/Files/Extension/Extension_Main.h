#pragma once
// Extension packages and their functions. Extension-function ids j start at 0; their
// function ids are 500000 + j.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

struct RValue;
class CInstance;

// Game start and end passes over the packages; no package exists yet, so both succeed.
bool Extension_Initialize();
bool Extension_Finalize();

// The id of the first function (packages, files and functions in order) whose external name,
// or else whose name, equals `name`; -1 when none.
int32_t Extension_FindFunction(const char* name);
// The name of the first function with that id, null when none.
const char* Extension_GetFunctionName(int32_t id);
// Calls extension function `id`; false (nothing called) for an unknown id.
bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);

// Until the EXTN chunk reader and native libraries exist, functions are registered directly:
// the next id, with `entry` called in the built-in shape. Extension_Clear forgets them all.
int32_t Extension_AddFunction(const char* name, BuiltinFunction entry);
void Extension_Clear();
