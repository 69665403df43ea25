// Scripts: running scripts, methods and built-ins by id (script_execute, script_execute_ext),
// and the script queries.
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Nursery.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Array.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Script/Script_Main.h"

namespace {

// Argument blocks of up to this many values are copied onto the stack.
constexpr int32_t kStackBlockValues = 128;

bool IsMethodValue(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->IsMethod(); }

// The function id of the callable argument: a method, a script reference or a number.
int32_t CallableId(const RValue* args) {
    if (IsMethodValue(&args[0])) return GetMethodScriptIndex(&args[0]);
    return Arg_GetRefIndex(args, 0, REFTAG_SCRIPT, Script_Count(), nullptr, true, false);
}

bool IsBuiltinId(int32_t id) { return id >= 0 && id < FUNCTION_ID_SCRIPT_BASE && id < g_BuiltinFunctionCount; }

// A function run through the execute built-ins may be a constructor: it sees one pending `new`,
// and the count is back to what it was however the call ends.
struct PendingNewScope {
    int32_t saved = PendingNewCount;
    PendingNewScope() { PendingNewCount = 1; }
    ~PendingNewScope() { PendingNewCount = saved; }
    PendingNewScope(const PendingNewScope&) = delete;
    PendingNewScope& operator=(const PendingNewScope&) = delete;
};

// Runs script id with the given arguments; its result replaces the built-in's result.
void RunScript(RValue& result, CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args) {
    // The scripts' existence test takes 100000 off ids of 100000 and more once more.
    if (!Script_Exists(id - FUNCTION_ID_SCRIPT_BASE)) {
        RaiseRuntimeError("Trying to execute non-existing script.");
        return;
    }
    ScopedValue temporary;
    Script_Execute(id, self, other, argc, &temporary.v, args);
    RValue_Release(&result);
    result = temporary.v;
    RValue_InitUndefined(&temporary.v);
}

bool RefuseEmptyCall(int argc, const char* name) {
    if (argc >= 1) return false;
    RaiseRuntimeError("%s() - wrong number of arguments", name);
    return true;
}

KW_BUILTIN(F_script_execute) {
    if (RefuseEmptyCall(argc, "script_execute")) return;
    int32_t id = CallableId(args);
    PendingNewScope pending;
    int32_t count = argc - 1;
    RValue* rest = args + 1;
    if (IsBuiltinId(id)) {
        BuiltinFunctionEntry* saved = CurrentBuiltin;
        struct Restore {
            BuiltinFunctionEntry* saved;
            ~Restore() { CurrentBuiltin = saved; }
        } restore{saved};
        CurrentBuiltin = &g_BuiltinFunctions[id];
        g_BuiltinFunctions[id].implementation(result, self, other, count, rest);
        return;
    }
    RunScript(result, self, other, id, count, rest);
}

// The copied slice of script_execute_ext's array: on the stack up to 128 values, else in the
// nursery; every copy is released (and the nursery bytes given back) however the call ends.
class ArgumentBlock {
public:
    ArgumentBlock(const RValue* items, int32_t count) : m_count(count) {
        m_values = count <= kStackBlockValues ? m_stack
                                              : static_cast<RValue*>(Nursery_Alloc(sizeof(RValue) * static_cast<size_t>(count)));
        for (int32_t i = 0; i < count; ++i) {
            m_values[i].flags = 0;
            RValue_CopyInit(&m_values[i], &items[i]);
        }
    }
    ~ArgumentBlock() {
        for (int32_t i = 0; i < m_count; ++i) {
            RValue_Release(&m_values[i]);
            RValue_InitUndefined(&m_values[i]);
        }
        if (m_values != m_stack) Nursery_ReleaseLast(m_values);
    }
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;
    RValue* Values() { return m_values; }

private:
    int32_t m_count;
    RValue* m_values;
    RValue m_stack[kStackBlockValues];
};

KW_BUILTIN(F_script_execute_ext) {
    if (RefuseEmptyCall(argc, "script_execute_ext")) return;
    const bool isArray = argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY;
    const RValue* items = nullptr;
    int32_t length = 0;
    if (isArray && args[1].arr && args[1].arr->items) {
        items = args[1].arr->items;
        length = args[1].arr->length;
    }
    if (argc >= 3) {
        int32_t offset = Arg_GetInt32(args, 2);
        if (offset < 0 || offset > length) {
            RaiseRuntimeError("array base offset %d is out of range 0..%d", offset, length);
            return;
        }
        if (items) items += offset;
        length -= offset;
    }
    if (argc >= 4) {
        int32_t count = Arg_GetInt32(args, 3);
        if (count < length) length = count;
        if (length < 0) length = 0;
    }
    if (argc >= 2 && !isArray) {
        RaiseRuntimeError("script_execute_ext : argument 2 is not an array");
        return;
    }
    PendingNewScope pending;
    int32_t id = CallableId(args);
    ArgumentBlock block(items, length);
    if (IsBuiltinId(id)) {
        g_BuiltinFunctions[id].implementation(result, self, other, length, block.Values());
        return;
    }
    RunScript(result, self, other, id, length, block.Values());
}

KW_BUILTIN(F_script_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t id = Arg_GetRefIndex(args, 0, REFTAG_SCRIPT, Script_Count(), nullptr, true, true);
    RValue_Release(&result);
    RValue_InitReal(&result, Script_Exists(id) ? 1 : 0);
}

KW_BUILTIN(F_script_get_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    if (IsMethodValue(&args[0])) {
        auto* method = static_cast<CScriptRef*>(args[0].obj);
        if (!method->m_functionName && method->m_compiledFunction) {
            if (const CScript* script = Script_FindByFunction(reinterpret_cast<const void*>(method->m_compiledFunction)))
                method->m_functionName = script->m_name;
        }
        if (method->m_functionName) RValue_InitString(&result, method->m_functionName);
        return;
    }
    int32_t id = CallableId(args);
    const char* name;
    if (id < 0) name = "<undefined>";
    else if (id < FUNCTION_ID_SCRIPT_BASE) name = id < g_BuiltinFunctionCount ? g_BuiltinFunctions[id].name : "<unknown>";
    else name = Script_GetName(id);
    RValue_InitString(&result, name);
}

const resourcefn::Row kScriptRows[] = {
    {"script_exists", F_script_exists, 1},
    {"script_get_name", F_script_get_name, 1},
    {"script_execute", F_script_execute, -1},
    {"script_execute_ext", F_script_execute_ext, -1},
};

} // namespace

namespace resourcefn {
RowList ScriptRows() { return graphicsfn::Rows(kScriptRows); }
} // namespace resourcefn
