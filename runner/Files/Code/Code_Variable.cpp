#include "Files/Code/Code_Variable.h"

#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/IO/IO_Files.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

BuiltinVariableEntry BuiltinVariableTable[BUILTIN_VARIABLE_MAX];
int32_t BuiltinVariableCount = 0;
int32_t FirstGlobalBuiltinVariable = 0;

bool InstanceNotFound = false;
VXObjectBase* CurrentMemberHolder = nullptr;
bool ManagedObjectsActive = false;
int32_t ManagedReadOnlyDepth = 0;
const char* ManagedReadOnlyReason = "No error";

namespace {
HashStrMap* g_BuiltinNames = nullptr;

HashStrMap* BuiltinNames() {
    if (!g_BuiltinNames) g_BuiltinNames = HashStrMap::Create(8);
    return g_BuiltinNames;
}

bool IsInstance(const VXObjectBase* object) { return object && object->m_objectKind == OBJECT_KIND_INSTANCE; }
CInstance* AsInstance(VXObjectBase* object) { return IsInstance(object) ? static_cast<CInstance*>(object) : nullptr; }
bool IsBuiltinInstanceSlot(int32_t slot) { return slot >= 0 && slot < FirstGlobalBuiltinVariable; }
} // namespace

// ---------------------------------------------------------------------------------------------
// Built-in variables

void BuiltinVariables_Init() {
    BuiltinVariables_Free();
    HashStrMap::Destroy(g_BuiltinNames);
    g_BuiltinNames = HashStrMap::Create(8);
    FirstGlobalBuiltinVariable = 0;
}

bool BuiltinVariable_StandIn(CInstance*, int32_t, RValue* out) {
    RValue_AssignUndefined(out);
    return true;
}

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    if (BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        ShowMessageBoxUTF8("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& e = BuiltinVariableTable[BuiltinVariableCount];
    MemoryManager_Free(e.name);
    size_t n = std::strlen(name) + 1;
    e.name = static_cast<char*>(MemoryManager_Alloc(n, "Files/Code/Code_Variable", __LINE__, false));
    std::memcpy(e.name, name, n);
    e.getter = getter;
    e.setter = setter;
    e.settable = setter != nullptr;
    BuiltinNames()->Insert(name, BuiltinVariableCount);
    ++BuiltinVariableCount;
}

int32_t BuiltinVariable_Find(const char* name) {
    if (!name || !g_BuiltinNames) return -1;
    HashStrEntry* e = g_BuiltinNames->Find(name);
    return e ? e->value : -1;
}

const char* BuiltinVariable_GetName(int32_t id) {
    if (id < 0 || id >= BuiltinVariableCount) return "<unknown built-in variable>";
    return BuiltinVariableTable[id].name;
}

bool BuiltinVariable_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out) {
    RValue_Release(out);
    out->kind = VALUE_UNSET;
    if (id < 0 || id >= BuiltinVariableCount || !BuiltinVariableTable[id].getter) return false;
    return BuiltinVariableTable[id].getter(self, arrayIndex, out);
}

bool BuiltinVariable_Set(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value) {
    if (id < 0 || id >= BuiltinVariableCount || !BuiltinVariableTable[id].setter) return false;
    return BuiltinVariableTable[id].setter(self, arrayIndex, value);
}

