#pragma once
// stable interface
// Variable slot ids and their names, built-in variables, and variable access by object,
// selector and target.
// Slot ids: built-in variables 0 .. count-1 (at most 500; instance built-ins below
// FirstGlobalBuiltinVariable, global built-ins from it), user names 100000 + n, -1 none.
// Selectors: -1 self, -2 other, -3 all, -4 noone, -5 global, 0..99999 an object index with its
// descendants, 100000 and up an instance id.
#include <cstdint>

#include "Files/Object/Object_Lists.h" // InstanceIterator

struct RValue;
class VXObjectBase;
class CInstance;

constexpr int32_t VARIABLE_SLOT_USER_BASE = 100000;
constexpr int32_t BUILTIN_VARIABLE_MAX = 500;
// The array index argument meaning "no array index" is ARRAY_INDEX_NONE (Code_Array.h).

constexpr int32_t SELECTOR_SELF = -1;
constexpr int32_t SELECTOR_OTHER = -2;
constexpr int32_t SELECTOR_ALL = -3;
constexpr int32_t SELECTOR_NOONE = -4;
constexpr int32_t SELECTOR_GLOBAL = -5;

// ---- Built-in variables ----
// Getter: fills out; false when the variable cannot be read. Setter: stores value.
using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariableEntry {
    char* name; // owned copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    bool settable; // a setter was given
};
extern BuiltinVariableEntry BuiltinVariableTable[BUILTIN_VARIABLE_MAX];
extern int32_t BuiltinVariableCount;
// The count when the global built-ins started registering: ids below it are instance built-ins.
extern int32_t FirstGlobalBuiltinVariable;

// The getter of a stand-in variable, registered at its final id before its real getter exists:
// reads undefined. Like Function_StandIn, the real getter takes its place.
bool BuiltinVariable_StandIn(CInstance* self, int32_t arrayIndex, RValue* out);

// Start-up: a new empty name map and a zeroed table (the registrations follow).
void BuiltinVariables_Init();
// Registers the next id; the 501st shows "INTERNAL ERROR: Adding too many variables" and is
// dropped. The name map keeps `name` itself as its key: pass text that lives for the run.
void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
int32_t BuiltinVariable_Find(const char* name); // id or -1
const char* BuiltinVariable_GetName(int32_t id); // "<unknown built-in variable>" out of range
// Sets out to unset, then the getter; false for an id out of range.
bool BuiltinVariable_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out);
// False for an id out of range or an entry without setter.
bool BuiltinVariable_Set(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);
void BuiltinVariables_Free();

// ---- User names ----
// The slot of a known user name; -1 when none (UserNameMap only).
int32_t Variable_FindSlot(const char* name);
// UserNameMap, then a built-in id, else a new user name.
int32_t Variable_SlotForName(const char* name);
// UserNameMap, then a built-in id; -1 when neither. Never creates.
int32_t Variable_LookupSlot(const char* name);
// The name of a slot: built-in names below 100000, user names above (null for a table entry
// never filled), "<unknown variable>" when none.
const char* Variable_NameOfSlot(int32_t slot);
// Like Variable_NameOfSlot, but null when nothing names the slot.
const char* Variable_GetName(int32_t slot);
// Built-in id first; debugger variable kinds 0, 1, 2 and 4 then look in UserNameMap.
int32_t Variable_SlotForNameOfKind(const char* name, int32_t kind);
// The flag byte that marks a user slot as a global variable; 0 outside the table.
uint8_t GlobalFlags_Get(int32_t slot);
// Names the object an access with this target code reaches, for error texts.
const char* Variable_OwnerNameForMessage(CInstance* self, CInstance* other, int32_t target, int32_t slot);

// ---- Variable access ----
// Error state of the last access (main thread).
extern bool InstanceNotFound;
// The object whose member is being read (restored after each read).
extern VXObjectBase* CurrentMemberHolder;
// Managed-object state of the rollback subsystem.
extern bool ManagedObjectsActive;
extern int32_t ManagedReadOnlyDepth;
extern const char* ManagedReadOnlyReason;

// readFlags: bit 0 create the array for a following write, bit 1 grow on write.
bool Variable_GetOnObject(VXObjectBase* object, int32_t slot, int32_t arrayIndex, RValue* out, int32_t readFlags = 0);
bool Variable_SetOnObject(VXObjectBase* object, int32_t slot, int32_t arrayIndex, const RValue* value);
bool Variable_GetOnTargetChecked(const RValue* target, int32_t slot, int32_t arrayIndex, RValue* out, int32_t readFlags = 0);
void Variable_GetOnTarget(const RValue* target, int32_t slot, int32_t arrayIndex, RValue* out, CInstance* self, CInstance* other);
bool Variable_GetOnId(int32_t selector, int32_t slot, int32_t arrayIndex, RValue* out, int32_t readFlags = 0);
bool Variable_GetOnSelector(int32_t selector, int32_t slot, int32_t arrayIndex, RValue* out, int32_t readFlags = 0);
bool Variable_GetOnObjectIndex(int32_t objectIndex, int32_t slot, int32_t arrayIndex, RValue* out, int32_t readFlags = 0);
bool Variable_SetOnTarget(const RValue* target, int32_t slot, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnId(int32_t selector, int32_t slot, int32_t arrayIndex, const RValue* value);
void Variable_SetMemberOnTarget(const RValue* target, int32_t slot, int32_t arrayIndex, const RValue* value);
bool Variable_SetMemberOnSelector(int32_t selector, int32_t slot, int32_t arrayIndex, const RValue* value);
bool Global_GetVariable(int32_t slot, int32_t arrayIndex, RValue* out, int32_t readFlags = 0);
void Global_SetVariable(int32_t slot, int32_t arrayIndex, const RValue* value);

// An instance id (100000 and up), or a live instance of an object index; reports
// "Unable to find any instance for object index ..." and gives null when nothing matches.
VXObjectBase* Instance_FindByIdOrObject(int64_t idOrObject);
// The first object an InstanceIterator over the selector yields; null when none.
VXObjectBase* Instance_FindBySelector(int32_t selector, CInstance* self, CInstance* other);
