#pragma once
// Extension packages from the EXTN chunk: the package table, the lookups of packages and
// extension functions, the option accessors and the game start and end passes. Extension-
// function ids j start at 0; their function ids are 500000 + j.
#include <cstdint>

struct RValue;
class CInstance;
class CExtensionPackage;

// Reads the EXTN chunk in the pre-scan (every offset and count checked against the data image;
// false for damaged data, with nothing kept), then prepares the native files.
bool Extension_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
// Destroys every package (shutdown, tests).
void Extension_FreeAll();
int32_t Extension_PackageCount();
// Null for an empty slot or an index outside the table.
CExtensionPackage* Extension_GetPackage(int32_t index);

// The first package with exactly this name; -1 when none.
int32_t Extension_Find(const char* name);
// The id of the first function (packages, files and functions in order) whose external name,
// or else whose name, equals `name`, among those with an id of 0 or more; -1 when none.
int32_t Extension_FindFunction(const char* name);
// The first non-empty name of a function with that id; null when none.
const char* Extension_GetFunctionName(int32_t id);
// The largest function id of the packages (0 when none).
int32_t Extension_MaxFunctionId(bool skipVexaPackages);

// Each fills result (released first) from a package index; an index outside the table, and an
// option name no option has, give undefined. Option values are decoded on every request: a
// boolean option is true exactly for the text "True", a real option the longest leading decimal
// number of its text (0 when none), a text option a new string; other kinds undefined.
void Extension_GetVersion(int32_t index, RValue* result);
void Extension_GetOptions(int32_t index, RValue* result);
void Extension_GetOptionCount(int32_t index, RValue* result);
void Extension_GetOptionNames(int32_t index, RValue* result);
void Extension_GetOptionValue(int32_t index, const char* option, RValue* result);

// The forms native extensions reach through the runner interface. A missing package or option
// gives undefined converted: NaN for the real, "undefined" for the text. The text stays valid on
// the calling thread until its next call of either text form.
const char* ExtInterface_ExtensionGetVersion(const char* package);
double ExtInterface_ExtensionGetOptionReal(const char* package, const char* option);
const char* ExtInterface_ExtensionGetOptionString(const char* package, const char* option);

// Game start and end: each file's initialisation (finalisation) function, a compiled script of
// that name first, else the package's native function. A missing function or a failing script
// raises a runtime error and ends the pass with false.
bool Extension_Initialize();
bool Extension_Finalize();

// Calls extension function `id` natively; false (nothing called) for an id outside the table or
// a function that is not native.
bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);
// The same with a function id (500000 + id).
bool Extension_CallById(CInstance* self, CInstance* other, int32_t functionId, int32_t argc, RValue* args,
                        RValue* result);
