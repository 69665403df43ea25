#include "Files/Code/Code_Object.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/NativeClasses.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_Array.h"
#include "Files/Function/Function_Json.h"
#include "Platform/MemoryManager.h"

VXObjectBase* RootStructPrototype = nullptr;
VXObjectBase* ObjectStructPrototype = nullptr;
VXObjectBase* FunctionPrototype = nullptr;
int32_t ToStringSlot = -1;
int32_t LengthSlot = -1;

namespace {

constexpr int32_t kArgumentsElementSlot = 1; // hidden member of an "Arguments" object
constexpr uint32_t kAttributesHidden = MEMBER_CONFIGURABLE | MEMBER_WRITABLE; // 6

VXObjectBase* g_MethodPrototype = nullptr;

struct LocalValue {
    RValue v;
    LocalValue() {
        v.flags = 0;
        RValue_InitUnset(&v);
    }
    ~LocalValue() { RValue_Release(&v); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
};

void TakeSlots() {
    if (ToStringSlot < 0) ToStringSlot = Variable_SlotForName("toString");
    if (LengthSlot < 0) LengthSlot = Variable_SlotForName("length");
}

// Shared prototypes live for the whole run: they are made in the oldest generation and
// remembered there, so no collection takes them while the runtime points at them.
VXObjectBase* MakeSharedPrototype(const char* className) {
    int32_t allocGeneration = GC_CurrentAllocGeneration();
    GC_SetCurrentAllocGeneration(4);
    VXObjectBase* prototype = VXObjectBase_Create(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    GC_SetCurrentAllocGeneration(allocGeneration);
    prototype->m_className = className;
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_getOwnProperty = DefaultGetOwnProperty;
    if (GCEnabled) GC_Generation(4)->Remember(prototype);
    GC_AddToKeepAlive(prototype);
    return prototype;
}

void InstallDefaultHooks(VXObjectBase* object) {
    object->m_getOwnProperty = DefaultGetOwnProperty;
    object->m_deleteProperty = DefaultDeleteProperty;
    object->m_defineOwnProperty = DefaultDefineOwnProperty;
}

void SetPrototype(VXObjectBase* object, VXObjectBase* prototype) {
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
}

void AddToString(VXObjectBase* prototype, BuiltinFunction entry) {
    TakeSlots();
    GCContainerScope scope(prototype);
    prototype->AddSlotObject(ToStringSlot, NativeFunctionObject_Create(entry, 0, false), kAttributesHidden);
}

void MakePlainStructConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_NewPlainStruct(&result); }

void Forget(VXObjectBase*& shared) {
    if (shared) GC_RemoveFromRememberedSets(shared);
    shared = nullptr;
}

GetOwnPropertyFn NearestGetHook(VXObjectBase* object) {
    for (VXObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_getOwnProperty) return o->m_getOwnProperty;
    return nullptr;
}

DefineOwnPropertyFn NearestDefineHook(VXObjectBase* object) {
    for (VXObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_defineOwnProperty) return o->m_defineOwnProperty;
    return DefaultDefineOwnProperty;
}

bool IsUnsetOrUndefined(const RValue* v) {
    uint32_t k = RValue_Kind(v);
    return k == VALUE_UNSET || k == VALUE_UNDEFINED;
}

bool AllDigits(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

bool IsArgumentsObject(const VXObjectBase* object) {
    return object->m_className && std::strcmp(object->m_className, "Arguments") == 0;
}

VXObjectBase* ArgumentsElements(VXObjectBase* arguments) {
    RValue* hidden = arguments->FindOwnMember(kArgumentsElementSlot);
    if (!hidden || RValue_Kind(hidden) != VALUE_OBJECT) return nullptr;
    return hidden->obj;
}

void ArgumentsGetOwnProperty(VXObjectBase* object, RValue* out, const char* name) {
    if (AllDigits(name)) {
        out->flags = 0;
        RValue_InitUnset(out);
        VXObjectBase* elements = ArgumentsElements(object);
        long index = std::atol(name);
        if (elements && index < elements->m_capacityHint) {
            if (RValue* element = elements->FindOwnMember(static_cast<int32_t>(index))) *out = *element;
        }
        return;
    }
    DefaultGetOwnProperty(object, out, name);
}

// The getter or setter member of a pair as a method; null when unset or no method.
CScriptRef* AccessorPart(const RValue* pair, int32_t slot) {
    if (!IsAccessorPair(pair)) return nullptr;
    RValue* part = pair->obj->FindOwnMember(slot);
    if (!part || IsUnsetOrUndefined(part)) return nullptr;
    uint32_t k = RValue_Kind(part);
    if ((k != VALUE_OBJECT && k != VALUE_ACCESSOR) || !part->obj || !part->obj->IsMethod()) return nullptr;
    return static_cast<CScriptRef*>(part->obj);
}

using CppBuiltinCall = void (*)(CInstance* self, int32_t argc, RValue* out);

// Calls one side of an accessor pair with self as self and other. Bytecode accessors run with
// the interpreter; native ones and those carrying a "[[Call_Cpp_Builtin]]" pointer run here.
void CallAccessorPart(CScriptRef* method, CInstance* self, RValue* out, int32_t argc, RValue* args) {
    GCContainerScope scope(reinterpret_cast<VXObjectBase*>(self));
    if (method->m_nativeFunction) {
        method->m_nativeFunction(*out, self, self, argc, args);
        return;
    }
    if (method->m_scriptRecord || method->m_compiledFunction) {
        Method_Invoke(self, self, out, method, argc, args);
        return;
    }
    RValue* cpp = VXObjectBase_FindNamedMember(method, "[[Call_Cpp_Builtin]]");
    if (cpp && RValue_Kind(cpp) == VALUE_PTR && cpp->ptr)
        reinterpret_cast<CppBuiltinCall>(cpp->ptr)(self, argc, out);
}

void AppendValueText(char** cursor, char** base, int* capacity, const RValue* value) {
    if (RValue_Kind(value) == VALUE_UNDEFINED) {
        PrintBuffer_AppendText(cursor, base, capacity, "undefined");
        return;
    }
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj && Stringify_IsVisited(value->obj)) {
        PrintBuffer_AppendText(cursor, base, capacity, "\"Warning: recursive struct found\"");
        return;
    }
    int32_t depth = Print_SetQuoteDepth(0);
    Print_SetQuoteDepth(depth + 1);
    try {
        RValue_PrintToBuffer(cursor, base, capacity, value);
    } catch (...) {
        Print_SetQuoteDepth(depth);
        throw;
    }
    Print_SetQuoteDepth(depth);
}

void AppendEntry(char** cursor, char** base, int* capacity, bool& first, const char* name, const RValue* value) {
    if (!first) PrintBuffer_AppendText(cursor, base, capacity, ", ");
    first = false;
    PrintBuffer_AppendText(cursor, base, capacity, name);
    PrintBuffer_AppendText(cursor, base, capacity, " : ");
    AppendValueText(cursor, base, capacity, value);
}

const char* SlotName(int32_t slot) { return Variable_GetName(slot); }

bool IsHiddenName(const char* name) { return !name || std::strncmp(name, "@@", 2) == 0; }

void BuildStructText(VXObjectBase* object, char** cursor, char** base, int* capacity) {
    PrintBuffer_AppendText(cursor, base, capacity, "{ ");
    bool first = true;
    if (MemberMap* map = object->m_members) {
        for (int32_t i = 0; i < map->capacity; ++i) {
            const MemberMapEntry& e = map->entries[i];
            if (e.hash == 0 || !e.value || RValue_Kind(e.value) == VALUE_UNSET || e.key == StaticInitSlot) continue;
            const char* name = SlotName(e.key);
            if (IsHiddenName(name)) continue;
            AppendEntry(cursor, base, capacity, first, name, e.value);
        }
    }
    for (VXObjectBase* p = object->m_prototype; p; p = p->m_prototype) {
        MemberMap* map = p->m_members;
        if (!map) continue;
        for (int32_t i = 0; i < map->capacity; ++i) {
            const MemberMapEntry& e = map->entries[i];
            if (e.hash == 0 || !e.value || RValue_Kind(e.value) != VALUE_OBJECT || !e.value->obj ||
                e.value->obj->m_objectKind != OBJECT_KIND_PROPERTY)
                continue;
            const char* name = SlotName(e.key);
            if (IsHiddenName(name)) continue;
            PropertyParts parts{};
            if (!PropertyObject_GetParts(e.value->obj, &parts) || !parts.getter) continue;
            LocalValue read;
            RValue_InitUndefined(&read.v);
            CInstance* target = reinterpret_cast<CInstance*>(parts.target ? parts.target : object);
            parts.getter(read.v, target, target, 0, nullptr);
            AppendEntry(cursor, base, capacity, first, name, &read.v);
        }
    }
    PrintBuffer_AppendText(cursor, base, capacity, " }");
}

} // namespace

VXObjectBase* StructPrototype_Create() {
    VXObjectBase* prototype = MakeSharedPrototype("struct");
    InstallDefaultHooks(prototype);
    AddToString(prototype, Struct_ToString);
    return prototype;
}

VXObjectBase* FunctionPrototype_Create() {
    if (!FunctionPrototype) {
        VXObjectBase* prototype = MakeSharedPrototype("[[Method]]");
        InstallDefaultHooks(prototype);
        AddToString(prototype, Function_ToString);
        FunctionPrototype = prototype;
    }
    return FunctionPrototype;
}

VXObjectBase* GetRootStructPrototype() {
    if (!RootStructPrototype) RootStructPrototype = StructPrototype_Create();
    return RootStructPrototype;
}

VXObjectBase* GetMethodPrototype() {
    if (!g_MethodPrototype) g_MethodPrototype = MakeSharedPrototype("[[Method]]");
    return g_MethodPrototype;
}

void RValue_NewStruct(RValue* v) {
    RValue_AssignObject(v, VXObjectBase_Create(InstanceCapacityHint, VALUE_UNSET, OBJECT_KIND_STRUCT));
}

void RValue_NewMethodObject(RValue* v) { RValue_AssignObject(v, new CScriptRef(InstanceCapacityHint, VALUE_UNSET)); }

void RValue_NewPlainStruct(RValue* out) {
    VXObjectBase* prototype = GetRootStructPrototype();
    RValue_NewStruct(out);
    VXObjectBase* object = out->obj;
    object->m_className = "struct";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(object);
    SetPrototype(object, prototype);
}

void InitStructObject(RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj) return;
    if (!ObjectStructPrototype) {
        ObjectStructPrototype = MakeSharedPrototype("___struct___");
        AddToString(ObjectStructPrototype, Struct_ToString);
    }
    VXObjectBase* object = v->obj;
    object->m_className = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(object);
    SetPrototype(object, ObjectStructPrototype);
}