void BuiltinVariables_Free() {
    for (BuiltinVariableEntry& e : BuiltinVariableTable) {
        MemoryManager_Free(e.name);
        e = BuiltinVariableEntry{};
    }
    BuiltinVariableCount = 0;
    MemoryManager_Free(GlobalFlags);
    GlobalFlags = nullptr;
    GlobalFlagsCount = 0;
    // The registrations start again with a new map.
    HashStrMap::Destroy(g_BuiltinNames);
    g_BuiltinNames = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Slots by name

int32_t Variable_FindSlot(const char* name) {
    if (!name || !UserNameMap) return -1;
    HashStrEntry* e = UserNameMap->Find(name);
    return e ? e->value : -1;
}

int32_t Variable_SlotForName(const char* name) {
    if (!name) return -1;
    int32_t slot = Variable_FindSlot(name);
    if (slot >= 0) return slot;
    slot = BuiltinVariable_Find(name);
    if (slot >= 0) return slot;
    return Variable_AppendUserName(name);
}

int32_t Variable_LookupSlot(const char* name) {
    int32_t slot = Variable_FindSlot(name);
    return slot >= 0 ? slot : BuiltinVariable_Find(name);
}

const char* Variable_GetName(int32_t slot) {
    if (slot < 0) return nullptr;
    if (slot < VARIABLE_SLOT_USER_BASE) return slot < BuiltinVariableCount ? BuiltinVariableTable[slot].name : nullptr;
    int32_t n = slot - VARIABLE_SLOT_USER_BASE;
    if (n < UserNameTableCount && UserNameTable[n]) return UserNameTable[n];
    if (UserNameMap)
        for (int32_t i = UserNameMap->capacity - 1; i >= 0; --i) {
            const HashStrEntry& e = UserNameMap->entries[i];
            if (e.hash && e.value == slot) return e.key;
        }
    if (n < InstanceNameTableCount && InstanceNameTable[n]) return InstanceNameTable[n];
    return nullptr;
}

const char* Variable_NameOfSlot(int32_t slot) {
    if (slot < VARIABLE_SLOT_USER_BASE) return BuiltinVariable_GetName(slot);
    int32_t n = slot - VARIABLE_SLOT_USER_BASE;
    if (g_NewReferenceFormat) {
        if (n < UserNameTableCount) return UserNameTable[n];
        if (UserNameMap)
            for (int32_t i = UserNameMap->capacity - 1; i >= 0; --i) {
                const HashStrEntry& e = UserNameMap->entries[i];
                if (e.hash && e.value == slot) return e.key;
            }
        return "<unknown variable>";
    }
    if (n < InstanceNameTableCount) return InstanceNameTable[n];
    return "<unknown variable>";
}

int32_t Variable_SlotForNameOfKind(const char* name, int32_t kind) {
    int32_t slot = BuiltinVariable_Find(name);
    if (slot >= 0) return slot;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return Variable_FindSlot(name);
    return -1;
}

uint8_t GlobalFlags_Get(int32_t slot) {
    int64_t n = static_cast<int64_t>(slot) - VARIABLE_SLOT_USER_BASE;
    return (GlobalFlags && n >= 0 && n < GlobalFlagsCount) ? GlobalFlags[n] : 0;
}

const char* Variable_OwnerNameForMessage(CInstance* self, CInstance* other, int32_t target, int32_t slot) {
    if (target == -6 || target == -8) {
        bool global = (slot >= VARIABLE_SLOT_USER_BASE && GlobalFlags_Get(slot) == 1) ||
                      (slot >= FirstGlobalBuiltinVariable && slot < 10000 && slot >= 0);
        target = global ? SELECTOR_GLOBAL : SELECTOR_SELF;
    }
    InstanceIterator it;
    it.Init(target, self, other, false);
    VXObjectBase* object = reinterpret_cast<VXObjectBase*>(it.Current());
    const char* name = nullptr;
    if (IsInstance(object)) {
        auto* instance = static_cast<CInstance*>(object);
        name = instance->objectDef ? instance->objectDef->name : nullptr;
    } else if (object) {
        if (object->m_objectKind == OBJECT_KIND_ACCESSOR_PAIR) return "accessor";
        if (object->m_objectKind == OBJECT_KIND_METHOD) return "function";
        name = object->m_className;
        if (name && std::strncmp(name, "kwl_Script_", 11) == 0) name += 11;
        if (name && std::strncmp(name, "___struct___", 12) == 0) return "struct";
    }
    if (!name) {
        InstanceNotFound = true;
        return "<unknown_object>";
    }
    return name;
}

// ---------------------------------------------------------------------------------------------
// Instance iteration

// Self, other and the global object are taken as given; instances must be live.
VXObjectBase* Instance_FindBySelector(int32_t selector, CInstance* self, CInstance* other) {
    InstanceIterator it;
    for (it.Init(selector, self, other, false); CInstance* i = it.Current(); it.Next()) {
        if (selector == SELECTOR_SELF || selector == SELECTOR_OTHER || selector == SELECTOR_GLOBAL) return i;
        if (i->IsLive()) return i;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Variable access

namespace {
struct HolderScope {
    VXObjectBase* saved;
    explicit HolderScope(VXObjectBase* holder) : saved(CurrentMemberHolder) { CurrentMemberHolder = holder; }
    ~HolderScope() { CurrentMemberHolder = saved; }
};

bool ReadMember(RValue* out, RValue* member, VXObjectBase* holder, VXObjectBase* self, int32_t index, int32_t flags) {
    HolderScope scope(holder);
    return RValue_ReadIndexed(out, member, reinterpret_cast<CInstance*>(self), index, flags & 1, (flags & 2) != 0);
}

const char* ObjectNameOf(int32_t objectIndex) {
    CObjectDef* object = Object_FindByIndex(objectIndex);
    return object ? object->name : "<undefined>";
}

// Live instances of an object index: the object list, then the changed-object list, then the
// activation set.
CInstance* FirstLiveOfObject(int32_t objectIndex) {
    CObjectDef* object = Object_FindByIndex(objectIndex);
    if (object)
        for (CInstance* i : object->instancesWithDescendants.ToVector())
            if (i->IsLive()) return i;
    for (CInstance* i : Instance_ChangedObjectList())
        if (i->IsLive() && Object_IsDescendantOf(i->object_index, objectIndex)) return i;
    for (CInstance* i : Instance_PendingActivationSet())
        if (i->IsLive() && Object_IsDescendantOf(i->object_index, objectIndex)) return i;
    return nullptr;
}

CInstance* FirstLiveOfRoom() {
    if (!g_CurrentRoom) return nullptr;
    for (CInstance* i : g_CurrentRoom->active)
        if (i && i->IsLive()) return i;
    return nullptr;
}

CInstance* LiveById(int32_t id) {
    CInstance* instance = Instance_FindById(id);
    return instance && !instance->IsDead() ? instance : nullptr;
}

void ReportFailedGet(int32_t selector, int32_t slot, int32_t index) {
    if (g_ArrayIndexError.occurred)
        RaiseRuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                          g_ArrayIndexError.length, selector, slot, slot, index);
    else if (InstanceNotFound)
        RaiseRuntimeError("Unable to find any instance for object index '%d' name '%s'", selector, ObjectNameOf(selector));
    else
        RaiseRuntimeError("Variable Get %d (%d, %d)", selector, slot, index);
}

bool ManagedInstance(VXObjectBase* object) {
    CInstance* instance = AsInstance(object);
    return instance && instance->objectDef && (instance->objectDef->flags & OBJECT_MANAGED);
}
} // namespace

bool Variable_GetOnObject(VXObjectBase* object, int32_t slot, int32_t index, RValue* out, int32_t flags) {
    if (!object) return false;
    if (IsBuiltinInstanceSlot(slot) && IsInstance(object))
        return BuiltinVariable_Get(static_cast<CInstance*>(object), slot, index, out);
    if (RValue* member = object->FindOwnMember(slot)) return ReadMember(out, member, object, object, index, flags);
    for (VXObjectBase* p = object->m_prototype; p; p = p->m_prototype)
        if (RValue* member = p->FindOwnMember(slot)) return ReadMember(out, member, p, object, index, flags);
    if (!(flags & 1)) {
        RValue_Release(out);
        out->kind = VALUE_UNSET;
        return false;
    }
    RValue* member = object->GetOrAddOwnMember(slot);
    RValue_MakeNewArray(member);
    if (member->arr) GC_WriteBarrier(object, member->arr->owner);
    return ReadMember(out, member, object, object, index, flags);
}

bool Variable_SetOnObject(VXObjectBase* object, int32_t slot, int32_t index, const RValue* value) {
    if (!object) return false;
    if (ManagedObjectsActive && ManagedInstance(object)) {
        const char* objectName = static_cast<CInstance*>(object)->objectDef->name;
        if (ManagedReadOnlyDepth > 0) {
            RaiseRuntimeError("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                              Variable_NameOfSlot(slot), objectName, ManagedReadOnlyReason);
            return true;
        }
        if (RValue_Kind(value) == VALUE_REF && Ref_Tag(value->v64) == REFTAG_INSTANCE) {
            CInstance* target = Instance_FindById(Ref_Index(value->v64));
            if (target && !(target->instanceFlags & INSTANCE_MANAGED)) {
                RaiseRuntimeError("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                                  target->objectDef ? target->objectDef->name : "<undefined>", Variable_NameOfSlot(slot),
                                  objectName);
                return true;
            }
        }
    }
    if (IsBuiltinInstanceSlot(slot) && IsInstance(object)) {
        if (slot < BuiltinVariableCount && BuiltinVariableTable[slot].settable)
            return BuiltinVariable_Set(static_cast<CInstance*>(object), slot, index, const_cast<RValue*>(value));
        RaiseRuntimeError("unable to set built in variable %s\n", BuiltinVariable_GetName(slot));
        return false;
    }
    GCContainerScope scope(object);
    RValue* member = object->FindOwnMember(slot);
    if (!member && object->m_prototype) {
        RValue* inherited = object->m_prototype->FindOwnMember(slot);
        // Native classes keep their accessors as object members of the prototype.
        uint32_t kind = inherited ? RValue_Kind(inherited) : VALUE_UNDEFINED;
        if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && inherited->obj &&
            inherited->obj->m_objectKind == OBJECT_KIND_PROPERTY)
            member = inherited;
    }
    if (!member) member = object->GetOrAddOwnMember(slot);
    RValue_WriteIndexed(member, value, reinterpret_cast<CInstance*>(object), index);
    return true;
}

bool Variable_GetOnObjectIndex(int32_t objectIndex, int32_t slot, int32_t index, RValue* out, int32_t flags) {
    if (CInstance* instance = FirstLiveOfObject(objectIndex)) return Variable_GetOnObject(instance, slot, index, out, flags);
    InstanceNotFound = true;
    return false;
}

bool Variable_GetOnSelector(int32_t selector, int32_t slot, int32_t index, RValue* out, int32_t flags) {
    InstanceNotFound = false;
    VXObjectBase* target = nullptr;
    if (selector == SELECTOR_ALL) target = FirstLiveOfRoom();
    else if (selector >= 0 && selector < VARIABLE_SLOT_USER_BASE) return Variable_GetOnObjectIndex(selector, slot, index, out, flags);
    else if (selector >= VARIABLE_SLOT_USER_BASE) target = LiveById(selector);
    if (!target) {
        InstanceNotFound = true;
        return false;
    }
    return Variable_GetOnObject(target, slot, index, out, flags);
}

bool Variable_GetOnId(int32_t selector, int32_t slot, int32_t index, RValue* out, int32_t flags) {
    InstanceNotFound = false;
    g_ArrayIndexError.occurred = false;
    bool ok;
    if (selector >= VARIABLE_SLOT_USER_BASE) {
        CInstance* instance = LiveById(selector);
        if (!instance) return true;
        ok = Variable_GetOnObject(instance, slot, index, out, flags);
    } else if (selector >= 0) {
        ok = Variable_GetOnObjectIndex(selector, slot, index, out, flags);
    } else if (selector == SELECTOR_GLOBAL) {
        ok = Variable_GetOnObject(GlobalObject, slot, index, out, flags);
    } else if (selector == SELECTOR_NOONE) {
        RValue_Release(out);
        RValue_InitUndefined(out);
        return true;
    } else if (selector == SELECTOR_ALL) {
        if (!g_CurrentRoom) return false;
        CInstance* instance = FirstLiveOfRoom();
        ok = instance && Variable_GetOnObject(instance, slot, index, out, flags);
        if (!instance) InstanceNotFound = true;
    } else {
        return false;
    }
    if (!ok) ReportFailedGet(selector, slot, index);
    return ok;
}

bool Variable_GetOnTargetChecked(const RValue* target, int32_t slot, int32_t index, RValue* out, int32_t flags) {
    if (target->kind == VALUE_OBJECT) {
        InstanceNotFound = false;
        g_ArrayIndexError.occurred = false;
        if (Variable_GetOnObject(target->obj, slot, index, out, flags)) return true;
        CInstance* instance = AsInstance(target->obj);
        int32_t objectIndex = instance ? instance->object_index : -1;
        if (g_ArrayIndexError.occurred)
            RaiseRuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                              g_ArrayIndexError.length, objectIndex, slot, slot, index);
        else if (InstanceNotFound)
            RaiseRuntimeError("Unable to find any instance for object index '%d' name '%s'", objectIndex, ObjectNameOf(objectIndex));
        else
            RaiseRuntimeError("Unable to get variable %s from object %p\n", Variable_NameOfSlot(slot),
                              static_cast<void*>(target->obj));
        return false;
    }
    int32_t selector;
    switch (RValue_Kind(target)) {
    case VALUE_INT32:
    case VALUE_REF:
        selector = target->v32;
        break;
    case VALUE_REAL:
        selector = static_cast<int32_t>(Real_ToInt64(target->real));
        break;
    default:
        selector = RValue_ToInt32(target);
        break;
    }
    return Variable_GetOnId(selector, slot, index, out, flags);
}

void Variable_GetOnTarget(const RValue* target, int32_t slot, int32_t index, RValue* out, CInstance* self, CInstance* other) {
    switch (RValue_Kind(target)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int32_t selector = RValue_ToInt32(target);
        if (selector == SELECTOR_OTHER) selector = other ? other->id : selector;
        else if (selector == SELECTOR_SELF) selector = self ? self->id : selector;
        g_ArrayIndexError.occurred = false;
        if (!Variable_GetOnSelector(selector, slot, index, out, 0)) ReportFailedGet(selector, slot, index);
        return;
    }
    case VALUE_OBJECT:
        Variable_GetOnObject(target->obj, slot, index, out, 0);
        return;
    default:
        return;
    }
}

