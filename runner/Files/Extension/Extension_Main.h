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

// Packages and their options. Until the EXTN reader lands, packages are added directly (the
// texts are copied); Extension_Clear forgets them too.
enum ExtensionOptionType : int32_t {
    EXTENSION_OPTION_BOOL = 0,
    EXTENSION_OPTION_NUMBER = 1,
    EXTENSION_OPTION_TEXT = 2,
    EXTENSION_OPTION_OTHER = 3,
};
struct ExtensionOptionSpec {
    const char* name;
    int32_t type;
    const char* value; // the stored text
};
int32_t Extension_AddPackage(const char* name, const char* version, const ExtensionOptionSpec* options, int32_t count);
// The package index of an exact name; -1 when none.
int32_t Extension_Find(const char* name);
// Each fills result (released first) from a package index; -1 gives undefined, an empty
// struct, 0 or an empty array. Option values: a bool option is true when its text is exactly
// "True", a number option is its text read in single precision, a text option a new string;
// other types and unknown names give undefined.
void Extension_GetVersion(int32_t index, RValue* result);
void Extension_GetOptions(int32_t index, RValue* result);
void Extension_GetOptionCount(int32_t index, RValue* result);
void Extension_GetOptionNames(int32_t index, RValue* result);
void Extension_GetOptionValue(int32_t index, const char* option, RValue* result);

// Native libraries: no loader exists yet, so nothing can be defined (-1), called or freed.
int32_t ExternalDefine(const char* library, const char* name, int32_t callType, int32_t count, const int32_t* types,
                       bool resultIsString);
void Extension_CallNative(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);
void ExternalFree(const char* library);

// The pre-graphics entry of the first library of the "|"-separated list that exists, called
// with `argument`. No library can be loaded yet: nothing happens.
void Extension_PreGraphicsInit(const char* files, const char* entry, const char* argument);