CScriptRef* NativeFunctionObject_Create(BuiltinFunction entry, int32_t length, bool constructor) {
    auto* method = new CScriptRef(InstanceCapacityHint, VALUE_UNSET);
    method->m_className = "Function";
    method->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallDefaultHooks(method);
    if (FunctionPrototype) SetPrototype(method, FunctionPrototype);
    method->m_nativeFunction = entry;
    method->m_callHandler = Function_InstanceOfTest;
    if (constructor) method->m_constructHandler = MakePlainStructConstructor;
    method->AddNamedReal("length", static_cast<double>(length), 0);
    return method;
}

void VXObjectBase_SetClassName(VXObjectBase* object, const char* name) {
    if (!object || (object->m_flags & OBJECT_FLAG_CLASS_NAMED)) return;
    object->m_className = name;
    object->m_flags |= OBJECT_FLAG_CLASS_NAMED;
}

// --- Hooks ---------------------------------------------------------------------------------

void DefaultGetOwnProperty(VXObjectBase* object, RValue* out, const char* name) {
    out->flags = 0;
    RValue_InitUnset(out);
    if (!object || !object->m_members || !name) return;
    if (RValue* member = object->FindOwnMember(Variable_SlotForName(name))) *out = *member; // borrowed
}

void DefaultDeleteProperty(VXObjectBase* object, RValue* out, const char* name, bool strict) {
    out->flags = 0;
    RValue_InitBool(out, 1);
    if (!object) return;
    if (IsArgumentsObject(object) && AllDigits(name)) {
        VXObjectBase* elements = ArgumentsElements(object);
        long index = std::atol(name);
        if (!elements || index >= elements->m_capacityHint) {
            RValue_InitBool(out, 0);
            return;
        }
        RValue* element = elements->GetOrAddOwnMember(static_cast<int32_t>(index));
        RValue_Release(element);
        RValue_InitUndefined(element);
        return;
    }
    int32_t slot = Variable_LookupSlot(name);
    if (slot < 0) return;
    RValue* member = object->FindOwnMember(slot);
    if (!member || RValue_Kind(member) == VALUE_UNSET) return;
    if (member->flags & MEMBER_CONFIGURABLE) {
        RValue_Release(member);
        RValue_InitUnset(member);
        return;
    }
    if (strict) RaiseRuntimeError("Trying to delete a non-configurable variable in a strict mode script.");
    RValue_InitBool(out, 0);
}

