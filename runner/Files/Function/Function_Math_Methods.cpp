// Method values (bind, call with an argument window, inspect) and weak references.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Script/Script_Main.h"

namespace {


// Unbound methods made from a function id, one per id, kept alive for the whole run so that
// method(undefined, f) is the same object every time.
std::unordered_map<int32_t, CScriptRef*>& MethodCache() {
    static std::unordered_map<int32_t, CScriptRef*> cache;
    return cache;
}

void Cache(int32_t id, CScriptRef* method) {
    MethodCache()[id] = method;
    GC_AddToKeepAlive(method);
}

void Bind(CScriptRef* method, VXObjectBase* target) {
    if (!target) return;
    RValue_InitObject(&method->m_boundSelf, target);
    GC_WriteBarrier(method, target);
}

void SetMethodResult(RValue& result, CScriptRef* method) {
    RValue_AssignObject(&result, method);
}

// The method of a function record (step 5 of method()).
CScriptRef* MethodOfRecord(CScript* record, VXObjectBase* target) {
    auto* method = new CScriptRef(InstanceCapacityHint, VALUE_UNSET);
    method->m_className = "method";
    CCode* code = record->m_code;
    VXObjectBase* statics = record->m_staticStruct;
    if (!statics && code) statics = code->m_staticStruct;
    if (!statics) {
        statics = StaticStruct_Create();
        statics->m_className = record->m_name;
    }
    record->m_staticStruct = statics;
    if (code) code->m_staticStruct = statics;
    method->m_prototype = GetMethodPrototype();
    GC_WriteBarrier(method, method->m_prototype);
    method->m_functionName = record->m_name;
    method->m_staticStruct = statics;
    GC_WriteBarrier(method, statics);
    if (record->IsConstructor()) method->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    Bind(method, target);
    if (code) method->m_scriptRecord = record;
    else if (record->m_compiledEntry) method->m_compiledFunction = record->m_compiledEntry->script;
    return method;
}

CScriptRef* AsMethod(const RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || !v->obj->IsMethod()) return nullptr;
    return static_cast<CScriptRef*>(v->obj);
}

}  // namespace

void MethodCache_Forget() { MethodCache().clear(); }

int32_t GetMethodScriptIndex(const RValue* v) {
    const CScriptRef* m = AsMethod(v);
    if (!m) return -1;
    if (m->m_scriptRecord || m->m_compiledFunction) {
        for (int32_t i = Script_Count() - 1; i >= 0; --i) {
            const CScript* s = Script_GetByIndex(i);
            if (!s) continue;
            if (s->m_code ? s == m->m_scriptRecord
                          : (m->m_compiledFunction && s->m_compiledEntry &&
                             s->m_compiledEntry->script == m->m_compiledFunction))
                return FUNCTION_ID_SCRIPT_BASE + i;
        }
        return -1;
    }
    if (m->m_nativeFunction) {
        for (int32_t i = g_BuiltinFunctionCount - 1; i >= 0; --i)
            if (g_BuiltinFunctions[i].implementation == m->m_nativeFunction) return i;
    }
    return -1;
}

