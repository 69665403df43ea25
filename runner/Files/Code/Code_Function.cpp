#include "Files/Code/Code_Function.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Files/Code/Code_Error.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

BuiltinFunctionEntry* g_BuiltinFunctions = nullptr;
int32_t g_BuiltinFunctionCount = 0;

namespace {

constexpr int32_t kGrowRows = 500;
int32_t g_BuiltinFunctionCapacity = 0;

// Keys view the registered names, which outlive the table (string literals).
std::unordered_map<std::string_view, int32_t>& NameMap() {
    static std::unordered_map<std::string_view, int32_t> map;
    return map;
}

} // namespace

void Function_Add(const char* name, BuiltinFunction implementation, int32_t argumentCount, bool /*flag*/) {
    if (!name) name = "";
    if (g_BuiltinFunctionCount >= g_BuiltinFunctionCapacity) {
        int32_t capacity = g_BuiltinFunctionCapacity + kGrowRows;
        void* moved = MemoryManager_Realloc(g_BuiltinFunctions, sizeof(BuiltinFunctionEntry) * capacity,
                                            "Files/Code/Code_Function", 60, false);
        if (!moved) return;
        g_BuiltinFunctions = static_cast<BuiltinFunctionEntry*>(moved);
        g_BuiltinFunctionCapacity = capacity;
    }
    g_BuiltinFunctions[g_BuiltinFunctionCount] = {name, implementation, argumentCount};
    ++g_BuiltinFunctionCount;
    // The row stays and the name resolves to it, whether or not the error below returns.
    auto [it, inserted] = NameMap().try_emplace(std::string_view(name), g_BuiltinFunctionCount - 1);
    if (!inserted) {
        it->second = g_BuiltinFunctionCount - 1;
        RaiseRuntimeError("Function_Add being called twice for the same function name %s", name);
    }
}

void Function_Replace(const char* name, BuiltinFunction implementation) {
    if (!name) return;
    auto it = NameMap().find(std::string_view(name));
    if (it != NameMap().end()) g_BuiltinFunctions[it->second].implementation = implementation;
}

bool Function_Find(const char* name, int32_t* outId) {
    *outId = -1;
    if (!name || !*name) return false;
    int32_t script = Script_LookupName(name);
    if (script >= 0) {
        *outId = FUNCTION_ID_SCRIPT_BASE + script;
        return true;
    }
    int32_t extension = Extension_FindFunction(name);
    if (extension >= 0) {
        *outId = FUNCTION_ID_EXTENSION_BASE + extension;
        return true;
    }
    auto it = NameMap().find(std::string_view(name));
    if (it == NameMap().end()) return false;
    *outId = it->second;
    return true;
}

void Function_GetInfo(int32_t id, const char** outName, BuiltinFunction* outImplementation, int32_t* outArgumentCount) {
    if (id < 0 || id >= g_BuiltinFunctionCount) return;
    const BuiltinFunctionEntry& row = g_BuiltinFunctions[id];
    if (outName) *outName = row.name;
    if (outImplementation) *outImplementation = row.implementation;
    if (outArgumentCount) *outArgumentCount = row.argumentCount;
}

void Function_FreeAll() {
    MemoryManager_Free(g_BuiltinFunctions);
    g_BuiltinFunctions = nullptr;
    g_BuiltinFunctionCount = 0;
    g_BuiltinFunctionCapacity = 0;
    NameMap().clear();
}

void Function_StandIn(RValue&, CInstance*, CInstance*, int, RValue*) {}

int32_t Function_Capacity() { return g_BuiltinFunctionCapacity; }

int32_t Function_FindByImplementation(BuiltinFunction implementation) {
    for (int32_t i = g_BuiltinFunctionCount - 1; i >= 0; --i)
        if (g_BuiltinFunctions[i].implementation == implementation) return i;
    return -1;
}

const char* Function_GetName(int32_t id) {
    if (id >= 0 && id < g_BuiltinFunctionCount) return g_BuiltinFunctions[id].name;
    if (id >= FUNCTION_ID_EXTENSION_BASE) return Extension_GetFunctionName(id - FUNCTION_ID_EXTENSION_BASE);
    return nullptr;
}
