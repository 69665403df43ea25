// Variable and stack instructions: pushes, pops, popz, dup and the 0xFF group.
#include <cstring>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

constexpr uint32_t REF_ELEMENT = 1u << 28;
constexpr uint32_t REF_SCOPE_IN_WORD = 1u << 29;
constexpr uint32_t REF_INSTANCE_ID = 1u << 30;
constexpr uint32_t REF_NO_INDEX = 1u << 31;

inline VXObjectBase* Obj(CInstance* i) { return reinterpret_cast<VXObjectBase*>(i); }

RValue MakeUnset() {
    RValue v;
    v.flags = 0;
    RValue_InitUnset(&v);
    return v;
}

RValue MakeUndefined() {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    return v;
}

const char* SlotName(int32_t slot) {
    const char* name = slot >= 0 ? Variable_GetName(slot) : nullptr;
    return name ? name : "<unknown variable>";
}

// The decoded reference items of a push or pop.
struct Access {
    int32_t slot = -1;
    int32_t scope = -1;
    int32_t index = ARRAY_INDEX_NONE;
    RValue target{};    // scope -9 (owned)
    RValue container{}; // scope -10 (owned)
    RValue key{};       // scope -10 (owned)
    bool element = false;
    uint8_t* after = nullptr; // the stack pointer above the popped reference items
};

void ReleaseAccess(Access& a) {
    if (a.scope == -9) RValue_Release(&a.target);
    if (a.scope == -10) {
        RValue_Release(&a.container);
        RValue_Release(&a.key);
    }
}

// Pops the index, the scope and the target items that the reference calls for.
void DecodeAccess(Access& a, uint32_t word, const uint32_t* ref, uint8_t* sp, bool forPush) {
    uint32_t r = ref ? *ref : (REF_SCOPE_IN_WORD | REF_NO_INDEX | 0x7FFFFFFu);
    a.slot = ref ? static_cast<int32_t>(r & 0x7FFFFFFu) : -1;
    a.element = (r & REF_ELEMENT) != 0;
    bool popIndex = !(r & REF_NO_INDEX) || (forPush && (r & REF_NO_INDEX) && (r & REF_ELEMENT) && ref);
    if (popIndex) {
        a.index = Get<int32_t>(sp);
        sp += 4;
    }
    if (r & REF_SCOPE_IN_WORD) {
        a.scope = VM_Field16(word);
    } else {
        a.scope = Get<int32_t>(sp);
        sp += 4;
    }
    if (r & REF_INSTANCE_ID) a.scope += 100000;
    if (a.scope == -9) {
        a.target = Get<RValue>(sp);
        sp += 16;
    } else if (a.scope == -10) {
        a.container = Get<RValue>(sp);
        a.key = Get<RValue>(sp + 16);
        sp += 32;
    }
    a.after = sp;
}

// The object a -9 target names; null after reporting when it names nothing.
VXObjectBase* TargetObject(const RValue& t, int32_t slot, VMFrame* frame, bool& undefinedResult) {
    undefinedResult = false;
    switch (RValue_Kind(&t)) {
    case VALUE_PTR:
    case VALUE_OBJECT: return t.obj;
    case VALUE_STRING:
        RaiseRuntimeError("Unable to use string \"%s\" as struct", RValue_StringOrEmpty(&t));
        return nullptr;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: {
        if (VMTolerateBadReferences) {
            undefinedResult = true;
            return nullptr;
        }
        char text[512];
        std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>", SlotName(slot), -9,
                      slot);
        if (RValue_Kind(&t) == VALUE_UNSET) ThrowReferenceError(text);
        else RaiseRuntimeErrorText(text);
        return nullptr;
    }
    default: {
        int32_t id = RValue_ToInt32(&t);
        VXObjectBase* found = Instance_FindBySelector(id, frame->self, frame->other);
        if (!found) RaiseRuntimeError("Unable to find instance for object index %d", id);
        return found;
    }
    }
}

VXObjectBase* LocalsMember(VMFrame* frame, int32_t slot, RValue** member) {
    VXObjectBase* locals = frame->locals;
    if (!locals || locals->m_capacityHint == 0) return nullptr;
    *member = locals->GetOrAddOwnMember(slot);
    return locals;
}

VXObjectBase* StaticStructOf(VMFrame* frame) {
    CCode* code = frame->code;
    if (!code) return nullptr;
    if (!code->m_staticStruct) {
        code->m_staticStruct = StaticStruct_Create();
        code->m_staticStruct->m_className = code->m_name;
        if (CScript* script = Script_GetByIndex(code->m_index)) script->m_staticStruct = code->m_staticStruct;
    }
    return code->m_staticStruct;
}

// Argument n of the running call (scope -15), null outside the arguments.
RValue* ArgumentCell(int32_t slot, int32_t& index) {
    int32_t n;
    if (slot == FirstGlobalBuiltinVariable + 1) {
        n = index;
        index = ARRAY_INDEX_NONE;
    } else if (slot >= FirstGlobalBuiltinVariable + 2) {
        n = slot - FirstGlobalBuiltinVariable - 2;
    } else {
        return nullptr;
    }
    if (n < 0 || n >= VMCurrentArgCount || !VMCurrentArgs) return nullptr;
    return &VMCurrentArgs[n];
}

