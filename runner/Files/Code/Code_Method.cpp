#include "Files/Code/Code_Method.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <unordered_map>

namespace {

CScriptRef* MethodOf(const RValue* v) {
    if (!v || RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->m_objectKind != OBJECT_KIND_METHOD) return nullptr;
    // Only real method objects carry the call fields.
    return dynamic_cast<CScriptRef*>(v->obj);
}

CInstance* BoundSelf(const CScriptRef* method) {
    if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT || !method->m_boundSelf.obj) return nullptr;
    return reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
}

} // namespace

int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                    RValue* args) {
    CScriptRef* m = MethodOf(method);
    if (!m) return 1;
    if (CInstance* bound = BoundSelf(m)) return Method_Invoke(bound, self, result, m, argc, args);
    return Method_Invoke(self, other, result, m, argc, args);
}

int32_t Method_CallWithSelf(CInstance* self, RValue* result, const RValue* method, int32_t argc, RValue* args) {
    return Method_Call(self, self, result, method, argc, args);
}

int32_t g_MethodLocalsCount = 0;

namespace {

// A bytecode script record: its own locals (linked to the scope it was made in), the arguments
// padded with undefined up to the method's declared length, and the interpreter.
void InvokeBytecode(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, CCode* code, int32_t argc,
                    RValue* args) {
    VXObjectBase* locals = LocalsObject_Create(g_MethodLocalsCount > 0 ? g_MethodLocalsCount : 1);
    if (locals && RValue_Kind(&method->m_scope) == VALUE_OBJECT) locals->m_poolPrev = method->m_scope.obj;
    int32_t length = 0;
    if (RValue* declared = VXObjectBase_FindNamedMember(method, "length")) length = int32_t(RValue_ToReal(declared));
    // The copies are bitwise: the interpreter borrows the caller's values, as it does the given ones.
    RValue* padded = nullptr;
    if (length > argc) {
        padded = static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * size_t(length), "Files/Code/Code_Method",
                                                          __LINE__, false));
        if (argc > 0) std::memcpy(static_cast<void*>(padded), args, sizeof(RValue) * size_t(argc));
        for (int32_t i = argc < 0 ? 0 : argc; i < length; ++i) {
            padded[i].flags = 0;
            RValue_InitUndefined(&padded[i]);
        }
        args = padded;
        argc = length;
    }
    // Locals survive the call only when the code uses `arguments` or keeps them for closures.
    struct Settle {
        VXObjectBase* locals;
        RValue* padded;
        bool keep;
        ~Settle() {
            MemoryManager_Free(padded);
            if (!keep) VM_FreeLocals(locals, false);
        }
    } settle{locals, padded, (code->m_flags & 3) != 0};
    ProfilerScope zone(code->m_index, PROFILE_SCRIPT);
    VM_Execute(code, self, other, result, locals, argc, args);
}

} // namespace

int32_t Method_Invoke(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                      RValue* args) {
    CCode* code = method->m_scriptRecord ? method->m_scriptRecord->m_code : nullptr;
    if (code && code->m_code) {
        InvokeBytecode(self, other, result, method, code, argc, args);
    } else if (method->m_nativeFunction) {
        GCContainerScope scope(reinterpret_cast<VXObjectBase*>(self));
        method->m_nativeFunction(*result, self, other, argc, args);
    } else if (method->m_compiledFunction) {
        GCContainerScope scope(reinterpret_cast<VXObjectBase*>(self));
        RValue* inlinePointers[8];
        RValue** pointers = argc <= 8 ? inlinePointers
                                      : static_cast<RValue**>(MemoryManager_Alloc(sizeof(RValue*) * argc,
                                                                                  "Files/Code/Code_Method", __LINE__, false));
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        struct FreePointers {
            RValue** p;
            RValue** inl;
            ~FreePointers() {
                if (p != inl) MemoryManager_Free(p);
            }
        } freer{pointers, inlinePointers};
        method->m_compiledFunction(self, other, *result, argc, pointers);
    } else if (method->m_extensionIndex != -1) {
        Extension_Call(self, other, method->m_extensionIndex, argc, args, result);
    }
    return VMExceptionPending ? 2 : 0;
}

VXObjectBase* StaticStruct_Create() {
    VXObjectBase* prototype = GetRootStructPrototype();
    VXObjectBase* object = VXObjectBase_Create(InstanceCapacityHint, VALUE_UNSET, OBJECT_KIND_STRUCT);
    object->m_className = "[[Method]]";
    object->m_prototype = prototype;
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    GC_AddToKeepAlive(object);
    return object;
}

int32_t PendingNewCount = 0;

namespace {
std::unordered_map<int32_t, VXObjectBase*>& StaticStructCache() {
    static std::unordered_map<int32_t, VXObjectBase*> cache;
    return cache;
}
} // namespace

void RValue_SetMethod(RValue* v, CompiledFunction function, VXObjectBase* boundSelf) {
    auto* method = new CScriptRef(InstanceCapacityHint, VALUE_UNSET);
    RValue_AssignObject(v, method);
    if (boundSelf) {
        RValue_InitObject(&method->m_boundSelf, boundSelf);
        GC_WriteBarrier(method, boundSelf);
    }
    method->m_compiledFunction = function;
    CScript* script = Script_FindByFunction(reinterpret_cast<const void*>(function));
    if (!script) return;
    if (script->IsConstructor()) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    if (!script->m_staticStruct) {
        script->m_staticStruct = StaticStruct_Create();
        VXObjectBase_SetClassName(script->m_staticStruct, script->m_name);
    }
    method->m_staticStruct = script->m_staticStruct;
    const char* name = script->m_name;
    if (name && std::strncmp(name, "kwl_Script_", 11) == 0) name += 11;
    method->m_functionName = name;
    GC_WriteBarrier(method, script->m_staticStruct);
}

RValue* RValue_InitMethod(RValue* v, CompiledFunction function, VXObjectBase* boundSelf) {
    v->flags = 0;
    RValue_InitUndefined(v);
    RValue_SetMethod(v, function, boundSelf);
    return v;
}

VXObjectBase* Script_GetStaticStruct(int32_t functionId) {
    if (functionId < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    auto& cache = StaticStructCache();
    auto it = cache.find(functionId);
    if (it != cache.end()) return it->second;
    VXObjectBase* found = nullptr;
    int32_t index = functionId - FUNCTION_ID_SCRIPT_BASE;
    if (CScript* script = Script_GetByIndex(index)) {
        if (!script->m_staticStruct) script->m_staticStruct = StaticStruct_Create();
        found = script->m_staticStruct;
    } else if (CCode* code = Code_FindByCodeIndex(index)) {
        if (!code->m_staticStruct) code->m_staticStruct = StaticStruct_Create();
        found = code->m_staticStruct;
    }
    cache[functionId] = found;
    return found;
}

void Script_ForgetStaticStructs() { StaticStructCache().clear(); }

void Constructor_Enter(VXObjectBase* object, VXObjectBase* prototype) {
    // The prototype is set before the check, so a direct call still leaves a usable struct.
    if (object) {
        object->m_prototype = prototype;
        GC_WriteBarrier(object, prototype);
    }
    if (--PendingNewCount < 0)
        RaiseRuntimeError("calling a constructor directly - constructors should only be called using new\n");
}

VXObjectBase* LocalsObject_Create(int32_t n) {
    if (n <= 0) return nullptr;
    VXObjectBase* locals = VXObjectBase_Create(n, VALUE_UNSET, OBJECT_KIND_STRUCT);
    locals->m_className = "Locals";
    locals->m_poolPrev = nullptr; // the outer-locals link
    return locals;
}
