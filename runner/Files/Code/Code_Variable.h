#pragma once
// Variable slot ids and their names, and variable access by object, selector and target.
// Slot ids: built-in variables 0 .. count-1 (at most 500), user names 100000 + n, -1 none.
#include <cstdint>

class VXObjectBase;

constexpr int32_t VARIABLE_SLOT_USER_BASE = 100000;

// The slot of a known user name; -1 when none.
int32_t Variable_FindSlot(const char* name);
// The slot of a user name, recording the name when it is new.
int32_t Variable_SlotForName(const char* name);
// A known user name, else a built-in variable; -1 when neither. Never creates.
int32_t Variable_LookupSlot(const char* name);
// The id of a built-in variable, -1 when the name is none (no built-in variable is registered yet).
int32_t BuiltinVariable_Find(const char* name);
// The name of a slot, null when none is recorded.
const char* Variable_GetName(int32_t slot);

// An instance id (100000 and up), or the first active instance of an object index; null when
// nothing matches.
VXObjectBase* Instance_FindByIdOrObject(int64_t idOrObject);