RValue* CapturedArgument(VMFrame* frame, int32_t slot) {
    int32_t depth = (slot >> 8) & 0xFF;
    int32_t number = slot & 0xFF;
    if (depth == 0) return number < VMCurrentArgCount && VMCurrentArgs ? &VMCurrentArgs[number] : nullptr;
    VXObjectBase* locals = frame->locals;
    for (int32_t k = 0; k < depth && locals; ++k) locals = locals->m_poolPrev;
    if (!locals) return nullptr;
    RValue* arguments = locals->FindOwnMember(0);
    if (!arguments || RValue_Kind(arguments) != VALUE_OBJECT || !arguments->obj) return nullptr;
    RValue* elements = arguments->obj->FindOwnMember(1);
    if (!elements || RValue_Kind(elements) != VALUE_OBJECT || !elements->obj) return nullptr;
    return elements->obj->FindOwnMember(number);
}

bool ReadByScope(VMFrame* frame, Access& a, RValue* out, bool& notFoundReported) {
    int32_t rf = a.element ? 3 : 0;
    CInstance* self = frame->self;
    switch (a.scope) {
    case -1: return Variable_GetOnObject(Obj(self), a.slot, a.index, out, rf);
    case -2: return Variable_GetOnObject(Obj(frame->other), a.slot, a.index, out, rf);
    case -4: InstanceNotFound = true; return false;
    case -5: return Global_GetVariable(a.slot, a.index, out, rf);
    case -6:
        if (a.slot >= VARIABLE_SLOT_USER_BASE && GlobalFlags_Get(a.slot)) return Global_GetVariable(a.slot, a.index, out, rf);
        if (a.slot >= FirstGlobalBuiltinVariable && a.slot < 10000)
            return BuiltinVariable_Get(self, a.slot, a.index, out);
        return Variable_GetOnObject(Obj(self), a.slot, a.index, out, rf);
    case -7: {
        RValue* member = nullptr;
        VXObjectBase* locals = LocalsMember(frame, a.slot, &member);
        if (!locals) return false;
        if (a.element && RValue_Kind(member) != VALUE_ARRAY) {
            RValue_MakeNewArray(member);
            if (member->arr) GC_WriteBarrier(locals, reinterpret_cast<VXObjectBase*>(member->arr->owner));
        }
        VXObjectBase* saved = CurrentMemberHolder;
        CurrentMemberHolder = locals;
        bool ok = RValue_ReadIndexed(out, member, self, a.index, a.element, a.element);
        CurrentMemberHolder = saved;
        return ok;
    }
    case -8:
        if (a.slot >= VARIABLE_SLOT_USER_BASE && frame->locals) {
            RValue* member = frame->locals->GetOrAddOwnMember(a.slot);
            if (RValue_ReadIndexed(out, member, self, a.index, a.element, a.element) && RValue_Kind(out) != VALUE_UNSET)
                return true;
        }
        return Variable_GetOnObject(Obj(self), a.slot, a.index, out, rf);
    case -9: {
        bool undefinedResult = false;
        VXObjectBase* object = TargetObject(a.target, a.slot, frame, undefinedResult);
        if (undefinedResult) {
            RValue_InitUndefined(out);
            return true;
        }
        if (!object) {
            notFoundReported = true;
            return false;
        }
        return Variable_GetOnObject(object, a.slot, a.index, out, rf);
    }
    case -10: {
        RValue& c = a.container;
        switch (RValue_Kind(&c)) {
        case VALUE_ARRAY: {
            bool ok = RValue_ReadIndexed(out, &c, self, Real_ToInt32(RValue_ToReal(&a.key)), false, false);
            if (RValue_Kind(out) == VALUE_UNSET) RValue_InitUndefined(out);
            return ok;
        }
        case VALUE_OBJECT:
        case VALUE_PTR: {
            if (!c.obj) return false;
            if (c.obj->m_className && std::strcmp(c.obj->m_className, "Array") == 0) {
                VXObjectBase_ReadNamedMember(&c, &a.key, out);
            } else {
                char* name = RValue_PrintToNewText(&a.key);
                VXObjectBase_GetProperty(c.obj, out, name ? name : "");
                MemoryManager_Free(name);
            }
            if (RValue_Kind(out) == VALUE_UNSET) RValue_InitUndefined(out);
            return true;
        }
        case VALUE_UNDEFINED:
        case VALUE_UNSET: {
            char text[512];
            std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                          SlotName(a.slot), -10, a.slot);
            if (RValue_Kind(&c) == VALUE_UNSET) ThrowReferenceError(text);
            else RaiseRuntimeErrorText(text);
            notFoundReported = true;
            return false;
        }
        default: {
            bool undefinedResult = false;
            VXObjectBase* object = TargetObject(c, a.slot, frame, undefinedResult);
            if (undefinedResult) {
                RValue_InitUndefined(out);
                return true;
            }
            if (!object) return false;
            return Variable_GetOnObject(object, a.slot, a.index, out, rf);
        }
        }
    }
    case -13: {
        RValue* cell = CapturedArgument(frame, a.slot);
        if (!cell) {
            RValue_InitUndefined(out);
            return true;
        }
        RValue_Copy(out, cell);
        return true;
    }
    case -14: return true; // pushes unset, which fails as not set
    case -15: {
        int32_t index = a.index;
        if (a.slot < FirstGlobalBuiltinVariable + 1) return false;
        RValue* cell = ArgumentCell(a.slot, index);
        if (!cell) {
            RValue_InitUndefined(out);
            return true;
        }
        return RValue_ReadIndexed(out, cell, self, index, a.element, a.element);
    }
    case -16: return Variable_GetOnObject(StaticStructOf(frame), a.slot, a.index, out, rf);
    default:
        if (a.scope == -3 || a.scope >= 0) {
            bool ok = Variable_GetOnSelector(a.scope, a.slot, a.index, out, rf);
            if (!ok && InstanceNotFound) {
                RaiseRuntimeError("Unable to find any instance for object index '%d' name '%s'", a.scope,
                                  Variable_OwnerNameForMessage(self, frame->other, a.scope, a.slot));
                notFoundReported = true;
            }
            return ok;
        }
        return Variable_GetOnSelector(a.scope, a.slot, a.index, out, rf);
    }
}

} // namespace

