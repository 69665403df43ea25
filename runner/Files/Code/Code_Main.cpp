#include "Files/Code/Code_Main.h"

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Platform/MemoryManager.h"

StackTraceRecord* StackTraceHead = nullptr;
BuiltinFunctionEntry* CurrentBuiltin = nullptr;
bool MethodCallOtherIsSelf = true;

namespace {

constexpr const char* kTag = "Files/Code/Code_Main";

// Most calls pass few arguments: they live on the stack, longer lists in one block.
constexpr int32_t kInlineArgs = 16;

class ArgumentArray {
public:
    explicit ArgumentArray(int32_t argc) : m_count(argc > 0 ? argc : 0) {
        m_values = m_count <= kInlineArgs
                       ? m_inline
                       : static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * m_count, kTag, __LINE__, true));
    }
    ~ArgumentArray() {
        if (m_values != m_inline) MemoryManager_Free(m_values);
    }
    ArgumentArray(const ArgumentArray&) = delete;
    ArgumentArray& operator=(const ArgumentArray&) = delete;
    RValue* Values() { return m_values; }
    bool Ok() const { return m_values != nullptr || m_count == 0; }

private:
    int32_t m_count;
    RValue m_inline[kInlineArgs];
    RValue* m_values;
};

// Plain 16-byte copies: the callee borrows the caller's values.
void BorrowArguments(RValue* into, int32_t argc, RValue** args) {
    for (int32_t i = 0; i < argc; ++i) into[i] = *args[i];
}

void PresetUndefined(RValue* result) {
    RValue_Release(result);
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
}

class CurrentBuiltinScope {
public:
    explicit CurrentBuiltinScope(BuiltinFunctionEntry* entry) : m_saved(CurrentBuiltin) { CurrentBuiltin = entry; }
    ~CurrentBuiltinScope() { CurrentBuiltin = m_saved; }
    CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
    CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;

private:
    BuiltinFunctionEntry* m_saved;
};

} // namespace

StackTraceRecord* StackTrace_Push(StackTraceRecord* record, const char* name, int32_t line) {
    record->previous = StackTraceHead;
    record->name = name;
    record->line = line;
    StackTraceHead = record;
    return record;
}

void StackTrace_Pop(StackTraceRecord* record) { StackTraceHead = record->previous; }

void ArgVector_Init(ArgVector* vector, int32_t count, int32_t minimum, RValue** sources) {
    if (count < 0) count = 0;
    int32_t n = count > minimum ? count : minimum;
    vector->count = n;
    vector->block = nullptr;
    if (n <= 0) return;
    vector->block = static_cast<RValue**>(MemoryManager_Alloc(static_cast<size_t>(n) * 24, kTag, __LINE__, false));
    if (!vector->block) {
        vector->count = 0;
        return;
    }
    RValue* values = reinterpret_cast<RValue*>(vector->block + n);
    for (int32_t i = 0; i < n; ++i) {
        vector->block[i] = &values[i];
        if (i < count) {
            RValue_CopyInit(&values[i], sources[i]);
        } else {
            values[i].v64 = 0;
            values[i].flags = 0;
            values[i].kind = VALUE_UNDEFINED;
        }
    }
}

void ArgVector_Free(ArgVector* vector) {
    for (int32_t i = 0; i < vector->count; ++i) {
        RValue* v = vector->block[i];
        RValue_Release(v);
        RValue_InitUndefined(v);
    }
    MemoryManager_Free(vector->block);
    vector->block = nullptr;
    vector->count = 0;
}

void RValue_InitAssetRef(RValue* v, int32_t id) {
    int32_t type = static_cast<int32_t>(static_cast<uint32_t>(id) >> 24);
    uint32_t index = static_cast<uint32_t>(id) & 0xFFFFFF;
    int32_t tag;
    if (type == 14) tag = REFTAG_INSTANCE;
    else if (type == 15) tag = 0x4000004; // particle system instance
    else tag = REFTAG_ASSET_FAMILY + type;
    v->v64 = Ref_MakePayload(tag, index);
    v->kind = VALUE_REF;
}

void Builtin_CallByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index, RValue** args) {
    if (index < 0 || index >= g_BuiltinFunctionCount) {
        RaiseRuntimeError("unable to call built-in function index %d: no such function", index);
        return;
    }
    ArgumentArray values(argc);
    if (!values.Ok()) return;
    BorrowArguments(values.Values(), argc, args);
    PresetUndefined(result);
    CurrentBuiltinScope running(&g_BuiltinFunctions[index]);
    g_BuiltinFunctions[index].implementation(*result, self, other, argc, values.Values());
}

void Builtin_Call(const BuiltinReference& ref, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                  RValue** args) {
    if (ref.index < 0 || ref.index >= g_BuiltinFunctionCount) {
        RaiseRuntimeError("unable to call built-in function %s: it is not registered", ref.name ? ref.name : "<unknown>");
        return;
    }
    Builtin_CallByIndex(self, other, result, argc, ref.index, args);
}

void Builtin_CallString(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
    int32_t index = -1;
    if (!Function_Find("@@string@@", &index) || index < 0 || index >= g_BuiltinFunctionCount) {
        RaiseRuntimeError("unable to call built-in function %s: it is not registered", "@@string@@");
        return;
    }
    ArgumentArray values(argc);
    if (!values.Ok()) return;
    BorrowArguments(values.Values(), argc, args);
    PresetUndefined(result);
    g_BuiltinFunctions[index].implementation(*result, self, other, argc, values.Values());
}

bool Variable_GetChecked(int32_t target, int32_t slot, int32_t index, RValue* out) {
    g_ArrayIndexError.occurred = false;
    if (Variable_GetOnSelector(target, slot, index, out, 0)) return true;
    if (g_ArrayIndexError.occurred) {
        RaiseRuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                          g_ArrayIndexError.length, target, slot, slot, index);
    } else if (InstanceNotFound) {
        RaiseRuntimeError("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    } else {
        RaiseRuntimeError("Variable Get %d (%d, %d)", target, slot, index);
    }
    return false;
}

RValue* CallGetOwnMemberRef(VXObjectBase* object, int32_t slot) { return object->GetOwnMemberRef(slot); }
RValue* CallGetMemberRef(VXObjectBase* object, int32_t slot) { return object->GetMemberRef(slot); }