int32_t DefaultDefineOwnProperty(VXObjectBase* object, const char* name, RValue* desc, bool throwOnRefusal) {
    const int32_t refused = throwOnRefusal ? 2 : 0;
    if (!object || !name || !desc) return refused;
    GCContainerScope scope(object);
    RValue current;
    VXObjectBase_GetProperty(object, &current, name); // borrowed
    uint32_t attributes = desc->flags;
    if (IsUnsetOrUndefined(&current)) {
        if (!object->IsExtensible()) return refused;
    } else {
        if (RValue_Kind(desc) == VALUE_UNSET) return 1;
        if (Property_SameValue(desc, &current) && desc->flags == current.flags) return 1;
        if (!(current.flags & MEMBER_CONFIGURABLE)) {
            if (desc->flags & MEMBER_CONFIGURABLE) return refused;
            if ((desc->flags & MEMBER_ENUMERABLE) && !(current.flags & MEMBER_ENUMERABLE)) return refused;
        }
        bool descPair = IsAccessorPair(desc);
        bool currentPair = IsAccessorPair(&current);
        if (descPair != currentPair) {
            if (!(current.flags & MEMBER_CONFIGURABLE)) return refused;
            uint32_t kept = current.flags & (MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE);
            attributes = (attributes & ~(MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE)) | (attributes & kept);
        } else if (descPair) {
            RaiseRuntimeError("these are both accessors i guess??");
        } else if (!(current.flags & (MEMBER_CONFIGURABLE | MEMBER_WRITABLE))) {
            if ((desc->flags & MEMBER_WRITABLE) || !Property_SameValue(desc, &current)) return refused;
        }
    }
    RValue* member = object->GetOrAddOwnMember(Variable_SlotForName(name));
    if (member != desc) {
        RValue snapshot = *desc; // desc may live in the member being overwritten
        RValue_Release(member);
        RValue_Copy(member, &snapshot);
    }
    member->flags = attributes;
    return 1;
}