namespace methodfn {

KW_BUILTIN(F_method) {
    KW_ARGS(2);
    VXObjectBase* target = nullptr;
    const RValue* t = &args[0];
    if (RValue_Kind(t) == VALUE_OBJECT) {
        target = t->obj;
    } else if (RValue_Kind(t) != VALUE_UNDEFINED) {
        const int32_t id = RValue_ToInt32(t);
        target = Instance_FindBySelector(id, self, other);
        if (!target && id != -16) {
            RaiseRuntimeError("Unable to find instance for id %d", id);
            return;
        }
    }
    if (RValue_Kind(&args[1]) == VALUE_OBJECT) {
        CScriptRef* given = AsMethod(&args[1]);
        if (!given) return;
        CScript* record = given->m_scriptRecord;
        if (!record && given->m_compiledFunction)
            record = Script_FindByFunction(reinterpret_cast<const void*>(given->m_compiledFunction));
        if (!record) {
            RValue_Assign(&result, &args[1]);
            return;
        }
        SetMethodResult(result, MethodOfRecord(record, target));
        return;
    }
    const int32_t id = RValue_ToInt32(&args[1]);
    if (!target) {
        auto it = MethodCache().find(id);
        if (it != MethodCache().end()) {
            SetMethodResult(result, it->second);
            return;
        }
    }
    if (id == -1) return;
    const int32_t low = id & 0xFFFFFF;
    if (low < g_BuiltinFunctionCount) {
        CScriptRef* native = NativeFunctionObject_Create(g_BuiltinFunctions[low].implementation,
                                                          g_BuiltinFunctions[low].argumentCount, false);
        if (target) Bind(native, target);
        else Cache(id, native);
        SetMethodResult(result, native);
        result.flags = 1;
        return;
    }
    if (id & 0x1000000) return;
    CScript* record = id < FUNCTION_ID_SCRIPT_BASE ? Script_GetMethodRecord(id)
                                                    : Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
    if (!record) {
        if (id <= FUNCTION_ID_EXTENSION_BASE || !Extension_GetFunctionName(id)) return;
        auto* extension = new CScriptRef(InstanceCapacityHint, VALUE_UNSET);
        extension->m_extensionIndex = id - FUNCTION_ID_EXTENSION_BASE;
        extension->m_functionName = Extension_GetFunctionName(id);
        if (target) Bind(extension, target);
        else Cache(id, extension);
        SetMethodResult(result, extension);
        return;
    }
    CScriptRef* method = MethodOfRecord(record, target);
    if (!target) Cache(id, method);
    SetMethodResult(result, method);
}

KW_BUILTIN(F_method_call) {
    if (argc < 1) {
        RaiseRuntimeError("method_call : wrong number of arguments");
        return;
    }
    int32_t length = 0;
    if (argc >= 2) {
        if (args[1].kind != VALUE_ARRAY) {
            RaiseRuntimeError("method_call : argument 1 must be an array");
            return;
        }
        length = args[1].arr ? args[1].arr->length : 0;
    }
    int64_t offset = argc > 2 ? Arg_GetInt32(args, 2) : 0;
    const int64_t count = argc > 3 ? Arg_GetInt32(args, 3) : length;
    if (offset < 0) offset += length;
    int64_t start = std::clamp<int64_t>(offset, 0, length);
    std::vector<RValue*> pointers;
    if (count >= 0) {
        for (int64_t k = 0; k < std::min<int64_t>(count, length - start); ++k)
            pointers.push_back(&args[1].arr->items[start + k]);
    } else if (length > 0) {
        start = std::min<int64_t>(start, length - 1);
        for (int64_t k = 0; k < std::min<int64_t>(-count, start + 1); ++k)
            pointers.push_back(&args[1].arr->items[start - k]);
    }
    Script_CallValue(self, other, &result, static_cast<int32_t>(pointers.size()), &args[0], pointers.data());
}

KW_BUILTIN(F_method_get_index) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (!JS_IsCallable(&args[0])) return;
    const int32_t index = GetMethodScriptIndex(&args[0]);
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(REFTAG_SCRIPT, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}

KW_BUILTIN(F_method_get_self) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (!JS_IsCallable(&args[0])) return;
    const CScriptRef* m = AsMethod(&args[0]);
    if (!m || RValue_Kind(&m->m_boundSelf) != VALUE_OBJECT || !m->m_boundSelf.obj) return;
    VXObjectBase* bound = m->m_boundSelf.obj;
    if (bound->m_objectKind == OBJECT_KIND_INSTANCE) {
        RValue_Release(&result);
        result.v64 = Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(static_cast<CInstance*>(bound)->id));
        result.kind = VALUE_REF;
    } else {
        RValue_AssignObject(&result, bound);
    }
    result.flags = 0;
}

KW_BUILTIN(F_weak_ref_create) {
    if (argc != 1) {
        RaiseRuntimeError("incorrect number of arguments to weak_ref_create");
        return;
    }
    VXObjectBase* target = RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj
                               ? args[0].obj
                               : Instance_FindBySelector(RValue_ToInt32(&args[0]), self, other);
    if (!target) {
        RaiseRuntimeError("invalid argument passed to weak_ref_create");
        return;
    }
    auto* weak = new CWeakRef();
    weak->DetachFromTarget(target);
    weak->m_target = target;
    target->AddWeakRef(weak);
    RValue_AssignObject(&result, weak);
}

KW_BUILTIN(F_weak_ref_alive) {
    (void)self, (void)other;
    if (argc != 1) {
        RaiseRuntimeError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj || args[0].obj->m_objectKind != OBJECT_KIND_WEAKREF)
        return;
    RValue_AssignBool(&result, static_cast<CWeakRef*>(args[0].obj)->m_target != nullptr);
}

KW_BUILTIN(F_weak_ref_any_alive) {
    (void)self, (void)other;
    if (argc < 1 || argc > 3) {
        RaiseRuntimeError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        RaiseRuntimeError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    const RValueArray* record = args[0].arr;
    if (!record || !record->items) {
        RaiseRuntimeError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    const int64_t length = record->length;
    int64_t offset = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    int64_t count = argc > 2 ? Arg_GetInt32(args, 2) : length;
    if (offset < 0) {
        count += offset;
        offset = 0;
    }
    if (offset >= length) return;
    const int64_t n = offset + count < length ? count : length - offset;
    if (n <= 0) return;
    bool anyAlive = false, allWeak = true;
    for (int64_t i = offset; i < offset + n; ++i) {
        const RValue* v = &record->items[i];
        if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->m_objectKind != OBJECT_KIND_WEAKREF) {
            allWeak = false;
            continue;
        }
        if (static_cast<const CWeakRef*>(v->obj)->m_target) anyAlive = true;
    }
    if (allWeak) RValue_AssignBool(&result, anyAlive);
}

}  // namespace methodfn
