#pragma once
// What the families of the misc unit share: target and name resolution, and the built-ins
// that the registration lists.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"
#include "Files/Function/Function_Math_Internal.h"

class VXObjectBase;

// The object a target argument designates: an object value's own object, else the first
// match of the instance selector the value reads as. Null when there is none.
VXObjectBase* Misc_ResolveTarget(const RValue* target, CInstance* self, CInstance* other);
// The slot a name reads or removes under (built-in id, else an existing user slot), -1 none.
int32_t Misc_SlotForRead(const char* name);
// The slot a name is written under, made when new.
int32_t Misc_SlotForWrite(const char* name);

namespace miscfn {
// Structs and variables.
KW_BUILTIN(F_variable_global_exists);
KW_BUILTIN(F_variable_global_get);
KW_BUILTIN(F_variable_global_set);
KW_BUILTIN(F_struct_exists);
KW_BUILTIN(F_struct_exists_from_hash);
KW_BUILTIN(F_struct_get);
KW_BUILTIN(F_struct_get_from_hash);
KW_BUILTIN(F_struct_set);
KW_BUILTIN(F_struct_set_from_hash);
KW_BUILTIN(F_variable_struct_set_pre);
KW_BUILTIN(F_variable_struct_set_post);
KW_BUILTIN(F_struct_get_names);
KW_BUILTIN(F_struct_names_count);
KW_BUILTIN(F_struct_remove);
KW_BUILTIN(F_struct_remove_from_hash);
KW_BUILTIN(F_struct_foreach);
KW_BUILTIN(F_variable_get_hash);
KW_BUILTIN(F_static_get);
KW_BUILTIN(F_static_set);
// Cloning.
KW_BUILTIN(F_variable_clone);
// Dates and alarms, in registration order.
KW_BUILTIN(F_alarm_set);
KW_BUILTIN(F_alarm_get);
struct NamedBuiltin {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};
// The 43 date built-ins.
const NamedBuiltin* DateBuiltins(int32_t* count);
// Debug output.
KW_BUILTIN(F_show_debug_message);
KW_BUILTIN(F_show_debug_message_ext);
KW_BUILTIN(F_show_debug_overlay);
KW_BUILTIN(F_is_debug_overlay_open);
KW_BUILTIN(F_show_debug_log);
KW_BUILTIN(F_debug_event);
}  // namespace miscfn
