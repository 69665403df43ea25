#pragma once
// How the compiled game reaches the runner: it registers its tables once, before the game data
// loads (the game library's entry does it; tests register their own small tables). The runner
// never includes a game header; the load binding finds everything here by name.
#include <cstdint>

class CInstance;
struct RValue;

// Object events, room and instance creation code: (self, other).
using CompiledEventFunction = void (*)(CInstance* self, CInstance* other);
// Names starting "kwl_Script" or "kwl_GlobalScript": called as scripts.
using CompiledScriptFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

// The optional extra record of a function row: the binding stores the function id of the
// row's name in its third field.
struct CompiledFunctionExtra {
    int32_t kind;
    int32_t argumentCount;
    int32_t functionId;
};

struct CompiledFunctionEntry {
    const char* name;
    union {
        CompiledEventFunction event;
        CompiledScriptFunction script;
    };
    CompiledFunctionExtra* extra;
};

struct CompiledVariableRef {
    const char* name;
    int32_t slot;
};

struct CompiledBuiltinRef {
    const char* name;
    int32_t index; // patched at load; negative when the name is not registered
};

// The descriptor made by RunnerLoadGame from the registered tables.
struct CompiledCodeInfo {
    const uint8_t* embeddedData;
    uint32_t embeddedSize;
    int32_t globalVariableCount;
    int32_t instanceVariableCount;
    int32_t functionCount;
    CompiledVariableRef** variableRefs; // null-terminated
    CompiledBuiltinRef** builtinRefs;   // null-terminated
    CompiledFunctionEntry* functions;   // functionCount rows
    void* stackTraceHead;
};

extern CompiledCodeInfo* g_CompiledCodeInfo;

// The table of compiled functions; row i is code id i of the data file.
void Code_RegisterCompiledFunctions(CompiledFunctionEntry* table, int32_t count);
// Variable references (at least globalCount rows, then null) and built-in references (null
// ended). A global count beyond the rows before the null is cut to them.
void Code_RegisterCompiledReferences(int32_t globalCount, int32_t instanceCount, CompiledVariableRef** variables,
                                     CompiledBuiltinRef** builtins);
void Code_RegisterStackTraceHead(void* head);
// Forgets every registration (tests).
void Code_ClearCompiledGame();

// Row of a name in the registered table, -1 when absent.
int32_t Code_FindCompiledFunction(const char* name);
// Row `codeId & 0x7FFFFFFF`, null outside the table.
const CompiledFunctionEntry* Code_GetCompiledFunction(int32_t codeId);

// Fills a descriptor from the registrations (RunnerLoadGame's first step).
void Code_FillCompiledCodeInfo(CompiledCodeInfo* info);

// Registers the compiled game's tables; the program's entry calls it before Runner_Main. The
// game library defines it (game/Game_Entry.cpp).
void Game_RegisterTables();