// --- Property rules ------------------------------------------------------------------------

void VXObjectBase_GetProperty(VXObjectBase* object, RValue* out, const char* name) {
    GetOwnPropertyFn hook = object ? NearestGetHook(object) : nullptr;
    if (hook) {
        hook(object, out, name);
        return;
    }
    out->flags = 0;
    RValue_InitUnset(out);
}

uint32_t VXObjectBase_GetPropertyInChain(VXObjectBase* object, RValue* out, const char* name) {
    for (VXObjectBase* p = object; p; p = p->m_prototype) {
        VXObjectBase_GetProperty(p, out, name);
        if (RValue_Kind(out) != VALUE_UNSET) return RValue_Kind(out);
    }
    out->flags = 0;
    RValue_InitUnset(out);
    return VALUE_UNSET;
}

bool VXObjectBase_HasProperty(VXObjectBase* object, const char* name) {
    if (!object) return false;
    RValue answer;
    VXObjectBase_GetProperty(object, &answer, name);
    if (RValue_Kind(&answer) != VALUE_UNSET) return true;
    return object->m_prototype && VXObjectBase_GetPropertyInChain(object->m_prototype, &answer, name) != VALUE_UNSET;
}

bool VXObjectBase_CanPut(VXObjectBase* object, const char* name) {
    RValue own;
    VXObjectBase_GetProperty(object, &own, name);
    if (IsUnsetOrUndefined(&own)) {
        if (!object->m_prototype) return object->IsExtensible();
        RValue inherited;
        VXObjectBase_GetPropertyInChain(object->m_prototype, &inherited, name);
        if (IsUnsetOrUndefined(&inherited) || IsAccessorPair(&inherited)) return object->IsExtensible();
        return (inherited.flags & MEMBER_WRITABLE) != 0;
    }
    if (IsAccessorPair(&own)) {
        RValue* setter = own.obj->FindOwnMember(1);
        return setter && !IsUnsetOrUndefined(setter);
    }
    return (own.flags & MEMBER_WRITABLE) != 0;
}