// --- Pushes --------------------------------------------------------------------------------

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame*) {
    Put<int32_t>(sp - 4, VM_Field16(word));
    return sp - 4;
}

namespace {

uint8_t* PushString(uint8_t* sp, const uint8_t* const* table, int32_t count, int32_t index) {
    RValueString* record = nullptr;
    if (table && index >= 0 && index < count && table[index]) {
        const uint8_t* entry = table[index];
        uint32_t length = Get<uint32_t>(entry);
        record = static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), "Files/Code/VM_Exec", __LINE__, false));
        RValueString_InitBuffer(record, length);
        if (length) std::memcpy(record->text, entry + 4, length);
    }
    Put<RValueString*>(sp - 8, record);
    return sp - 8;
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    GC_PushContainer(nullptr);
    uint32_t ref = 0;
    const bool hasRef = VM_Op(word) != 0x80;
    if (hasRef) ref = Get<uint32_t>(operand);
    Access a;
    DecodeAccess(a, word, hasRef ? &ref : nullptr, sp, true);
    InstanceNotFound = false;
    g_ArrayIndexError.occurred = false;
    RValue out = MakeUnset();
    bool notFoundReported = false;
    bool ok;
    try {
        ok = ReadByScope(frame, a, &out, notFoundReported);
    } catch (...) {
        ReleaseAccess(a);
        GC_PopContainers(1);
        throw;
    }
    ReleaseAccess(a);
    uint8_t* at = a.after - 16;
    if (VMExceptionPending) {
        Put<RValue>(at, MakeUndefined());
        GC_PopContainers(1);
        return at;
    }
    if (RValue_Kind(&out) == VALUE_UNSET && !notFoundReported && (ok || !g_ArrayIndexError.occurred)) {
        GC_PopContainers(1);
        VM_Error(frame, "Variable %s.%s(%d, %d) not set before reading it.",
                 Variable_OwnerNameForMessage(frame->self, frame->other, a.scope, a.slot), SlotName(a.slot), a.slot,
                 a.index);
        Put<RValue>(at, MakeUndefined());
        return at;
    }
    if (!ok && !notFoundReported) {
        GC_PopContainers(1);
        if (g_ArrayIndexError.occurred) {
            VM_Error(frame, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, a.scope, SlotName(a.slot), a.slot, a.index);
        } else if (InstanceNotFound) {
            VM_Error(frame, "Unable to find any instance for object index '%d' name '%s'", a.scope,
                     Variable_OwnerNameForMessage(frame->self, frame->other, a.scope, a.slot));
        } else {
            VM_Error(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", a.scope, SlotName(a.slot), a.slot, a.index);
        }
        RValue_Release(&out);
        Put<RValue>(at, MakeUndefined());
        return at;
    }
    Put<RValue>(at, out);
    GC_PopContainers(1);
    return at;
}

} // namespace

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    switch (VM_Type1(word)) {
    case VMT_DOUBLE:
    case VMT_INT64: std::memcpy(sp - 8, operand, 8); return sp - 8;
    case VMT_FLOAT:
    case VMT_INT32:
    case VMT_BOOL: std::memcpy(sp - 4, operand, 4); return sp - 4;
    case VMT_IMMEDIATE: Put<int32_t>(sp - 4, VM_Field16(word)); return sp - 4;
    case VMT_STRING: return PushString(sp, VMStringTable, VMStringTableCount, Get<int32_t>(operand));
    case VMT_DEBUGSTRING: return PushString(sp, VMDebugStringTable, VMDebugStringTableCount, Get<int32_t>(operand));
    case VMT_VARIABLE: return PushVariable(word, sp, operand, frame);
    default: return sp;
    }
}

