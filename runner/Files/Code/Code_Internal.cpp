#include "Files/Code/Code_Internal.h"
#include "Files/Room/Room_LayerBuiltins.h"

#include <cstdarg>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

VXObjectBase* GlobalScopeObject = nullptr;

namespace {

constexpr const char* kTag = "Files/Code/Code_Internal";

void SetObject(RValue& result, VXObjectBase* object) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitObject(&result, object);
}

void SetNewString(RValue& result, const char* text) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitUndefined(&result);
    RValue_SetString(&result, text);
}

CScriptRef* AsMethod(const RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || !v->obj->IsMethod()) return nullptr;
    return static_cast<CScriptRef*>(v->obj);
}

// A value released at scope end.
struct Local {
    RValue v;
    Local() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~Local() { RValue_Release(&v); }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
};

// --- Simple values -------------------------------------------------------------------------

void F_This(RValue& result, CInstance* self, CInstance*, int, RValue*) { SetObject(result, reinterpret_cast<VXObjectBase*>(self)); }
void F_Other(RValue& result, CInstance*, CInstance* other, int, RValue*) { SetObject(result, reinterpret_cast<VXObjectBase*>(other)); }
void F_Global(RValue& result, CInstance*, CInstance*, int, RValue*) { SetObject(result, GlobalObject); }
void F_GlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetObject(result, GlobalScopeObject ? GlobalScopeObject : GlobalObject);
}
void F_Null(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Release(&result);
    result.v64 = 0;
    result.kind = VALUE_NULL;
}
void F_NullObject(RValue& result, CInstance*, CInstance*, int, RValue*) { SetObject(result, nullptr); }

void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t selector = argc > 0 ? Arg_GetInt32(args, 0) : SELECTOR_NOONE;
    SetObject(result, Instance_FindBySelector(selector, self, other));
}

// The argument is the caller's copy: its owner releases it, so it is left alone here (the
// built-in dispatcher copies arguments without taking references).
void F_Delete(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_Print(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_DebugConsole.Output("%s", argc > 0 ? Arg_GetString(args, 0) : "");
}

void F_Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RaiseRuntimeErrorText(argc > 0 ? Arg_GetString(args, 0) : "");
}

void F_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = "undefined";
    if (argc > 0) {
        switch (RValue_Kind(&args[0])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            text = "number";
            break;
        case VALUE_STRING:
            text = "string";
            break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            text = "undefined";
            break;
        case VALUE_OBJECT:
            text = args[0].obj && args[0].obj->IsMethod() ? "function" : "object";
            break;
        case VALUE_NULL:
            text = "object";
            break;
        case VALUE_BOOL:
            text = "boolean";
            break;
        default:
            text = "[[unknown]]";
            break;
        }
    }
    SetNewString(result, text);
}

// --- new -----------------------------------------------------------------------------------

