// Variables and structs by name or hash: global variables, existence, reading, writing,
// listing, iterating, removing, hashes and static structs.
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Misc_Internal.h"

namespace {

bool IsInstanceObject(const VXObjectBase* object) { return object && object->m_objectKind == OBJECT_KIND_INSTANCE; }

// An instance the selector walk may use: structs given as self pass; instances must be live.
bool Usable(VXObjectBase* object) {
    return object && (!IsInstanceObject(object) || static_cast<CInstance*>(object)->IsLive());
}

// The number a selector value reads as; false for kinds that name nothing (undefined, arrays,
// pointers), which the built-ins treat as no target rather than an error.
bool SelectorOf(const RValue* v, int32_t* selector) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
    case VALUE_STRING:
        *selector = RValue_ToInt32(v);
        return true;
    default: return false;
    }
}

// The struct rule of existence: own member, then the prototype chain; a member holding unset
// ends the search.
bool ObjectHas(VXObjectBase* object, int32_t slot) {
    if (IsInstanceObject(object)) {
        ScopedValue probe;
        bool ok = Variable_GetOnObject(object, slot, ARRAY_INDEX_NONE, &probe.v);
        return ok && RValue_Kind(&probe.v) != VALUE_UNSET;
    }
    for (VXObjectBase* o = object; o; o = o->m_prototype)
        if (RValue* member = o->FindOwnMember(slot)) return RValue_Kind(member) != VALUE_UNSET;
    return false;
}

bool Exists(const RValue* target, int32_t slot, CInstance* self, CInstance* other) {
    if (slot < 0) return false;
    if (RValue_Kind(target) == VALUE_OBJECT) return target->obj && ObjectHas(target->obj, slot);
    int32_t selector = 0;
    if (!SelectorOf(target, &selector)) return false;
    InstanceIterator it;
    for (it.Init(selector, self, other, false); CInstance* i = it.Current(); it.Next()) {
        VXObjectBase* object = i;
        if (Usable(object) && ObjectHas(object, slot)) return true;
    }
    return false;
}

void Read(RValue& result, VXObjectBase* object, int32_t slot) {
    if (!object || slot < 0) return;
    Variable_GetOnObject(object, slot, ARRAY_INDEX_NONE, &result);
    if (RValue_Kind(&result) == VALUE_UNSET) RValue_InitUndefined(&result);
}

// The name checks of the setters. While errors are suppressed the write still happens.
void CheckName(const char* name, const char* emptyMessage) {
    if (name[0] == '@' && name[1] == '@') RaiseRuntimeError("illegal to use internal names (names that start with @@)");
    else if (name[0] == '\0') RaiseRuntimeErrorText(emptyMessage);
}

// Writes as the pre and post forms do; `before` (when given) receives the value replaced.
void WriteDirect(VXObjectBase* object, int32_t slot, const RValue* value, RValue* before) {
    if (object != GlobalObject && slot >= FirstGlobalBuiltinVariable) {
        GCContainerScope scope(object);
        RValue* member = object->GetOrAddOwnMember(slot);
        if (before) {
            RValue_Assign(before, member);
            if (RValue_Kind(before) == VALUE_UNSET) RValue_InitUndefined(before);
        }
        RValue_Assign(member, value);
        return;
    }
    if (before) {
        Variable_GetOnObject(object, slot, ARRAY_INDEX_NONE, before);
        if (RValue_Kind(before) == VALUE_UNSET) RValue_InitUndefined(before);
    }
    Variable_SetOnObject(object, slot, ARRAY_INDEX_NONE, value);
}

void RemoveSlot(VXObjectBase* object, int32_t slot) {
    if (!object || !object->m_members || slot < 0) return;
    RValue* cell = object->m_members->Remove(slot);
    if (!cell) return;
    RValue_Release(cell);
    RValue_InitUndefined(cell);
    MemberValuePool_Free(cell, nullptr);
}

// Whether a member is listed by name.
bool Listed(const MemberMapEntry& e, bool countStaticMarker) {
    if (e.hash <= 0 || RValue_Kind(e.value) == VALUE_UNSET) return false;
    if (!countStaticMarker && e.key == StaticInitSlot) return false;
    const char* name = Variable_NameOfSlot(e.key);
    return name && std::strcmp(name, "<unknown variable>") != 0;
}

}  // namespace

VXObjectBase* Misc_ResolveTarget(const RValue* target, CInstance* self, CInstance* other) {
    if (RValue_Kind(target) == VALUE_OBJECT) return target->obj;
    int32_t selector = 0;
    if (!SelectorOf(target, &selector)) return nullptr;
    return Instance_FindBySelector(selector, self, other);
}

