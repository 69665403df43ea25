#pragma once
// The registry of built-in functions and the resolver of the function id space:
// 0 .. count-1 built-ins (row index), 100000 + i compiled script i, 500000 + j extension
// function j, -1 none.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

struct BuiltinFunctionEntry {
    const char* name;               // not copied: must outlive the table
    BuiltinFunction implementation; // replaced in place by Function_Replace
    int32_t argumentCount;          // -1 for any number
};

// The table; rows never move to another index, but the array moves when it grows, so no row
// pointer is kept across a registration.
extern BuiltinFunctionEntry* g_BuiltinFunctions;
extern int32_t g_BuiltinFunctionCount;

void Function_Add(const char* name, BuiltinFunction implementation, int32_t argumentCount, bool flag);
void Function_Replace(const char* name, BuiltinFunction implementation);
// Script first, then extension function, then built-in.
bool Function_Find(const char* name, int32_t* outId);
void Function_GetInfo(int32_t id, const char** outName, BuiltinFunction* outImplementation, int32_t* outArgumentCount);
void Function_FreeAll();

// The routine of a stand-in row: a built-in registered at its final index before its real
// routine exists answers undefined and changes nothing. The real routine takes the row in the
// same place, so that no index moves; a test expects no row left with this routine.
void Function_StandIn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The rows the table has room for (grows by 500).
int32_t Function_Capacity();
// The last row whose implementation is `implementation`, -1 when none.
int32_t Function_FindByImplementation(BuiltinFunction implementation);
// The name of a built-in or extension function id; null for other ids (script names live
// in the script table).
const char* Function_GetName(int32_t id);
