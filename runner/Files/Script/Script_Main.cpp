#include "Files/Script/Script_Main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Win32/Kilnworks.h"

RValue* VMCurrentArgs = nullptr;
int32_t VMCurrentArgCount = 0;

namespace {

constexpr const char* kTagMain = "Files/Script/Script_Main";
constexpr const char* kTagClass = "Files/Script/Script_Class";
constexpr const char* kPrefix = "kwl_Script_";
constexpr size_t kPrefixLength = 11;

CScript** g_Scripts = nullptr;
int32_t g_ScriptCount = 0;
std::vector<char*> g_Names; // table order; "Missing Func" entries are not owned
std::unordered_map<std::string, int32_t> g_NameMap;
std::unordered_map<const void*, CScript*> g_ByFunction;
std::unordered_map<int32_t, CScript*> g_ByCodeIndex;
std::vector<CCode*> g_GlobalInitUnits;
char g_MissingName[] = "Missing Func";

void ClearNames() {
    for (char* name : g_Names)
        if (name != g_MissingName) MemoryManager_Free(name);
    g_Names.clear();
    g_NameMap.clear();
}

void ClearCaches() {
    g_ByFunction.clear();
    g_ByCodeIndex.clear();
}

void FreeTable() {
    for (int32_t i = 0; i < g_ScriptCount; ++i) delete g_Scripts[i];
    MemoryManager_Free(g_Scripts);
    g_Scripts = nullptr;
    g_ScriptCount = 0;
}

int32_t IndexOf(int32_t id) { return id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id; }

// Swaps the interpreter's arguments for the call and puts them back on every exit.
struct ArgumentSwap {
    RValue* args;
    int32_t count;
    ArgumentSwap(RValue* a, int32_t n) : args(VMCurrentArgs), count(VMCurrentArgCount) {
        VMCurrentArgs = a;
        VMCurrentArgCount = n;
    }
    ~ArgumentSwap() {
        VMCurrentArgs = args;
        VMCurrentArgCount = count;
    }
};

} // namespace

CScript::CScript(const char* name) : m_name(name) {}

CScript::~CScript() {
    delete m_code;
    MemoryManager_Free(m_sourceText);
}

void Script_Init() {
    if (!g_Scripts && g_Names.empty()) return;
    g_OutputConsole.Output("Script_Init called with Script_Main_number %d\n", g_ScriptCount);
    ClearNames();
    FreeTable();
    ClearCaches();
}

bool Script_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    if (!payload || length < 4) return true;
    uint32_t count = 0;
    std::memcpy(&count, payload, 4);
    if (count > (length - 4) / 4) {
        RaiseRuntimeError("SCPT chunk is truncated");
        return true;
    }
    Script_Init();
    g_Scripts = static_cast<CScript**>(MemoryManager_Alloc(sizeof(CScript*) * (count ? count : 1), kTagMain, __LINE__, true));
    if (!g_Scripts) return true;
    g_ScriptCount = static_cast<int32_t>(count);
    const bool codeMode = g_HasCodeChunk || g_CompiledCode;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t offset = 0;
        std::memcpy(&offset, payload + 4 + 4 * k, 4);
        g_Scripts[k] = nullptr;
        if (g_Names.size() != k) {
            RaiseRuntimeError("Script_Main_names mismatch");
            return true;
        }
        if (offset == 0) {
            g_Names.push_back(g_MissingName);
            continue;
        }
        uint32_t nameOffset = 0, second = 0;
        const char* name = nullptr;
        if (!Image_ReadU32(offset, &nameOffset) || !Image_ReadU32(offset + 4, &second) ||
            !Image_ReadString(nameOffset, &name)) {
            RaiseRuntimeError("SCPT record %u lies outside the game data", k);
            g_Names.push_back(g_MissingName);
            continue;
        }
        auto* script = new CScript(name);
        if (codeMode) {
            script->m_codeIndex = static_cast<int32_t>(second);
        } else {
            const char* source = nullptr;
            if (Image_ReadString(second, &source) && source) {
                script->m_sourceText = static_cast<char*>(MemoryManager_Alloc(std::strlen(source) + 1, kTagClass, __LINE__, false));
                if (script->m_sourceText) std::strcpy(script->m_sourceText, source);
            }
        }
        g_Scripts[k] = script;
        const char* text = name ? name : "";
        char* copy = static_cast<char*>(MemoryManager_Alloc(std::strlen(text) + 1, kTagMain, __LINE__, false));
        if (copy) std::strcpy(copy, text);
        g_Names.push_back(copy ? copy : g_MissingName);
        if (copy) g_NameMap[copy] = static_cast<int32_t>(k);
    }
    return true;
}

