#pragma once
// The misc unit: variables and structs by name or hash, value cloning, performing events,
// extension and external-call built-ins, the collector and game-speed controls, dates and
// alarms, debug output and debug_event. Misc_RegisterBuiltins is the "Misc.." group.
#include <cstdint>

struct RValue;
class CInstance;
class VXObjectBase;
class HashPtrSet;

// Set during start-up: the external_* built-ins are then not registered at all.
extern bool ExternalCallsDisabled;

// External calls and HTTP refuse to work for a live wallpaper: raises "Error :: %s invalid in a
// Live Wallpaper\n" with the built-in's name; with errors suppressed the call goes on.
void RefuseInWallpaper(const char* name);

// Registers the flex-panel built-ins, then the unit's own in their fixed order.
void Misc_RegisterBuiltins();

// Direct-call forms of compiled code.
void Fast_variable_struct_set(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value);
void Fast_variable_struct_remove(CInstance* self, CInstance* other, RValue* target, RValue* name);
void Fast_event_inherited(CInstance* self, CInstance* other);
bool Fast_event_user(CInstance* self, CInstance* other, int32_t n);

// Cloning. `map` pairs each copied source object (array holders for arrays) with its copy.
// CloneValue writes the copy of source into out (unset or undefined on entry); sub-values
// are copied down to `depth` levels and shared below it.
void CloneValue(RValue* out, CInstance* self, CInstance* other, const RValue* source, int32_t depth, HashPtrSet* map);
// Re-binds the methods of a finished copy whose bound struct was itself copied.
void Fixup_Scriptrefs(RValue* value, int32_t depth, HashPtrSet* map, HashPtrSet* fixed);
// Copies every set member of source into target (cloned to `depth`); methods bound to source
// end up bound to target. `allocate` gives the member cells stored in target's map.
using MemberCellAllocator = RValue* (*)();
void CopyObjectMembers(VXObjectBase* target, VXObjectBase* source, int32_t depth, MemberCellAllocator allocate);
// Entries of the visited table of the clone running now (0 between calls; diagnostics).
int32_t Clone_VisitedCount();

// The option value of an extension package for native code: both names are UTF-8 texts (null
// reads as empty); result (not released first) becomes the value or undefined.
void GetExtensionOptionValue(const char* extension, const char* option, RValue* result);