// Pushes a copy of an own member; a missing or unset one is an error and pushes undefined.
uint8_t* PushOwnMember(uint8_t* sp, VMFrame* frame, VXObjectBase* owner, int32_t slot, const char* message) {
    RValue* member = owner ? owner->FindOwnMember(slot) : nullptr;
    RValue out = MakeUndefined();
    if (!member || RValue_Kind(member) == VALUE_UNSET) VM_Error(frame, message, SlotName(slot), slot);
    else RValue_Copy(&out, member);
    Put<RValue>(sp - 16, out);
    return sp - 16;
}

uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t slot = static_cast<int32_t>(Get<uint32_t>(operand) & 0x7FFFFFFu);
    return PushOwnMember(sp, frame, frame->locals, slot, "local variable %s(%d) not set before reading it.");
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t slot = static_cast<int32_t>(Get<uint32_t>(operand) & 0x7FFFFFFu);
    return PushOwnMember(sp, frame, GlobalObject, slot,
                         "global variable name '%s' index (%d) not set before reading it.");
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t slot = static_cast<int32_t>(Get<uint32_t>(operand) & 0x7FFFFFFu);
    if (slot >= BuiltinVariableCount) {
        VM_Error(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", slot, BuiltinVariableCount);
        Put<RValue>(sp - 16, MakeUndefined());
        return sp - 16;
    }
    RValue out;
    out.flags = 0;
    RValue_InitReal(&out, 0.0);
    VXObjectBase* self = Obj(frame->self);
    CInstance* instance = self && self->m_objectKind == OBJECT_KIND_INSTANCE ? frame->self : nullptr;
    BuiltinVariable_Get(instance, slot, ARRAY_INDEX_NONE, &out);
    Put<RValue>(sp - 16, out);
    return sp - 16;
}

// --- pop -----------------------------------------------------------------------------------