// The constructor of @@NewKWLObject@@ named by argument 0, as a value in `out`.
void ResolveConstructor(const RValue* argument, RValue* out) {
    if (RValue_Kind(argument) == VALUE_OBJECT) {
        RValue_Copy(out, argument);
        return;
    }
    if (RValue_Kind(argument) == VALUE_UNSET) {
        ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    int32_t id = Arg_GetInt32(argument, 0);
    if (id < FUNCTION_ID_SCRIPT_BASE || id >= FUNCTION_ID_EXTENSION_BASE) return;
    CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
    if (!script || !script->m_name || !GlobalObject) return;
    const char* name = std::strlen(script->m_name) > 11 ? script->m_name + 11 : "";
    if (RValue* global = VXObjectBase_FindNamedMember(GlobalObject, name)) {
        if (RValue_Kind(global) != VALUE_UNSET) {
            RValue_Copy(out, global);
            return;
        }
    }
    if (!Internal_MakeMethodForId(out, id)) return;
    GlobalObject->AddNamedValue(name, out, 0);
}

void F_NewKWLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue_NewPlainStruct(&result);
    if (argc <= 0) return;
    VXObjectBase* made = result.obj;
    Local constructor;
    ResolveConstructor(&args[0], &constructor.v);
    CScriptRef* method = AsMethod(&constructor.v);
    if (!method) {
        RaiseRuntimeError("Trying to construct something that isn't a function");
        return;
    }
    if (!(method->m_flags & OBJECT_FLAG_CONSTRUCTOR)) RaiseRuntimeError("target function for 'new' must be a constructor");
    made->m_prototype = method->m_staticStruct;
    GC_WriteBarrier(made, method->m_staticStruct);
    GCContainerScope inStruct(made);
    CInstance* constructorOther = self;
    if (RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj)
        constructorOther = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
    else
        GC_WriteBarrier(made, method);
    (void)other;
    if (method->m_scriptRecord && method->m_scriptRecord->m_name) {
        made->m_className = method->m_scriptRecord->m_name;
        if (method->m_staticStruct) method->m_staticStruct->m_className = method->m_scriptRecord->m_name;
    }
    int32_t savedPending = PendingNewCount;
    PendingNewCount = 1;
    struct RestorePending {
        int32_t saved;
        ~RestorePending() { PendingNewCount = saved; }
    } restore{savedPending};
    Local dropped;
    CInstance* newSelf = reinterpret_cast<CInstance*>(made);
    int32_t count = argc - 1;
    if (method->m_compiledFunction) {
        RValue* inlinePointers[16];
        RValue** pointers = count <= 16 ? inlinePointers
                                        : static_cast<RValue**>(MemoryManager_Alloc(sizeof(RValue*) * count, kTag, __LINE__, false));
        for (int32_t i = 0; i < count; ++i) pointers[i] = &args[i + 1];
        struct Free {
            RValue** p;
            RValue** inl;
            ~Free() {
                if (p != inl) MemoryManager_Free(p);
            }
        } freer{pointers, inlinePointers};
        method->m_compiledFunction(newSelf, constructorOther, dropped.v, count, pointers);
    } else {
        RValue* copies = count > 0 ? static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * count, kTag, __LINE__, true)) : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            copies[i].flags = 0;
            RValue_InitUndefined(&copies[i]);
            RValue_Copy(&copies[i], &args[i + 1]);
        }
        struct Release {
            RValue* values;
            int32_t n;
            ~Release() {
                for (int32_t i = 0; i < n; ++i) RValue_Release(&values[i]);
                MemoryManager_Free(values);
            }
        } release{copies, count};
        Method_Invoke(newSelf, constructorOther, &dropped.v, method, count, copies);
    }
}