bool Script_Prepare() {
    FunctionPrototype_Create();
    for (int32_t i = 0; i < g_ScriptCount; ++i) {
        CScript* script = g_Scripts[i];
        if (!script) continue;
        bool prepared = true;
        if (g_CompiledCode) {
            script->m_compiledEntry = Code_GetCompiledFunction(script->m_codeIndex & 0x7FFFFFFF);
            prepared = script->m_compiledEntry != nullptr;
        } else if (!g_HasCodeChunk) {
            prepared = false;
        } else {
            script->m_code = new CCode(script->m_codeIndex, 0);
        }
        if (!prepared) {
            RaiseRuntimeError("COMPILATION ERROR in Script: %s\n%s", script->m_name ? script->m_name : "", "");
            return false;
        }
    }
    if (Debug_IsWaitingForDebugger()) {
        g_OutputConsole.Output("Waiting for debugger to connect...\n");
        // Until the debugger has connected, sent its breakpoints and let the game run.
        while ((g_DebugLink.waitForDebugger || !g_DebugLink.breakpointsReceived) && g_DebugLink.server && !g_QuitReceived) {
            Debug_Tick();
            SleepMilliseconds(1);
        }
    }
    for (int32_t index : g_GlobalScripts) {
        auto* unit = new CCode(index, 0);
        g_GlobalInitUnits.push_back(unit);
        RValue scratch;
        scratch.flags = 0;
        RValue_InitUndefined(&scratch);
        CInstance* global = reinterpret_cast<CInstance*>(GlobalObject);
        Code_Execute(global, global, unit, &scratch, 0);
        RValue_Release(&scratch);
        if (g_NewRoomRequest == -100) break;
    }
    return true;
}

void Script_Free() {
    g_OutputConsole.Output("Script_Free called with %d and global %d\n", g_ScriptCount,
                           static_cast<int32_t>(g_GlobalInitUnits.size()));
    FreeTable();
    ClearNames();
    for (CCode* unit : g_GlobalInitUnits) delete unit;
    g_GlobalInitUnits.clear();
    ClearCaches();
}

int32_t Script_Count() { return g_ScriptCount; }

CScript* Script_GetByIndex(int32_t index) { return index >= 0 && index < g_ScriptCount ? g_Scripts[index] : nullptr; }

bool Script_Exists(int32_t id) { return Script_GetByIndex(IndexOf(id)) != nullptr; }

int32_t Script_LookupName(const char* name) {
    if (!name) return -1;
    auto it = g_NameMap.find(name);
    return it == g_NameMap.end() ? -1 : it->second;
}

int32_t Script_FindId(const char* name) {
    if (!name) return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "%s%s", kPrefix, name);
    for (int32_t i = static_cast<int32_t>(g_Names.size()) - 1; i >= 0; --i) {
        if (g_Names[i] == g_MissingName) continue;
        if (std::strcmp(g_Names[i], prefixed) == 0 || std::strcmp(g_Names[i], name) == 0)
            return FUNCTION_ID_SCRIPT_BASE + i;
    }
    return -1;
}

const char* Script_GetName(int32_t id) {
    CScript* script = Script_GetByIndex(IndexOf(id));
    if (!script || !script->m_name) return "<undefined>";
    const char* name = script->m_name;
    return std::strncmp(name, kPrefix, kPrefixLength) == 0 ? name + kPrefixLength : name;
}

void Script_GetIds(std::vector<int32_t>& ids) {
    for (int32_t i = 0; i < g_ScriptCount; ++i) ids.push_back(FUNCTION_ID_SCRIPT_BASE + i);
}

const char* Script_GetListedName(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_Names.size()) ? g_Names[index] : nullptr;
}

CScript* Script_FindByFunction(const void* function) {
    auto it = g_ByFunction.find(function);
    if (it != g_ByFunction.end()) return it->second;
    CScript* found = nullptr;
    for (int32_t i = 0; i < g_ScriptCount && !found; ++i) {
        CScript* s = g_Scripts[i];
        if (s && s->m_compiledEntry && reinterpret_cast<const void*>(s->m_compiledEntry->script) == function) found = s;
    }
    g_ByFunction[function] = found;
    return found;
}

CScript* Script_GetMethodRecord(int32_t codeIndex) {
    auto it = g_ByCodeIndex.find(codeIndex);
    if (it != g_ByCodeIndex.end()) return it->second;
    CScript* found = nullptr;
    for (int32_t i = 0; i < g_ScriptCount && !found; ++i) {
        CScript* s = g_Scripts[i];
        if (s && s->m_code && s->m_code->m_index == codeIndex) found = s;
    }
    g_ByCodeIndex[codeIndex] = found;
    return found;
}

bool Script_Execute(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    ArgumentSwap swap(args, argc);
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) {
        CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
        if (!script) return false;
        if (script->m_code) {
            if (!script->m_code->m_code) return true;
            Code_ExecuteReturnError(self, other, script->m_code, result, argc);
            return true;
        }
        if (!script->m_compiledEntry || !script->m_compiledEntry->script) return false;
        std::vector<RValue*> pointers(static_cast<size_t>(argc > 0 ? argc : 0));
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        script->m_compiledEntry->script(self, other, *result, argc, pointers.data());
        return true;
    }
    if (id >= 0 && id < g_BuiltinFunctionCount) {
        BuiltinFunctionEntry* saved = CurrentBuiltin;
        CurrentBuiltin = &g_BuiltinFunctions[id];
        StackTraceScope trace(g_BuiltinFunctions[id].name, -1);
        struct Restore {
            BuiltinFunctionEntry* saved;
            ~Restore() { CurrentBuiltin = saved; }
        } restore{saved};
        g_BuiltinFunctions[id].implementation(*result, self, other, argc, args);
        return true;
    }
    return false;
}