namespace {

// Stores by scope; false when the store failed.
bool StoreByScope(VMFrame* frame, Access& a, RValue* value, bool deleting, int32_t& deleteAnswer) {
    CInstance* self = frame->self;
    switch (a.scope) {
    case -1: return Variable_SetOnObject(Obj(self), a.slot, a.index, value);
    case -2: return Variable_SetOnObject(Obj(frame->other), a.slot, a.index, value);
    case -5: Global_SetVariable(a.slot, a.index, value); return true;
    case -6:
        if (a.slot >= VARIABLE_SLOT_USER_BASE && GlobalFlags_Get(a.slot)) {
            Global_SetVariable(a.slot, a.index, value);
            return true;
        }
        if (a.slot >= FirstGlobalBuiltinVariable && a.slot < 10000) {
            if (!BuiltinVariable_Set(self, a.slot, a.index, value))
                RaiseRuntimeError("unable to set built in variable %s\n", SlotName(a.slot));
            return true;
        }
        return Variable_SetOnObject(Obj(self), a.slot, a.index, value);
    case -7: {
        RValue* member = nullptr;
        VXObjectBase* locals = LocalsMember(frame, a.slot, &member);
        if (deleting) {
            deleteAnswer = locals && RValue_Kind(member) == VALUE_UNDEFINED ? 1 : 0;
            return true;
        }
        if (!locals) return true; // the value is dropped
        GC_PushContainer(locals);
        RValue_WriteIndexed(member, value, self, a.index);
        GC_PopContainers(1);
        return true;
    }
    case -8:
        if (a.slot >= VARIABLE_SLOT_USER_BASE && GlobalFlags_Get(a.slot)) {
            Global_SetVariable(a.slot, a.index, value);
            return true;
        }
        return Variable_SetOnObject(Obj(self), a.slot, a.index, value);
    case -9: {
        switch (RValue_Kind(&a.target)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: return Variable_SetOnId(RValue_ToInt32(&a.target), a.slot, a.index, value);
        case VALUE_PTR:
        case VALUE_OBJECT: return Variable_SetOnObject(a.target.obj, a.slot, a.index, value);
        default:
            if (VMTolerateBadReferences) return true;
            RaiseRuntimeError("Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>", SlotName(a.slot), -9, a.slot);
            return true;
        }
    }
    case -10: {
        RValue& c = a.container;
        if (RValue_Kind(&c) == VALUE_ARRAY) {
            RValue_WriteIndexed(&c, value, self, Real_ToInt32(RValue_ToReal(&a.key)));
            return true;
        }
        if ((RValue_Kind(&c) == VALUE_OBJECT || RValue_Kind(&c) == VALUE_PTR) && c.obj) {
            char* name = RValue_PrintToNewText(&a.key);
            if (!name) {
                RaiseRuntimeError("could not convert array-style access key to a string");
                return true;
            }
            if (deleting) {
                RValue ignored = MakeUndefined();
                if (c.obj->m_deleteProperty) c.obj->m_deleteProperty(c.obj, &ignored, name, false);
                RValue_Release(&ignored);
            } else {
                VXObjectBase_Put(c.obj, value, name, false);
            }
            MemoryManager_Free(name);
            return true;
        }
        if (deleting && RValue_Kind(&c) == VALUE_UNSET) {
            ThrowReferenceError("Cannot find variable to delete");
            return true;
        }
        if (!VMTolerateBadReferences) {
            char* key = RValue_PrintToNewText(&a.key);
            std::string text = key ? key : "";
            MemoryManager_Free(key);
            RaiseRuntimeError("Variable %s[%s](%d, %d) cannot be resolved.", "<unknown_object>", text.c_str(), -10, a.slot);
        }
        return true;
    }
    case -13: {
        if (deleting) {
            deleteAnswer = 0;
            return true;
        }
        RValue* cell = CapturedArgument(frame, a.slot);
        if (!cell) {
            VM_Error(frame, "Unable to find any instance for argument scope '%d / %d'", a.slot & 0xFF, (a.slot >> 8) & 0xFF);
            return true;
        }
        RValue_Release(cell);
        RValue_Copy(cell, value);
        return true;
    }
    case -15: {
        int32_t index = a.index;
        RValue* cell = ArgumentCell(a.slot, index);
        if (!cell) return false;
        // Argument values are borrowed: a string gains its own reference before the write.
        if (RValue_Kind(cell) == VALUE_STRING && cell->str) ++cell->str->refCount;
        RValue_WriteIndexed(cell, value, self, index);
        return true;
    }
    case -16: {
        VXObjectBase* statics = StaticStructOf(frame);
        if (!statics) return false;
        if (RValue* member = statics->FindOwnMember(a.slot)) {
            GC_PushContainer(statics);
            RValue_WriteIndexed(member, value, self, a.index);
            GC_PopContainers(1);
            return true;
        }
        return Variable_SetOnObject(statics, a.slot, a.index, value);
    }
    default:
        if (a.scope >= 0) return Variable_SetOnId(a.scope, a.slot, a.index, value);
        VM_Error(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", a.scope, SlotName(a.slot));
        return true;
    }
}

} // namespace

uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if (t1 == VMT_IMMEDIATE) {
        int32_t size = t2 == VMT_DOUBLE || t2 == VMT_STRING ? 8 : t2 == VMT_FLOAT || t2 == VMT_INT32 ? 4 : t2 == VMT_VARIABLE ? 16 : 0;
        int32_t a = static_cast<int8_t>(word & 0xFF) * 4;
        int32_t b = static_cast<int8_t>((word >> 8) & 0xFF) * 4;
        if (a < 0 || size == 0) return sp + b;
        uint8_t saved[16];
        std::memcpy(saved, sp, size);
        std::memmove(sp, sp + size, a);
        std::memcpy(sp + a, saved, size);
        return sp + b;
    }
    if (t1 != VMT_VARIABLE && t1 != VMT_INT32) {
        VM_Error(frame, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    const bool hasRef = VM_Op(word) == 0x45;
    uint32_t ref = hasRef ? Get<uint32_t>(operand) : 0;
    const int32_t valueSize = VMStackSize[t2];
    Access a;
    uint8_t* valueAt;
    if (t1 == VMT_VARIABLE) {
        DecodeAccess(a, word, hasRef ? &ref : nullptr, sp, false);
        valueAt = a.after;
    } else {
        valueAt = sp;
        DecodeAccess(a, word, hasRef ? &ref : nullptr, sp + valueSize, false);
    }
    RValue value = MakeUnset();
    bool deleting = false;
    switch (t2) {
    case VMT_DOUBLE: RValue_InitReal(&value, Get<double>(valueAt)); break;
    case VMT_FLOAT: RValue_InitReal(&value, Get<float>(valueAt)); break;
    case VMT_INT32: RValue_InitReal(&value, Get<int32_t>(valueAt)); break;
    case VMT_INT64:
        if (t1 == VMT_VARIABLE) RValue_InitInt64(&value, Get<int64_t>(valueAt));
        else RValue_InitReal(&value, static_cast<double>(Get<int64_t>(valueAt)));
        break;
    case VMT_BOOL: RValue_InitBool(&value, Get<int32_t>(valueAt) != 0); break;
    case VMT_VARIABLE: value = Get<RValue>(valueAt); break;
    case VMT_STRING: value.kind = VALUE_STRING; value.str = Get<RValueString*>(valueAt); break;
    case VMT_DELETE: deleting = true; break;
    case VMT_NONE: break;
    default:
        ReleaseAccess(a);
        VM_Error(frame, "Pop :: Execution Engine");
        return sp;
    }
    if (a.element) value.flags &= ~2u;
    uint8_t* top = t1 == VMT_VARIABLE ? valueAt + valueSize : a.after;
    if (deleting && a.scope == -9 && RValue_Kind(&a.target) == VALUE_UNSET) {
        ReleaseAccess(a);
        ThrowReferenceError("Cannot find variable to delete");
        return top;
    }
    g_ArrayIndexError.occurred = false;
    int32_t deleteAnswer = -1; // -7 and -13 with the delete marker push a bool
    bool ok;
    try {
        ok = StoreByScope(frame, a, &value, deleting, deleteAnswer);
    } catch (...) {
        ReleaseAccess(a);
        RValue_Release(&value);
        throw;
    }
    ReleaseAccess(a);
    if (g_ArrayIndexError.occurred) {
        RValue_Release(&value);
        VM_Error(frame, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayIndexError.index, g_ArrayIndexError.length, a.scope, SlotName(a.slot), a.slot, a.index);
        return top;
    }
    if (!ok) {
        RValue_Release(&value);
        if (ManagedReadOnlyDepth >= 1)
            VM_Error(frame, "Pop :: Execution Error - Variable set failed %s. %s", SlotName(a.slot),
                     ManagedReadOnlyReason ? ManagedReadOnlyReason : "");
        else
            VM_Error(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?", SlotName(a.slot));
        return top;
    }
    RValue_Release(&value);
    if (deleteAnswer >= 0) {
        Put<int32_t>(top - 4, deleteAnswer);
        return top - 4;
    }
    return top;
}

uint8_t* VM_FastPopLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    uint32_t ref = Get<uint32_t>(operand);
    int32_t slot = static_cast<int32_t>(ref & 0x7FFFFFFu);
    int32_t index = ARRAY_INDEX_NONE;
    if (!(ref & REF_NO_INDEX)) {
        index = Get<int32_t>(sp);
        sp += 4;
    }
    if (!(ref & REF_SCOPE_IN_WORD)) sp += 4;
    (void)word;
    RValue value = Get<RValue>(sp);
    if (ref & REF_ELEMENT) value.flags &= ~2u;
    VXObjectBase* locals = frame->locals;
    if (locals && locals->m_capacityHint != 0) {
        RValue* member = locals->GetOrAddOwnMember(slot);
        GC_PushContainer(locals);
        if (index == ARRAY_INDEX_NONE && !RValue_HoldsRef(member) && !RValue_HoldsRef(&value) &&
            RValue_Kind(&value) != VALUE_UNDEFINED) {
            member->real = value.real;
            member->kind = value.kind;
            member->flags = value.flags;
        } else {
            g_ArrayIndexError.occurred = false;
            RValue_WriteIndexed(member, &value, frame->self, index);
        }
        GC_PopContainers(1);
    }
    RValue_Release(&value);
    if (g_ArrayIndexError.occurred && index != ARRAY_INDEX_NONE)
        VM_Error(frame, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayIndexError.index, g_ArrayIndexError.length, -7, SlotName(slot), slot, index);
    return sp + 16;
}

// --- popz, dup -----------------------------------------------------------------------------

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    if (VM_Op(word) == 0xFF) return DoBreak(word, sp, operand, frame, true);
    switch (VM_Type1(word)) {
    case VMT_DOUBLE:
    case VMT_INT64: return sp + 8;
    case VMT_STRING: {
        if (auto* s = Get<RValueString*>(sp)) RValueString_Release(s);
        return sp + 8;
    }
    case VMT_FLOAT:
    case VMT_INT32:
    case VMT_BOOL: return sp + 4;
    case VMT_VARIABLE: {
        RValue v = Get<RValue>(sp);
        if (v.kind == VALUE_UNSET) {
            ThrowReferenceError("DoPopNull : Could not find variable");
            return sp + 16;
        }
        RValue_Release(&v);
        Put<RValue>(sp, MakeUndefined());
        return sp + 16;
    }
    default: return sp;
    }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    uint32_t field = word & 0xFFFF;
    uint32_t t1 = VM_Type1(word);
    if (!(field & 0x8000)) {
        int32_t n = static_cast<int32_t>(field & 0x7FFF) + 1;
        switch (t1) {
        case VMT_DOUBLE:
        case VMT_INT64:
        case VMT_FLOAT:
        case VMT_INT32:
        case VMT_BOOL: {
            int32_t bytes = n * VMStackSize[t1];
            if (bytes > 1024) {
                VM_Error(frame, "DoDup :: too many items (%d)", n);
                return sp;
            }
            std::memmove(sp - bytes, sp, bytes);
            return sp - bytes;
        }
        case VMT_VARIABLE: {
            if (n * 16 > 1024) {
                VM_Error(frame, "DoDup :: too many items (%d)", n);
                return sp;
            }
            uint8_t* to = sp - 16 * n;
            for (int32_t k = 0; k < n; ++k) {
                RValue source = Get<RValue>(sp + 16 * k);
                RValue copy = MakeUndefined();
                copy.flags = source.flags;
                RValue_Copy(&copy, &source);
                Put<RValue>(to + 16 * k, copy);
            }
            return to;
        }
        case VMT_STRING: {
            if (n * 8 > 1024) {
                VM_Error(frame, "DoDup :: too many items (%d)", n);
                return sp;
            }
            uint8_t* to = sp - 8 * n;
            for (int32_t k = 0; k < n; ++k) {
                auto* s = Get<RValueString*>(sp + 8 * k);
                RValueString* copy = nullptr;
                if (s) {
                    copy = static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), "Files/Code/VM_Exec", __LINE__, false));
                    uint32_t length = RValueString_Length(s);
                    RValueString_InitBuffer(copy, length);
                    if (length) std::memcpy(copy->text, s->text, length);
                }
                Put<RValueString*>(to + 8 * k, copy);
            }
            return to;
        }
        default: return sp;
        }
    }
    int32_t a = static_cast<int32_t>(field & 0x7FF);
    int32_t b = static_cast<int32_t>((field >> 11) & 0xF);
    switch (t1) {
    case VMT_INT32:
    case VMT_VARIABLE:
    case VMT_IMMEDIATE: {
        int32_t unit = t1 == VMT_INT32 ? 4 : 16;
        int32_t top = a * unit, below = b * unit;
        if (top + below > 1024) return sp;
        uint8_t saved[1024];
        if (t1 == VMT_IMMEDIATE) {
            // The a units lying b units deep move to the top; the b units above them move down.
            std::memcpy(saved, sp + below, top);
            std::memmove(sp + top, sp, below);
            std::memcpy(sp, saved, top);
        } else {
            // The top a items move below the next b items.
            std::memcpy(saved, sp, top);
            std::memmove(sp, sp + top, below);
            std::memcpy(sp + below, saved, top);
        }
        return sp;
    }
    case VMT_DOUBLE:
    case VMT_FLOAT:
    case VMT_INT64:
    case VMT_BOOL:
    case VMT_STRING: RaiseRuntimeError("Argument type %d currently unhandled by DoDup swap mode", t1); return sp;
    default: return sp;
    }
}

