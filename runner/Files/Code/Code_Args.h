#pragma once
// Argument getters of built-ins: each turns argument i (0-based) into the native type it needs
// or reports "<built-in> argument <i + 1> incorrect type (<kind>) expecting ..." (the "::"
// messages print i itself) and, when errors are suppressed, gives the value its comment names.
#include <cstdint>

struct RValue;
struct RValueArray;
class CInstance;
class VXObjectBase;
struct BuiltinFunctionEntry;

double Arg_GetReal(const RValue* args, int32_t i);       // 0.0
float Arg_GetFloat(const RValue* args, int32_t i);       // 0
int32_t Arg_GetInt32(const RValue* args, int32_t i);     // 0
uint32_t Arg_GetUInt32(const RValue* args, int32_t i);   // 0
int64_t Arg_GetNumber(const RValue* args, int32_t i);    // 0
bool Arg_GetBool(const RValue* args, int32_t i);         // false
void* Arg_GetPointer(const RValue* args, int32_t i);     // null
int64_t Arg_GetNumberOrPointer(const RValue* args, int32_t i); // -1
// The text lives in the value or in the nursery (until the next frame).
const char* Arg_GetString(const RValue* args, int32_t i); // ""
VXObjectBase* Arg_GetStruct(const RValue* args, int32_t i); // null
RValueArray* Arg_GetArray(const RValue* args, int32_t i, bool forWrite); // null
// A method value: the argument itself or a new method (held in the nursery) for a function id.
RValue* Arg_GetCallable(RValue* args, int32_t i, CInstance* self, CInstance* other); // null

// References: a ref of the expected tag gives its payload, plain numbers are read as indexes.
int64_t Arg_GetRefOrIndex(const RValue* args, int32_t i, int32_t tag, bool quiet);
// Arg_GetRefOrIndex checked against 0..maximum-1 and, when given, a table of live handles.
int32_t Arg_GetRefIndex(const RValue* args, int32_t i, int32_t tag, int32_t maximum, void* const* liveTable,
                        bool noCheck, bool quiet);
using RefValidator = bool (*)(int32_t index);
int32_t Arg_GetRefIndexChecked(const RValue* args, int32_t i, int32_t tag, RefValidator validator, bool noCheck,
                               bool quiet);
// Raises "<name>() must be called in an instance context" unless self is an instance.
void RequireInstanceSelf(CInstance* self);
// The entry's name, "Unknown Function" for none.
const char* Builtin_GetName(const BuiltinFunctionEntry* entry);