void VXObjectBase_Put(VXObjectBase* object, const RValue* value, const char* name, bool throwOnRefusal) {
    if (!object) return;
    if (!VXObjectBase_CanPut(object, name)) {
        if (throwOnRefusal) RaiseRuntimeError("NoMessage");
        return;
    }
    RValue own;
    VXObjectBase_GetProperty(object, &own, name);
    if (RValue_Kind(&own) == VALUE_UNSET || IsAccessorPair(&own)) {
        RValue found;
        VXObjectBase_GetPropertyInChain(object, &found, name);
        if (IsAccessorPair(&found)) {
            Accessor_CallSetter(reinterpret_cast<CInstance*>(object), value, &found);
            return;
        }
        RValue desc = *value;
        desc.flags = MEMBER_ATTRIBUTES_DATA;
        NearestDefineHook(object)(object, name, &desc, throwOnRefusal);
        return;
    }
    if (IsArgumentsObject(object) && AllDigits(name)) {
        VXObjectBase* elements = ArgumentsElements(object);
        if (!elements) return;
        GCContainerScope scope(elements);
        RValue* element = elements->GetOrAddOwnMember(static_cast<int32_t>(std::atol(name)));
        uint32_t attributes = element->flags;
        RValue snapshot = *value;
        RValue_Release(element);
        RValue_Copy(element, &snapshot);
        element->flags = attributes;
        return;
    }
    RValue desc = *value;
    desc.flags = own.flags;
    NearestDefineHook(object)(object, name, &desc, throwOnRefusal);
}

bool Property_SameValue(const RValue* a, const RValue* b) {
    uint32_t ka = RValue_Kind(a), kb = RValue_Kind(b);
    if (ka != kb || ka > VALUE_REF) return false;
    auto asDouble = [](const RValue* v) -> double {
        switch (RValue_Kind(v)) {
        case VALUE_REAL: return v->real;
        case VALUE_INT32: return v->v32;
        default: return static_cast<double>(v->v64); // int64, reference
        }
    };
    switch (ka) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return asDouble(a) == asDouble(b);
    case VALUE_STRING: {
        const char* ta = RValue_StringOrEmpty(a);
        const char* tb = RValue_StringOrEmpty(b);
        return std::strcmp(ta, tb) == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return a->obj == b->obj;
    default:
        return false;
    }
}

bool VXObjectBase_ReadNamedMember(const RValue* object, const RValue* name, RValue* out) {
    if (object->kind != VALUE_OBJECT || !object->obj) return false;
    RValue* member = VXObjectBase_FindNamedMember(object->obj, RValue_StringOrEmpty(name));
    if (!member) return false;
    RValue_Release(out);
    RValue_Copy(out, member);
    return true;
}

bool JS_IsCallable(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
    case VALUE_UNSET:
        return false;
    case VALUE_OBJECT:
        return v->obj && v->obj->IsMethod();
    default:
        RaiseRuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(RValue_Kind(v)));
        return false;
    }
}

bool IsAccessorPair(const RValue* v) {
    uint32_t k = RValue_Kind(v);
    return (k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj && v->obj->m_objectKind == OBJECT_KIND_ACCESSOR_PAIR;
}

void Accessor_CallGetter(CInstance* self, RValue* out, const RValue* pair) {
    if (!IsAccessorPair(pair)) return;
    CScriptRef* getter = AccessorPart(pair, 0);
    RValue_Release(out);
    out->flags = 0;
    RValue_InitUndefined(out);
    if (getter) CallAccessorPart(getter, self, out, 0, nullptr);
}

void Accessor_CallSetter(CInstance* self, const RValue* value, const RValue* pair) {
    CScriptRef* setter = AccessorPart(pair, 1);
    if (!setter) return;
    LocalValue result;
    RValue_InitUndefined(&result.v);
    LocalValue argument;
    RValue_Copy(&argument.v, value);
    CallAccessorPart(setter, self, &result.v, 1, &argument.v);
}

void Arguments_Create(RValue* out, CScriptRef* method, int32_t argc, const RValue* args, bool withoutCallee) {
    TakeSlots();
    RValue_NewPlainStruct(out);
    VXObjectBase* arguments = out->obj;
    GCContainerScope scope(arguments);
    arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    arguments->m_getOwnProperty = ArgumentsGetOwnProperty;
    arguments->m_className = "Arguments";
    arguments->AddSlotReal(LengthSlot, argc, kAttributesHidden);

    int32_t length = 0;
    if (method) {
        RValue declared;
        VXObjectBase_GetProperty(method, &declared, "length");
        if (RValue_Kind(&declared) != VALUE_UNSET) length = RValue_ToInt32(&declared);
    }
    VXObjectBase* elements =
        VXObjectBase_Create(length > argc ? length : argc, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
    arguments->AddSlotObject(kArgumentsElementSlot, elements, kAttributesHidden);
    {
        GCContainerScope inElements(elements);
        for (int32_t i = argc - 1; i >= 0; --i) elements->AddSlotValue(i, &args[i], MEMBER_ATTRIBUTES_DATA);
    }
    if (!withoutCallee && method) {
        RValue callee;
        callee.flags = kAttributesHidden;
        RValue_InitObject(&callee, method);
        NearestDefineHook(arguments)(arguments, "callee", &callee, false);
    }
}

// --- Text ----------------------------------------------------------------------------------

void Struct_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    int capacity = 64;
    char* base = static_cast<char*>(MemoryManager_Alloc(capacity, "Files/Code/Code_Object", __LINE__, false));
    if (!base) return;
    base[0] = '\0';
    char* cursor = base;
    // The struct itself counts as being printed, so that a member holding it is not entered.
    bool mark = object && !Stringify_IsVisited(object);
    if (mark) Stringify_PushVisited(object);
    try {
        if (object) BuildStructText(object, &cursor, &base, &capacity);
    } catch (...) {
        if (mark) Stringify_PopVisited(object);
        MemoryManager_Free(base);
        throw;
    }
    if (mark) Stringify_PopVisited(object);
    RValue_SetString(&result, base);
    MemoryManager_Free(base);
}

void Function_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    const char* name = nullptr;
    if (object && object->IsMethod()) name = static_cast<CScriptRef*>(object)->m_functionName;
    if (!name || !*name) {
        RValue_SetString(&result, "function");
        return;
    }
    size_t n = std::strlen(name) + 10;
    char* text = static_cast<char*>(MemoryManager_Alloc(n, "Files/Code/Code_Object", __LINE__, false));
    if (!text) return;
    std::strcpy(text, "function ");
    std::strcat(text, name);
    RValue_SetString(&result, text);
    MemoryManager_Free(text);
}

