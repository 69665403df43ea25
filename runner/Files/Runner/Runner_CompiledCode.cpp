#include "Files/Runner/Runner_CompiledCode.h"

#include <cstring>

CompiledCodeInfo* g_CompiledCodeInfo = nullptr;

namespace {
struct Registration {
    CompiledFunctionEntry* functions = nullptr;
    int32_t functionCount = 0;
    int32_t globalCount = 0;
    int32_t instanceCount = 0;
    CompiledVariableRef** variables = nullptr;
    CompiledBuiltinRef** builtins = nullptr;
    void* stackTraceHead = nullptr;
} g_Registered;
} // namespace

void Code_RegisterCompiledFunctions(CompiledFunctionEntry* table, int32_t count) {
    g_Registered.functions = table;
    g_Registered.functionCount = table && count > 0 ? count : 0;
}

void Code_RegisterCompiledReferences(int32_t globalCount, int32_t instanceCount, CompiledVariableRef** variables,
                                     CompiledBuiltinRef** builtins) {
    int32_t rows = 0;
    if (variables)
        while (variables[rows]) ++rows;
    g_Registered.globalCount = globalCount < 0 ? 0 : (globalCount > rows ? rows : globalCount);
    g_Registered.instanceCount = instanceCount < 0 ? 0 : instanceCount;
    g_Registered.variables = variables;
    g_Registered.builtins = builtins;
}

void Code_RegisterStackTraceHead(void* head) { g_Registered.stackTraceHead = head; }

void Code_ClearCompiledGame() { g_Registered = Registration{}; }

// Fills a descriptor from the registrations (RunnerLoadGame's first step).
void Code_FillCompiledCodeInfo(CompiledCodeInfo* info) {
    *info = CompiledCodeInfo{};
    info->globalVariableCount = g_Registered.globalCount;
    info->instanceVariableCount = g_Registered.instanceCount;
    info->functionCount = g_Registered.functionCount;
    info->variableRefs = g_Registered.variables;
    info->builtinRefs = g_Registered.builtins;
    info->functions = g_Registered.functions;
    info->stackTraceHead = g_Registered.stackTraceHead;
}

int32_t Code_FindCompiledFunction(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_Registered.functionCount; ++i)
        if (g_Registered.functions[i].name && !std::strcmp(g_Registered.functions[i].name, name)) return i;
    return -1;
}

const CompiledFunctionEntry* Code_GetCompiledFunction(int32_t codeId) {
    int32_t row = codeId & 0x7FFFFFFF;
    if (row >= g_Registered.functionCount) return nullptr;
    return &g_Registered.functions[row];
}