bool Variable_SetOnTarget(const RValue* target, int32_t slot, int32_t index, const RValue* value) {
    switch (RValue_Kind(target)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return Variable_SetOnId(RValue_ToInt32(target), slot, index, value);
    case VALUE_OBJECT:
        return Variable_SetOnObject(target->obj, slot, index, value);
    default:
        return false;
    }
}

bool Variable_SetOnId(int32_t selector, int32_t slot, int32_t index, const RValue* value) {
    if (selector == SELECTOR_ALL) {
        if (!g_CurrentRoom) return false;
        bool result = false, any = false;
        for (CInstance* i : g_CurrentRoom->active)
            if (i->IsLive()) {
                any = true;
                result = Variable_SetOnObject(i, slot, index, value);
            }
        if (!any) RaiseRuntimeError("Unable to find any instance for object index '%d'", selector);
        return result;
    }
    if (selector < 0) return false;
    if (selector < VARIABLE_SLOT_USER_BASE) {
        bool result = false, found = false;
        CObjectDef* object = Object_FindByIndex(selector);
        if (object) {
            std::vector<CInstance*> list = object->instancesWithDescendants.ToVector();
            for (CInstance* i : list)
                if (i->IsLive()) {
                    found = true;
                    result = Variable_SetOnObject(i, slot, index, value);
                }
        }
        for (auto* source : {&Instance_ChangedObjectList(), &Instance_PendingActivationSet()}) {
            std::vector<CInstance*> list = *source;
            for (CInstance* i : list) {
                if (!Object_IsDescendantOf(i->object_index, selector)) continue;
                found = true;
                if (i->IsLive()) result = Variable_SetOnObject(i, slot, index, value);
            }
        }
        if (!found)
            RaiseRuntimeError("Unable to find any instance for object index '%d' name '%s'", selector,
                              object ? object->name : "(null)");
        return result;
    }
    if (CInstance* instance = LiveById(selector)) return Variable_SetOnObject(instance, slot, index, value);
    RaiseRuntimeError("Unable to find any instance for object index '%d'", selector);
    return false;
}

