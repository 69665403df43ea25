#include "Files/Code/Code_Main.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

// Calling any callable value.
namespace {

constexpr const char* kTag = "Files/Code/Code_Main";

void PresetUndefined(RValue* result) {
    RValue_Release(result);
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
}

// Copies with references added, in a zeroed array; released on every exit.
class OwnedArguments {
public:
    OwnedArguments(int32_t argc, RValue** args) {
        m_count = argc > 0 ? argc : 0;
        m_values = m_count <= kInline
                       ? m_inline
                       : static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * m_count, kTag, __LINE__, true));
        if (!m_values) m_count = 0;
        for (int32_t i = 0; i < m_count; ++i) {
            m_values[i].v64 = 0;
            m_values[i].flags = 0;
            m_values[i].kind = VALUE_UNDEFINED;
            RValue_Copy(&m_values[i], args[i]);
        }
    }
    ~OwnedArguments() {
        for (int32_t i = 0; i < m_count; ++i) RValue_Release(&m_values[i]);
        if (m_values != m_inline) MemoryManager_Free(m_values);
    }
    OwnedArguments(const OwnedArguments&) = delete;
    OwnedArguments& operator=(const OwnedArguments&) = delete;
    RValue* Values() { return m_values; }
    int32_t Count() const { return m_count; }

private:
    static constexpr int32_t kInline = 16;
    RValue m_inline[kInline];
    RValue* m_values;
    int32_t m_count;
};

bool IsValidFunctionId(int32_t id) {
    if (id >= 0 && id < g_BuiltinFunctionCount) return true;
    if (id >= FUNCTION_ID_EXTENSION_BASE) return Extension_GetFunctionName(id - FUNCTION_ID_EXTENSION_BASE) != nullptr;
    if (id >= FUNCTION_ID_SCRIPT_BASE) return Script_Exists(id);
    return false;
}

// An unbound method for a function id, made by the `method` built-in when it is registered.
// Until then built-ins and extension functions get a plain method object here.
bool MakeMethodForFunctionId(RValue* out, int32_t id) {
    int32_t methodIndex = -1;
    if (Function_Find("method", &methodIndex) && methodIndex >= 0 && methodIndex < g_BuiltinFunctionCount) {
        RValue args[2];
        args[0].flags = 0;
        RValue_InitUndefined(&args[0]);
        args[1].flags = 0;
        RValue_InitReal(&args[1], id);
        PresetUndefined(out);
        g_BuiltinFunctions[methodIndex].implementation(*out, nullptr, nullptr, 2, args);
        return RValue_Kind(out) == VALUE_OBJECT && out->obj && out->obj->IsMethod();
    }
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) return false;
    RValue_NewMethodObject(out);
    auto* method = static_cast<CScriptRef*>(out->obj);
    if (!method) return false;
    if (id >= FUNCTION_ID_EXTENSION_BASE) {
        method->m_extensionIndex = id - FUNCTION_ID_EXTENSION_BASE;
        method->m_functionName = Extension_GetFunctionName(method->m_extensionIndex);
    } else {
        method->m_nativeFunction = g_BuiltinFunctions[id].implementation;
        method->m_functionName = g_BuiltinFunctions[id].name;
    }
    return true;
}

// A value released at scope end (exceptions included).
struct LocalValue {
    RValue v;
    LocalValue() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~LocalValue() { RValue_Release(&v); }
};

const char* kNotAMethod = "argument is not a method, unable to call";

} // namespace

void Script_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                      RValue** args) {
    LocalValue made; // holds the method made for a number, alive through the call
    const RValue* target = callee;
    bool fromObjectValue = true;

    switch (RValue_Kind(callee)) {
    case VALUE_REF:
        if (Ref_Tag(callee->v64) != REFTAG_SCRIPT) {
            RaiseRuntimeError("%s", kNotAMethod);
            return;
        }
        [[fallthrough]];
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        int32_t id = RValue_ToInt32(callee);
        if (!IsValidFunctionId(id) || !MakeMethodForFunctionId(&made.v, id)) {
            RaiseRuntimeError("attempting to call invalid function with script index %d", id);
            RaiseRuntimeError("%s", kNotAMethod);
            return;
        }
        target = &made.v;
        fromObjectValue = false;
        break;
    }
    case VALUE_OBJECT:
        break;
    default:
        RaiseRuntimeError("%s", kNotAMethod);
        return;
    }

    if (!target->obj || !target->obj->IsMethod()) {
        RaiseRuntimeError("%s", kNotAMethod);
        return;
    }
    auto* method = static_cast<CScriptRef*>(target->obj);

    PresetUndefined(result);

    if (RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj) {
        CInstance* callerSelf = self;
        self = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
        if (fromObjectValue && MethodCallOtherIsSelf) other = callerSelf;
    }

    if (method->m_compiledFunction) {
        method->m_compiledFunction(self, other, *result, argc, args);
        return;
    }

    OwnedArguments values(argc, args);
    if (method->m_extensionIndex >= 0) {
        Extension_Call(self, other, method->m_extensionIndex, values.Count(), values.Values(), result);
        return;
    }
    Method_Invoke(self, other, result, method, values.Count(), values.Values());
}