bool Object_CallToString(VXObjectBase* object, RValue* result) {
    TakeSlots();
    RValue* member = nullptr;
    for (VXObjectBase* p = object; p && !member; p = p->m_prototype) member = p->FindOwnMember(ToStringSlot);
    if (!member || !JS_IsCallable(member)) return false;
    LocalValue method; // the call may overwrite the member
    RValue_Copy(&method.v, member);
    Method_CallWithSelf(reinterpret_cast<CInstance*>(object), result, &method.v, 0, nullptr);
    return true;
}

int32_t Function_InstanceOfTest(VXObjectBase* method, RValue* value, CInstance*, int32_t) {
    if (!value || RValue_Kind(value) != VALUE_OBJECT || !value->obj) return 0;
    RValue* target = method ? method->FindOwnMember(0) : nullptr;
    if (!target || RValue_Kind(target) != VALUE_OBJECT || !target->obj) return 2;
    for (VXObjectBase* p = value->obj->m_prototype; p; p = p->m_prototype)
        if (p == target->obj) return 1;
    return 0;
}

// --- JSON --------------------------------------------------------------------------------------

json_object* Struct_ToJson(VXObjectBase* object) {
    json_object* json = json_object_new_object();
    if (!object) return json;
    // Owned here until returned: a getter or a filter may raise.
    std::unique_ptr<json_object, int (*)(json_object*)> held(json, json_object_put);
    bool ownOnly = object->m_objectKind == OBJECT_KIND_STRUCT || object->m_objectKind == OBJECT_KIND_INSTANCE;
    for (VXObjectBase* o = object; o; o = ownOnly ? nullptr : o->m_prototype) {
        MemberMap* map = o->m_members;
        if (!map) continue;
        for (int32_t i = 0; i < map->capacity; ++i) {
            const MemberMapEntry& e = map->entries[i];
            if (e.hash == 0 || !e.value || RValue_Kind(e.value) == VALUE_UNSET || e.key == StaticInitSlot) continue;
            const char* name = SlotName(e.key);
            if (!name || json_object_object_get_ex(json, name, nullptr)) continue; // own members hide the prototypes'
            LocalValue read;
            RValue_InitUndefined(&read.v);
            RValue_ReadIndexed(&read.v, e.value, reinterpret_cast<CInstance*>(object), ARRAY_INDEX_NONE, false, false);
            json_object_object_add(json, name, ValueToJsonObject(name, &read.v));
        }
    }
    return held.release();
}

void ObjectModel_Forget() {
    Forget(RootStructPrototype);
    Forget(ObjectStructPrototype);
    Forget(FunctionPrototype);
    Forget(g_MethodPrototype);
    NativeClasses_Forget();
}