int32_t Misc_SlotForRead(const char* name) {
    int32_t slot = BuiltinVariable_Find(name);
    return slot >= 0 ? slot : Variable_FindSlot(name);
}

int32_t Misc_SlotForWrite(const char* name) {
    int32_t slot = BuiltinVariable_Find(name);
    return slot >= 0 ? slot : Variable_SlotForName(name);
}

namespace miscfn {

KW_BUILTIN(F_variable_global_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t slot = Misc_SlotForRead(Arg_GetString(args, 0));
    bool found = false;
    if (slot >= 0 && GlobalObject) {
        ScopedValue probe;
        if (slot < BuiltinVariableCount && slot >= FirstGlobalBuiltinVariable)
            found = BuiltinVariable_Get(reinterpret_cast<CInstance*>(GlobalObject), slot, ARRAY_INDEX_NONE, &probe.v);
        else
            found = Variable_GetOnObject(GlobalObject, slot, ARRAY_INDEX_NONE, &probe.v);
        found = found && RValue_Kind(&probe.v) != VALUE_UNSET;
    }
    RValue_AssignBool(&result, found);
}

KW_BUILTIN(F_variable_global_get) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    if (!GlobalObject) return;
    int32_t builtin = BuiltinVariable_Find(name);
    if (builtin < 0) {
        Read(result, GlobalObject, Variable_FindSlot(name));
        return;
    }
    if (builtin < FirstGlobalBuiltinVariable) return;
    BuiltinVariable_Get(reinterpret_cast<CInstance*>(GlobalObject), builtin, ARRAY_INDEX_NONE, &result);
    if (RValue_Kind(&result) == VALUE_UNSET) RValue_InitUndefined(&result);
}

KW_BUILTIN(F_variable_global_set) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    const char* name = Arg_GetString(args, 0);
    int32_t builtin = BuiltinVariable_Find(name);
    if (builtin < 0) {
        Global_SetVariable(Variable_SlotForName(name), ARRAY_INDEX_NONE, &args[1]);
        return;
    }
    if (builtin < FirstGlobalBuiltinVariable || !GlobalObject) return;
    BuiltinVariable_Set(reinterpret_cast<CInstance*>(GlobalObject), builtin, ARRAY_INDEX_NONE, &args[1]);
}

KW_BUILTIN(F_struct_exists) {
    KW_ARGS(2);
    bool found = Exists(&args[0], Misc_SlotForRead(Arg_GetString(args, 1)), self, other);
    RValue_AssignBool(&result, found);
}

KW_BUILTIN(F_struct_exists_from_hash) {
    KW_ARGS(2);
    bool found = Exists(&args[0], Arg_GetInt32(args, 1), self, other);
    RValue_AssignBool(&result, found);
}

KW_BUILTIN(F_struct_get) {
    KW_ARGS(2);
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    const char* name = Arg_GetString(args, 1);
    Read(result, object, object ? Misc_SlotForRead(name) : -1);
}

KW_BUILTIN(F_struct_get_from_hash) {
    KW_ARGS(2);
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    Read(result, object, Arg_GetInt32(args, 1));
}

KW_BUILTIN(F_struct_set) {
    (void)result;
    KW_ARGS(3);
    const char* name = Arg_GetString(args, 1);
    CheckName(name, "variable_struct_set: illegal to use empty names");
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    if (object) Variable_SetOnObject(object, Misc_SlotForWrite(name), ARRAY_INDEX_NONE, &args[2]);
}

KW_BUILTIN(F_struct_set_from_hash) {
    (void)result;
    KW_ARGS(3);
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    int32_t slot = Arg_GetInt32(args, 1);
    if (object && slot >= 0) Variable_SetOnObject(object, slot, ARRAY_INDEX_NONE, &args[2]);
}

KW_BUILTIN(F_variable_struct_set_post) {
    KW_ARGS(3);
    const char* name = Arg_GetString(args, 1);
    CheckName(name, "variable_struct_set: illegal to use empty names");
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    if (object) WriteDirect(object, Misc_SlotForWrite(name), &args[2], &result);
}

KW_BUILTIN(F_variable_struct_set_pre) {
    KW_ARGS(3);
    const char* name = Arg_GetString(args, 1);
    CheckName(name, "illegal to use empty names");
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    if (object) WriteDirect(object, Misc_SlotForWrite(name), &args[2], nullptr);
    RValue_Assign(&result, &args[2]);
}

KW_BUILTIN(F_struct_get_names) {
    KW_ARGS(1);
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    RValueArray* record = NewResultArray(&result);
    if (!record || !object || !object->m_members) return;
    const MemberMap* map = object->m_members;
    int32_t stored = 0;
    for (int32_t k = 0; k < map->capacity; ++k) {
        const MemberMapEntry& e = map->entries[k];
        if (!Listed(e, false)) continue;
        ScopedValue name;
        RValue_SetString(&name.v, Variable_NameOfSlot(e.key));
        RValueArray_GrowForIndex(&result, &name.v, self, stored++);
    }
}