void F_New(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    if (argc <= 0) return;
    const RValue* target = &args[0];
    if (RValue_Kind(target) == VALUE_OBJECT) {
        CScriptRef* method = AsMethod(target);
        if (!method) {
            RaiseRuntimeError("Trying to construct something that isn't a function");
            return;
        }
        if (!method->m_constructHandler) {
            RaiseRuntimeError("Trying to construct something that does not have a constructor");
            return;
        }
        GCContainerScope scope(method);
        method->m_constructHandler(result, reinterpret_cast<CInstance*>(method), other, argc - 1, args + 1);
        return;
    }
    if (RValue_Kind(target) == VALUE_UNSET) {
        ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    RaiseRuntimeError("Trying to construct something which isn't an object");
}

void F_InstanceOf(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    RValue_AssignBool(&result, 0);
    if (argc < 2) return;
    RValue* rhs = &args[0];
    RValue* lhs = &args[1];
    if (RValue_Kind(lhs) == VALUE_UNSET) {
        ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(rhs) == VALUE_UNSET) {
        ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(rhs) != VALUE_OBJECT) {
        RaiseRuntimeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!rhs->obj) return;
    CScriptRef* method = AsMethod(rhs);
    if (!method) {
        RaiseRuntimeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    if (!method->m_callHandler) {
        RaiseRuntimeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    int32_t answer = method->m_callHandler(method, lhs, other, 1);
    if (answer == 2) RaiseRuntimeError("Left-hand side of instanceof is not an object");
    else if (answer == 1) RValue_AssignBool(&result, 1);
}

// --- Literals ------------------------------------------------------------------------------

void F_NewKWLArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitUndefined(&result);
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    GCContainerScope scope(reinterpret_cast<VXObjectBase*>(self));
    GC_WriteBarrier(reinterpret_cast<VXObjectBase*>(self), reinterpret_cast<VXObjectBase*>(record->owner));
    int64_t token = CowOwnerToken;
    CowOwnerToken = 0;
    struct RestoreToken {
        int64_t token;
        ~RestoreToken() { CowOwnerToken = token; }
    } restore{token};
    for (int32_t i = argc - 1; i >= 0; --i) {
        RValue* element = RValue_ArrayElementForWrite(&result, i);
        if (element) {
            RValue_Release(element);
            RValue_Copy(element, &args[i]);
        }
        GC_PopContainers(1);
    }
}

void F_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_NewPlainStruct(&result);
    VXObjectBase* object = result.obj;
    GCContainerScope scope(object);
    for (int32_t i = 0; i + 1 < argc; i += 2)
        object->AddNamedValue(RValue_StringOrEmpty(&args[i]), &args[i + 1], MEMBER_ATTRIBUTES_DATA);
}

void F_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    VXObjectBase* pair = VXObjectBase_Create(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR);
    RValue_AssignObject(&result, pair);
    auto store = [&](int32_t slot, const RValue* from) {
        RValue* cell = pair->GetOrAddOwnMember(slot);
        if (RValue_Kind(from) != VALUE_OBJECT || !from->obj) return;
        cell->obj = from->obj;
        cell->kind = VALUE_ACCESSOR;
        cell->flags = MEMBER_ATTRIBUTES_DATA;
        GC_WriteBarrier(pair, from->obj);
    };
    if (argc > 1) store(0, &args[1]);
    if (argc > 0) store(1, &args[0]);
}

// --- Statics -------------------------------------------------------------------------------

VXObjectBase* RunningStaticStruct() {
    CCode* code = VM_RunningCode();
    if (!code) return nullptr;
    if (!code->m_staticStruct) {
        code->m_staticStruct = StaticStruct_Create();
        code->m_staticStruct->m_className = code->m_name;
        if (CScript* script = Script_GetByIndex(code->m_index)) script->m_staticStruct = code->m_staticStruct;
    }
    return code->m_staticStruct;
}

void F_CopyStatic(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VXObjectBase* running = RunningStaticStruct();
    if (!running || argc <= 0) return;
    int32_t id = Arg_GetInt32(args, 0);
    if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
    CScript* script = Script_GetByIndex(id);
    if (!script || !script->m_code || !script->m_code->m_staticStruct) return;
    running->m_prototype = script->m_code->m_staticStruct;
    GC_WriteBarrier(running, running->m_prototype);
}

void F_SetStatic(RValue&, CInstance* self, CInstance*, int, RValue*) {
    VXObjectBase* running = RunningStaticStruct();
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    if (!running || !object) return;
    object->m_prototype = running;
    GC_WriteBarrier(object, running);
}

} // namespace

bool Internal_MakeMethodForId(RValue* out, int32_t id) {
    int32_t methodIndex = -1;
    if (Function_Find("method", &methodIndex) && methodIndex >= 0 && methodIndex < g_BuiltinFunctionCount) {
        RValue methodArgs[2];
        methodArgs[0].flags = 0;
        RValue_InitObject(&methodArgs[0], nullptr);
        methodArgs[1].flags = 0;
        RValue_InitReal(&methodArgs[1], id);
        RValue_AssignUndefined(out);
        g_BuiltinFunctions[methodIndex].implementation(*out, nullptr, nullptr, 2, methodArgs);
        return AsMethod(out) != nullptr;
    }
    // Until the `method` built-in is registered, methods are made here.
    if (id >= 0 && id < g_BuiltinFunctionCount) {
        RValue_AssignObject(out, NativeFunctionObject_Create(g_BuiltinFunctions[id].implementation,
                                                             g_BuiltinFunctions[id].argumentCount, false));
        return true;
    }
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) {
        CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
        if (!script || !script->m_compiledEntry || !script->m_compiledEntry->script) return false;
        RValue_SetMethod(out, script->m_compiledEntry->script, nullptr);
        return true;
    }
    if (id >= FUNCTION_ID_EXTENSION_BASE && Extension_GetFunctionName(id - FUNCTION_ID_EXTENSION_BASE)) {
        RValue_NewMethodObject(out);
        static_cast<CScriptRef*>(out->obj)->m_extensionIndex = id - FUNCTION_ID_EXTENSION_BASE;
        return true;
    }
    return false;
}