// --- The 0xFF group ------------------------------------------------------------------------

namespace {

// The variable at p, or the item an element reference there points at.
RValue* FollowReference(uint8_t* p, RValue& local) {
    local = Get<RValue>(p);
    if (RValue_Kind(&local) == VALUE_PTR && local.flags == ElementReferenceStamp && local.ptr)
        return static_cast<RValue*>(local.ptr);
    return nullptr;
}

} // namespace

namespace {

// A breakpoint's condition (an uploaded code block) decides: it stops when its run raised an
// error or gave more than 0.5.
bool ConditionStops(const VMBreakpoint& entry) {
    IBuffer condition;
    condition.InitFromMemory(entry.condition, entry.conditionLength, eBuffer_Fixed, 1, false);
    ErrorOccurred = false;
    RValue value;
    value.flags = 0;
    RValue_InitUndefined(&value);
    Debug_ReadCodeBuffer(&value, &condition);
    double number = 0;
    switch (RValue_Kind(&value)) {
    case VALUE_REAL:
    case VALUE_BOOL: number = value.real; break;
    case VALUE_INT32: number = value.v32; break;
    case VALUE_INT64: number = static_cast<double>(value.v64); break;
    default: break;
    }
    RValue_Release(&value);
    const bool stop = ErrorOccurred || number > 0.5;
    ErrorOccurred = false;
    return stop;
}

// The break instruction: a planted breakpoint or a stop from stepping. The replaced
// instruction runs with every break word taken out, and they are planted again afterwards.
uint8_t* DoBreakpoint(uint8_t* sp, VMFrame* frame) {
    uint8_t* at = const_cast<uint8_t*>(frame->codePointer) + frame->currentOffset;
    const VMBreakpoint* entry = Debug_FindBreakpoint(at);
    const bool stop = !entry || entry->conditionLength <= 0 || !entry->condition || ConditionStops(*entry);
    if (stop) Debug_SuspendProfiler(true);
    frame->pc -= 4;
    Debug_DisarmBreakpoints();
    if (stop && VMDebuggerConnection) Debug_WaitWhilePaused();
    const uint8_t* code = frame->codePointer + frame->pc;
    const uint32_t restored = Get<uint32_t>(code);
    CurrentVMFrame = frame;
    frame->pc += 4 + (VM_HasOperand(restored) ? VMOperandSize[VM_Type1(restored)] : 0);
    // A break word that is still there was written in the code itself (a data file's or the
    // debugger's code), not planted over an instruction: nothing lies under it, and running it
    // again would recurse without end. It has made its stop; the code runs on after it.
    if (VM_Op(restored) != 0xFF || VM_Field16(restored) != 0)
        sp = VMHandlerTable[VM_Op(restored) & 0x1F](restored, sp, code + 4, frame);
    CurrentVMFrame = frame;
    Debug_ArmBreakpoints();
    return sp;
}

} // namespace

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame, bool stepBack) {
    (void)stepBack;
    switch (VM_Field16(word)) {
    case 0: return DoBreakpoint(sp, frame);
    case -1: {
        int32_t index = Get<int32_t>(sp);
        if (index < 0) VM_Error(frame, "Array index must be positive");
        else if (index >= 32000) VM_Error(frame, "Array index must be < %d", 32000);
        return sp;
    }
    case -2: { // pushaf
        int32_t index = Get<int32_t>(sp);
        sp += 4;
        RValue local;
        RValue* target = FollowReference(sp, local);
        RValue out = MakeUnset();
        g_ArrayIndexError.occurred = false;
        bool ok = RValue_ReadIndexed(&out, target ? target : &local, frame->self, index, false, false);
        if (!target) RValue_Release(&local);
        if (!ok && g_ArrayIndexError.occurred) {
            RValue_Release(&out);
            Put<RValue>(sp, MakeUndefined());
            RaiseRuntimeError("Variable Index [%d] out of range [%d]", g_ArrayIndexError.index, g_ArrayIndexError.length);
            return sp;
        }
        if (RValue_Kind(&out) == VALUE_UNSET) RValue_InitUndefined(&out);
        Put<RValue>(sp, out);
        return sp;
    }
    case -3: { // popaf
        int32_t index = Get<int32_t>(sp);
        RValue reference = Get<RValue>(sp + 4);
        RValue value = Get<RValue>(sp + 20);
        uint8_t* top = sp + 36;
        if (RValue_Kind(&reference) != VALUE_PTR || !reference.ptr) {
            RValue_Release(&value);
            RaiseRuntimeError("Array setup incorrect");
            return top;
        }
        GC_PushContainer(CurrentElementOwner);
        g_ArrayIndexError.occurred = false;
        RValue_WriteIndexed(static_cast<RValue*>(reference.ptr), &value, frame->self, index);
        GC_PopContainers(1);
        CurrentElementOwner = nullptr;
        RValue_Release(&value);
        if (g_ArrayIndexError.occurred)
            RaiseRuntimeError("Variable Index [%d] out of range [%d]", g_ArrayIndexError.index, g_ArrayIndexError.length);
        return top;
    }
    case -4: { // pushac
        int32_t index = Get<int32_t>(sp);
        sp += 4;
        RValue local;
        RValue* target = FollowReference(sp, local);
        RValue* array = target ? target : &local;
        if (RValue_Kind(array) != VALUE_ARRAY) {
            RaiseRuntimeError("variable is not an array");
            return sp;
        }
        RValueArray* record = array->arr;
        if (index < 0 || !record) {
            RaiseRuntimeError("Variable Index [%d] out of range [%d]", index, record ? record->length : 0);
            return sp;
        }
        if (record->ownerToken == 0) record->ownerToken = CowOwnerToken;
        RValue* item = RValue_ArrayElementForWrite(array, index);
        if (!item) {
            RaiseRuntimeError("Variable Index [%d] out of range [%d]", index, record->length);
            return sp;
        }
        record = array->arr;
        if (RValue_Kind(item) != VALUE_ARRAY) {
            RValue_MakeNewArray(item);
            if (item->arr) GC_WriteBarrier(reinterpret_cast<VXObjectBase*>(record->owner), reinterpret_cast<VXObjectBase*>(item->arr->owner));
        }
        if (!target) {
            // The variable on the stack held the array: its reference now lives on in its holder.
            RValue_Release(&local);
        }
        RValue reference;
        reference.ptr = item;
        reference.flags = ElementReferenceStamp;
        reference.kind = VALUE_PTR;
        CurrentElementOwner = reinterpret_cast<VXObjectBase*>(record->owner);
        Put<RValue>(sp, reference);
        return sp;
    }
    case -5: {
        CowOwnerToken = Get<int32_t>(sp);
        return sp + 4;
    }
    case -6: {
        VXObjectBase* statics = nullptr;
        if (frame->code) {
            if (!frame->code->m_staticStruct) {
                frame->code->m_staticStruct = StaticStruct_Create();
                frame->code->m_staticStruct->m_className = frame->code->m_name;
                if (CScript* script = Script_GetByIndex(frame->code->m_index))
                    script->m_staticStruct = frame->code->m_staticStruct;
            }
            statics = frame->code->m_staticStruct;
        }
        Put<int32_t>(sp - 4, statics && statics->FindOwnMember(StaticInitSlot) ? 1 : 0);
        return sp - 4;
    }
    case -7: {
        if (frame->code) {
            if (!frame->code->m_staticStruct) {
                frame->code->m_staticStruct = StaticStruct_Create();
                frame->code->m_staticStruct->m_className = frame->code->m_name;
            }
            RValue* member = frame->code->m_staticStruct->GetOrAddOwnMember(StaticInitSlot);
            RValue_AssignReal(member, 1.0);
        }
        return sp;
    }
    case -8: SavedElementOwner = CurrentElementOwner; return sp;
    case -9:
        CurrentElementOwner = SavedElementOwner;
        SavedElementOwner = nullptr;
        return sp;
    case -10: {
        RValue v = Get<RValue>(sp);
        bool nullish = (RValue_Kind(&v) == VALUE_PTR && !v.ptr) || RValue_Kind(&v) == VALUE_UNDEFINED;
        Put<int32_t>(sp - 4, nullish ? 1 : 0);
        return sp - 4;
    }
    case -11: {
        RValue v;
        v.flags = 0;
        RValue_InitAssetRef(&v, Get<int32_t>(operand));
        Put<RValue>(sp - 16, v);
        return sp - 16;
    }
    default: VM_Error(frame, "Unhandled break instruction %08x", word & 0xFFFF); return sp;
    }
}