KW_BUILTIN(F_struct_names_count) {
    KW_ARGS(1);
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    double count = -1;
    if (object) {
        count = 0;
        if (const MemberMap* map = object->m_members)
            for (int32_t k = 0; k < map->capacity; ++k) count += Listed(map->entries[k], true) ? 1 : 0;
    }
    RValue_AssignReal(&result, count);
}

KW_BUILTIN(F_struct_remove) {
    (void)result;
    KW_ARGS(2);
    VXObjectBase* object = Misc_ResolveTarget(&args[0], self, other);
    const char* name = Arg_GetString(args, 1);
    if (!object || !object->m_members) return;
    int32_t slot = Misc_SlotForRead(name);
    if (slot < 0) return;
    if (!object->m_members->Find(slot)) slot = Variable_FindSlot(name);
    RemoveSlot(object, slot);
}

KW_BUILTIN(F_struct_remove_from_hash) {
    (void)result;
    KW_ARGS(2);
    RemoveSlot(Misc_ResolveTarget(&args[0], self, other), Arg_GetInt32(args, 1));
}

KW_BUILTIN(F_struct_foreach) {
    (void)result;
    KW_ARGS(2);
    if (args[0].kind != VALUE_OBJECT || !args[0].obj) {
        RaiseRuntimeError("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!function) return;
    // Keep the struct alive and its map re-read at every step: the function may change both.
    ScopedValue holder;
    RValue_Assign(&holder.v, &args[0]);
    ScopedValue callable;
    RValue_Assign(&callable.v, function);
    VXObjectBase* object = holder.v.obj;
    for (int32_t k = 0; object->m_members && k < object->m_members->capacity; ++k) {
        const MemberMapEntry& e = object->m_members->entries[k];
        if (e.hash <= 0 || RValue_Kind(e.value) == VALUE_UNSET) continue;
        RValue pair[2];
        pair[0].flags = pair[1].flags = 0;
        RValue_InitUndefined(&pair[0]);
        RValue_InitUndefined(&pair[1]);
        const char* name = Variable_NameOfSlot(e.key);
        RValue_SetString(&pair[0], name ? name : "");
        RValue_Assign(&pair[1], e.value);
        ScopedValue ignored;
        try {
            Method_Call(self, other, &ignored.v, &callable.v, 2, pair);
        } catch (...) {
            RValue_Release(&pair[0]);
            RValue_Release(&pair[1]);
            throw;
        }
        RValue_Release(&pair[0]);
        RValue_Release(&pair[1]);
    }
}

KW_BUILTIN(F_variable_get_hash) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    RValue_AssignReal(&result, std::strcmp(name, "@@Dispose@@") == 0 ? -1.0 : Variable_SlotForName(name));
}

KW_BUILTIN(F_static_get) {
    (void)self, (void)other;
    KW_ARGS(1);
    VXObjectBase* found = nullptr;
    const RValue* v = &args[0];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && !IsInstanceObject(v->obj)) {
        found = v->obj->IsMethod() ? static_cast<CScriptRef*>(v->obj)->m_staticStruct : v->obj->m_prototype;
    } else if (RValue_Kind(v) == VALUE_OBJECT && v->obj) {
        found = Script_GetStaticStruct(static_cast<CInstance*>(v->obj)->id);
    } else {
        int32_t id = 0;
        if (SelectorOf(v, &id)) found = Script_GetStaticStruct(id);
    }
    if (found) RValue_AssignObject(&result, found);
}

KW_BUILTIN(F_static_set) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    VXObjectBase* object = Arg_GetStruct(args, 0);
    if (!object) return;
    VXObjectBase* staticStruct = Arg_GetStruct(args, 1);
    if (!staticStruct) return;
    for (VXObjectBase* p = staticStruct; p; p = p->m_prototype) {
        if (p == object) {
            RaiseRuntimeError("static_set :: infinite loop detected, unable to set");
            return;
        }
    }
    object->m_prototype = staticStruct;
    GC_WriteBarrier(object, staticStruct);
}

}  // namespace miscfn

void Fast_variable_struct_set(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value) {
    RValue args[3] = {*target, *name, *value};  // borrowed for the call
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    miscfn::F_struct_set(result, self, other, 3, args);
    RValue_Release(&result);
}

void Fast_variable_struct_remove(CInstance* self, CInstance* other, RValue* target, RValue* name) {
    RValue args[2] = {*target, *name};  // borrowed for the call
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    miscfn::F_struct_remove(result, self, other, 2, args);
    RValue_Release(&result);
}