RValue* RValue_NewArrayFromValues(RValue* out, VXObjectBase* container, int32_t count, ...) {
    out->flags = 0;
    RValue_InitUndefined(out);
    RValueArray* record = RValue_MakeNewArray(out);
    if (!record) return out;
    GC_WriteBarrier(container, reinterpret_cast<VXObjectBase*>(record->owner));
    int64_t token = CowOwnerToken;
    CowOwnerToken = 0;
    GCContainerScope scope(container);
    va_list values;
    va_start(values, count);
    for (int32_t i = 0; i < count; ++i) {
        const RValue* value = va_arg(values, const RValue*);
        RValue* element = RValue_ArrayElementForWrite(out, i);
        if (element && value) {
            RValue_Release(element);
            RValue_Copy(element, value);
        }
        GC_PopContainers(1);
    }
    va_end(values);
    CowOwnerToken = token;
    return out;
}

void Register_InternalFunctions() {
    Function_Add("@@NewKWLObject@@", F_NewKWLObject, 0, false);
    Function_Add("@@NewKWLArray@@", F_NewKWLArray, 0, false);
    Function_Add("@@This@@", F_This, 0, false);
    Function_Add("@@Global@@", F_Global, 0, false);
    Function_Add("@@try_hook@@", F_TryHook, 2, false);
    Function_Add("@@try_unhook@@", F_TryUnhook, 0, false);
    Function_Add("@@throw@@", F_Throw, 1, false);
    Function_Add("@@finish_catch@@", F_FinishCatch, 0, false);
    Function_Add("@@finish_finally@@", F_FinishFinally, 0, false);
    Function_Add("$PRINT", F_Print, 1, false);
    Function_Add("$FAIL", F_Fail, 1, false);
    Function_Add("$ERROR", F_Fail, 1, false);
    Function_Add("ERROR", F_Fail, 1, false);
    Function_Add("testFailed", F_Fail, 1, false);
    Function_Add("@@typeof@@", F_TypeOf, 1, false);
    Function_Add("@@new@@", F_New, 1, false);
    Function_Add("@@delete@@", F_Delete, 1, false);
    Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, false);
    Function_Add("@@instanceof@@", F_InstanceOf, 2, false);
    Function_Add("@@Null@@", F_Null, 0, false);
    Function_Add("@@NullObject@@", F_NullObject, 0, false);
    Function_Add("@@Other@@", F_Other, 0, false);
    Function_Add("@@GetInstance@@", F_GetInstance, 1, false);
    Function_Add("@@GlobalScope@@", F_GlobalScope, 0, false);
    Function_Add("@@NewObject@@", F_NewObject, 0, false);
    Function_Add("@@NewProperty@@", F_NewProperty, 0, false);
    Function_Add("@@CopyStatic@@", F_CopyStatic, 1, false);
    Function_Add("@@SetStatic@@", F_SetStatic, 1, false);
}

// The platform family (its own built-ins, the other platforms' stubs and the object language's
// names) and, last, the layer built-ins.
// A pre-scan that runs again in the same process (a table of test games, the outer start-up
// loop before shutdown freed the registry) finds the names registered already.
void InitFunctions_Vexa() {
    int32_t id = -1;
    if (Function_Find("@@NewKWLObject@@", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Vexa_RegisterBuiltins();
    Layer_RegisterBuiltins();
}