namespace {
void WritePlainMember(VXObjectBase* object, int32_t slot, int32_t index, const RValue* value) {
    GCContainerScope scope(object);
    RValue_WriteIndexed(object->GetOrAddOwnMember(slot), value, reinterpret_cast<CInstance*>(object), index);
}
} // namespace

void Variable_SetMemberOnTarget(const RValue* target, int32_t slot, int32_t index, const RValue* value) {
    if (target->kind == VALUE_OBJECT) Variable_SetOnObject(target->obj, slot, index, value);
    else Variable_SetMemberOnSelector(RValue_ToInt32(target), slot, index, value);
}

bool Variable_SetMemberOnSelector(int32_t selector, int32_t slot, int32_t index, const RValue* value) {
    if (selector == SELECTOR_ALL) {
        if (g_CurrentRoom) {
            for (CInstance* i : g_CurrentRoom->active)
                if (i->IsLive()) WritePlainMember(i, slot, index, value);
        }
        return true;
    }
    if (selector < 0) return false;
    if (selector >= VARIABLE_SLOT_USER_BASE) {
        if (CInstance* instance = LiveById(selector)) WritePlainMember(instance, slot, index, value);
        return true;
    }
    if (CObjectDef* object = Object_FindByIndex(selector)) {
        std::vector<CInstance*> list = object->instancesWithDescendants.ToVector();
        for (CInstance* i : list)
            if (i->IsLive()) WritePlainMember(i, slot, index, value);
    }
    std::vector<CInstance*> changed = Instance_ChangedObjectList();
    for (CInstance* i : changed)
        if (i->IsLive() && Object_IsDescendantOf(i->object_index, selector)) WritePlainMember(i, slot, index, value);
    return true;
}

