#pragma once
// Code units: every piece of game code the runner calls by number (object events, room and
// instance creation code, timeline moments, global initialisation code, scripts). A unit
// points at a compiled function (the compiled-function table row of its index), carries
// bytecode for the interpreter, or (kind 3) yields a stored value.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CInstance;
class VXObjectBase;
struct CompiledFunctionEntry;

// The interpreter's code buffer; made and destroyed by the interpreter.
struct VMBuffer;

class CCode {
public:
    // kind 0 and 1 run code, 2 yields the stored value. A negative index keeps the unit out of
    // the global list; bit 31 of the index marks a constructor.
    CCode(int32_t index, int32_t kind);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* m_next = nullptr;
    uint8_t m_kind;      // 1 + kind of construction
    int32_t m_word = 1;
    const char* m_text = nullptr;
    RValue m_value;      // the result of a kind-3 unit; unset at construction
    VMBuffer* m_code = nullptr;
    VMBuffer* m_lineTable = nullptr;
    const char* m_source = nullptr;
    const char* m_name = nullptr;
    int32_t m_index;
    const CompiledFunctionEntry* m_compiled = nullptr;
    bool m_notListed = false;
    int32_t m_scriptFlagOrStart = 0; // compiled: 1 for "kwl_Script"/"kwl_GlobalScript" names
    uint16_t m_localsCount = 0;
    int32_t m_argumentCount = 0;
    uint32_t m_flags = 0;            // bit 31: constructor
    VXObjectBase* m_staticStruct = nullptr;
};

// Global list of listed units (newest first) and its count.
extern CCode* g_CodeListHead;
extern int32_t g_CodeListCount;
// Sizes the first growth of the code table (the number of units of the CODE chunk).
extern int32_t g_CodeChunkUnitCount;

// Appends a unit (null for index -1) to the code table; its position, or 0 when the table
// cannot grow (nothing added).
int32_t Code_Add(int32_t index, int32_t kind);
CCode* Code_GetByIndex(int32_t i);
int32_t Code_TableCount();
// The listed unit of a code index, null when none.
CCode* Code_FindByCodeIndex(int32_t index);
// Deletes the code table's units and empties it.
void Code_FreeTable();

// Runs the unit for self and other into result; always reports success.
bool Code_Run(CInstance* self, CInstance* other, CCode* unit, RValue* result, int32_t argc);
bool Code_Execute(CInstance* self, CInstance* other, CCode* unit, RValue* result, int32_t argc);
bool Code_ExecuteReturnError(CInstance* self, CInstance* other, CCode* unit, RValue* result, int32_t argc);

// The interpreter's entry for bytecode units (VM_Exec).
void VM_ExecuteUnit(CCode* unit, CInstance* self, CInstance* other, RValue* result, int32_t argc);
