#pragma once
// Source lines of bytecode from the debug-symbol file, and readable listings of bytecode.
//
// The debug-symbol file (beside the game file, extension ".vxdebug") is a FORM container like
// the game data file; tools/datafile/DebugSymbolWriter.h documents its chunks and records.
#include <cstdint>

class CCode;
class tagIConsole;
struct VMBuffer;

// One entry of a code block's line table (8 bytes, sorted by code offset).
struct DebugLineEntry {
    int32_t codeOffset;     // byte offset of an instruction in the block's bytecode
    int32_t sourcePosition; // code points from the start of the block's source text
};

// The lines of a source text: lineCount entries and one closing entry whose start is the
// text's length in code points. File names are those of "#line " directives (null: none).
struct DebugLineMapEntry {
    int32_t start;
    int32_t line;
    const char* file;
};
struct DebugLineMap {
    DebugLineMapEntry* entries;
    int32_t lineCount;
};

// --- The debug-symbol file -----------------------------------------------------------------

// Takes the file read at start-up (memory-manager block, owned from here on); anything
// malformed keeps no debug data (the block is freed).
void DebugInfo_LoadSymbols(uint8_t* data, uint32_t size);
// Frees the file, its line tables and the line-map cache.
void DebugInfo_ReleaseSymbols();
// The file exactly as loaded (for the debugger), null and 0 when none.
const uint8_t* DebugInfo_GetSymbolFile(uint32_t* size);
// The source text of a code index (null when none).
const char* DebugInfo_GetCodeSource(int32_t codeIndex);
// The line table of a code index, a buffer over the record's entries (null when none; owned
// by the debug information).
VMBuffer* DebugInfo_GetLineTable(int32_t codeIndex);
// Names from the SCPT and INST chunks (null when absent).
const char* DebugInfo_GetScriptName(int32_t index);
int32_t DebugInfo_GetScriptCount();
const char* DebugInfo_GetInstanceName(int32_t index);
int32_t DebugInfo_GetInstanceCount();
// Gives a bytecode unit its source text and line table from the file when it has them.
void DebugInfo_AttachToCode(CCode* code);

// --- Source lines ---------------------------------------------------------------------------

// The last entry whose code offset is <= codeOffset; null without a table or when the first
// entry already lies beyond the offset.
const DebugLineEntry* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset);
// The source line of an entry, -1 when none. With fileName, *fileName receives a new copy
// (MemoryManager_Alloc; the caller frees it) of the line's "#line" file name, or null.
int32_t DebugInfo_GetSourceLine(const DebugLineEntry* entry, const char* source, char** fileName = nullptr);
// The text of the entry's source line without its newline, at most 255 bytes, in one shared
// area that the next call overwrites; "<unknown source line>" when there is no entry.
const char* DebugInfo_GetLineText(const DebugLineEntry* entry, const char* source);
// The (cached) line map of a source text; built on first use, kept for the run.
const DebugLineMap* DebugInfo_BuildLineMap(const char* source);
// Empties the line-map cache (shutdown, tests).
void DebugInfo_FreeLineMaps();
// Drops the cached map of one source text; owners of a text call it before freeing the text, so
// that a later text at the same address is not answered from the old map.
void DebugInfo_ForgetLineMap(const char* source);

// --- Listings ---------------------------------------------------------------------------------

// Prints every instruction of the unit's bytecode to the console.
void Debug_DisassembleCode(const char* name, const CCode* code, tagIConsole* console);
// Prints the instruction at offset; answers the offset after the word and its operand (the
// block's length when the operand would run past it).
int32_t Debug_DisassembleInstruction(const char* name, const VMBuffer* bytecode, int32_t offset,
                                     tagIConsole* console);