bool Global_GetVariable(int32_t slot, int32_t index, RValue* out, int32_t flags) {
    VXObjectBase* global = GlobalObject;
    if (!global || global->m_capacityHint == 0) return false;
    RValue* member = global->GetOrAddOwnMember(slot);
    if ((flags & 1) && RValue_Kind(member) != VALUE_ARRAY) {
        RValue_MakeNewArray(member);
        if (member->arr) GC_WriteBarrier(global, member->arr->owner);
    }
    ReadMember(out, member, global, global, index, flags);
    if (RValue_Kind(out) == VALUE_UNSET) {
        int32_t function = -1;
        const char* name = Variable_GetName(slot);
        if (name && Function_Find(name, &function) && function >= 0 && function < g_BuiltinFunctionCount) {
            RValue_NewMethodObject(out);
            if (auto* method = static_cast<CScriptRef*>(out->obj)) {
                method->m_nativeFunction = g_BuiltinFunctions[function].implementation;
                method->m_functionName = g_BuiltinFunctions[function].name;
            }
        }
    }
    return true;
}

void Global_SetVariable(int32_t slot, int32_t index, const RValue* value) {
    VXObjectBase* global = GlobalObject;
    if (!global || global->m_capacityHint == 0) return;
    GCContainerScope scope(global);
    RValue* member = global->GetOrAddOwnMember(slot);
    bool wasUnset = RValue_Kind(member) == VALUE_UNSET;
    uint32_t flagsWord = member->flags;
    RValue_WriteIndexed(member, value, reinterpret_cast<CInstance*>(global), index);
    member->flags = wasUnset ? MEMBER_ATTRIBUTES_DATA : flagsWord;
}

VXObjectBase* Instance_FindByIdOrObject(int64_t n) {
    CObjectDef* object = n >= 0 && n < VARIABLE_SLOT_USER_BASE ? Object_FindByIndex(static_cast<int32_t>(n)) : nullptr;
    if (object) {
        bool ownLive = false;
        for (CInstance* i : object->instances.ToVector()) ownLive = ownLive || i->IsLive();
        if (ownLive) {
            int32_t objectIndex = static_cast<int32_t>(n);
            for (CInstance* i : Instance_PendingActivationSet())
                if (i->IsLive() && Object_IsDescendantOf(i->object_index, objectIndex)) return i;
            for (CInstance* i : Instance_ChangedObjectList())
                if (i->IsLive() && Object_IsDescendantOf(i->object_index, objectIndex)) return i;
            for (CInstance* i : object->instancesWithDescendants.ToVector())
                if (i->IsLive()) return i;
        }
    }
    if (n >= INT32_MIN && n <= INT32_MAX)
        if (CInstance* instance = Instance_FindById(static_cast<int32_t>(n))) return instance;
    RaiseRuntimeError("Unable to find any instance for object index '%d' name '%s'", static_cast<int32_t>(n),
                      object ? object->name : "(null)");
    return nullptr;
}
