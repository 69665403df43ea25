#include "Files/Code/Code_Unit.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Debug/Profiler.h"
#include "Platform/MemoryManager.h"

CCode* g_CodeListHead = nullptr;
int32_t g_CodeListCount = 0;
int32_t g_CodeChunkUnitCount = 0;

namespace {

CCode** g_CodeTable = nullptr;
int32_t g_CodeTableCount = 0;
int32_t g_CodeTableCapacity = 0;

} // namespace

CCode::CCode(int32_t index, int32_t kind) {
    m_value.flags = 0;
    RValue_InitUnset(&m_value);
    m_kind = static_cast<uint8_t>(kind + 1);
    m_index = index & 0x7FFFFFFF;
    m_flags = static_cast<uint32_t>(index) & 0x80000000u;
    if (g_CompiledCode) {
        m_compiled = Code_GetCompiledFunction(index);
        m_name = m_compiled ? m_compiled->name : nullptr;
        m_text = m_source = "";
        if (m_name && (std::strncmp(m_name, "kwl_Script", 10) == 0 || std::strncmp(m_name, "kwl_GlobalScript", 16) == 0))
            m_scriptFlagOrStart = 1;
    } else {
        // Bytecode units are read from the CODE chunk by the interpreter's loader; the
        // debug-symbol file gives them their source text and line table.
        m_text = m_source = "";
        DebugInfo_AttachToCode(this);
    }
    if (index >= 0) {
        m_next = g_CodeListHead;
        g_CodeListHead = this;
        ++g_CodeListCount;
    } else {
        m_notListed = true;
    }
}

CCode::~CCode() {
    if (!m_notListed) {
        for (CCode** link = &g_CodeListHead; *link; link = &(*link)->m_next) {
            if (*link == this) {
                *link = m_next;
                --g_CodeListCount;
                break;
            }
        }
    }
    RValue_Release(&m_value);
}

int32_t Code_Add(int32_t index, int32_t kind) {
    if (g_CodeTableCount >= g_CodeTableCapacity) {
        int32_t grown = (g_CodeTableCapacity * 3 + 1) / 2;
        if (grown == 0) grown = g_CodeChunkUnitCount;
        if (grown <= g_CodeTableCount) grown = g_CodeTableCount + 1;
        auto* moved = static_cast<CCode**>(
            MemoryManager_Realloc(g_CodeTable, sizeof(CCode*) * grown, "Files/Code/Code_Main", __LINE__, false));
        if (!moved) return 0;
        g_CodeTable = moved;
        g_CodeTableCapacity = grown;
    }
    CCode* unit = nullptr;
    if ((g_HasCodeChunk || g_CompiledCode) && index != -1) unit = new CCode(index, kind);
    g_CodeTable[g_CodeTableCount] = unit;
    return g_CodeTableCount++;
}

CCode* Code_GetByIndex(int32_t i) { return i >= 0 && i < g_CodeTableCount ? g_CodeTable[i] : nullptr; }

int32_t Code_TableCount() { return g_CodeTableCount; }

CCode* Code_FindByCodeIndex(int32_t index) {
    for (CCode* c = g_CodeListHead; c; c = c->m_next)
        if (c->m_index == index) return c;
    return nullptr;
}

void Code_FreeTable() {
    for (int32_t i = 0; i < g_CodeTableCount; ++i) delete g_CodeTable[i];
    MemoryManager_Free(g_CodeTable);
    g_CodeTable = nullptr;
    g_CodeTableCount = g_CodeTableCapacity = 0;
}

bool Code_Run(CInstance* self, CInstance* other, CCode* unit, RValue* result, int32_t argc) {
    if (!g_CodeExecutionEnabled || !unit) return true;
    ErrorOccurred = false;
    if (unit->m_kind == 1 || unit->m_kind == 2) {
        if (unit->m_compiled) {
            if (unit->m_scriptFlagOrStart == 1) unit->m_compiled->script(self, other, *result, 0, nullptr);
            else unit->m_compiled->event(self, other);
        } else if (unit->m_code) {
            ProfilerScope zone(unit->m_index, PROFILE_SCRIPT);
            VM_ExecuteUnit(unit, self, other, result, argc);
        }
    } else if (unit->m_kind == 3) {
        RValue_Release(result);
        RValue_Copy(result, &unit->m_value);
    }
    return true;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* unit, RValue* result, int32_t argc) {
    return Code_Run(self, other, unit, result, argc);
}

bool Code_ExecuteReturnError(CInstance* self, CInstance* other, CCode* unit, RValue* result, int32_t argc) {
    return Code_Run(self, other, unit, result, argc);
}
