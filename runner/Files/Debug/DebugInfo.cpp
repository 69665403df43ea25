// The debug-symbol file and the source lines of bytecode.
#include "Files/Debug/DebugInfo.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Files/Code/Code_Unit.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/CAddressMap.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kTagDBGI = 0x49474244u;
constexpr uint32_t kTagSCPT = 0x54504353u;
constexpr uint32_t kTagINST = 0x54534E49u;

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// --- The debug-symbol file -----------------------------------------------------------------

struct Symbols {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const uint8_t* codeMap = nullptr; // N record indices
    uint32_t codeCount = 0;
    const uint8_t* records = nullptr; // M file offsets
    uint32_t recordCount = 0;
    const uint8_t* scripts = nullptr; // string offsets
    uint32_t scriptCount = 0;
    const uint8_t* instances = nullptr;
    uint32_t instanceCount = 0;
    std::vector<VMBuffer*> lineTables; // by code index, made on first use
};
Symbols g_Symbols;

// A string of the file: the offset of its first byte, a u32 byte count just before it and a
// terminating zero after it, all inside the file. Null otherwise.
const char* StringAt(uint32_t offset) {
    const Symbols& s = g_Symbols;
    if (offset < 12 || offset >= s.size) return nullptr;
    uint64_t length = LoadU32(s.data + offset - 4);
    if (offset + length >= s.size || s.data[offset + length] != 0) return nullptr;
    return reinterpret_cast<const char*>(s.data + offset);
}

// A u32 count and that many u32 entries at the start of a chunk payload.
bool TakeTable(const uint8_t* p, uint32_t length, const uint8_t** entries, uint32_t* count) {
    if (length < 4) return false;
    uint64_t n = LoadU32(p);
    if (4 + 4 * n > length) return false;
    *entries = p + 4;
    *count = static_cast<uint32_t>(n);
    return true;
}

// The debug record of a code index, checked: the record's two words and its line words lie in
// the file, and it is 4-aligned (its line entries are read in place).
const uint8_t* RecordOf(int32_t codeIndex, uint32_t* lineWords) {
    const uint8_t* record = DebugInfo_GetForCode(codeIndex);
    if (!record) return nullptr;
    uint64_t offset = static_cast<uint64_t>(record - g_Symbols.data);
    if ((offset & 3) || offset + 8 > g_Symbols.size) return nullptr;
    uint64_t words = LoadU32(record + 4);
    if (offset + 8 + 4 * words > g_Symbols.size) return nullptr;
    *lineWords = static_cast<uint32_t>(words);
    return record;
}

// --- Line maps --------------------------------------------------------------------------------

uint32_t LineMapHash(const void* address) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(address) >> 8) + 1);
}

struct OwnedLineMap {
    DebugLineMap map;
    std::vector<DebugLineMapEntry> entries;
    std::deque<std::string> files;
};

CAddressMap<OwnedLineMap, LineMapHash> g_LineMaps;

inline bool IsContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// Code points of a text (each byte that does not continue a UTF-8 sequence starts one).
int32_t CodePointLength(const char* text) {
    int32_t n = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
        if (!IsContinuation(*p)) ++n;
    return n;
}

// Bytes of the code point starting at p (1 for a stray continuation byte).
int32_t CodePointBytes(const uint8_t* p) {
    int32_t n = 1;
    while (p[n] && IsContinuation(p[n])) ++n;
    return n;
}

// A "#line NAME NUMBER" directive at p: the name and the number; false when p holds none.
bool ReadDirective(const char* p, std::string* name, int32_t* number) {
    if (std::strncmp(p, "#line ", 6) != 0) return false;
    p += 6;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') ++end;
    name->assign(p, end);
    while (*end == ' ' || *end == '\t') ++end;
    int64_t value = 0;
    while (*end >= '0' && *end <= '9') {
        if (value < 100000000) value = value * 10 + (*end - '0');
        ++end;
    }
    *number = static_cast<int32_t>(value);
    return true;
}

OwnedLineMap* Build(const char* text) {
    auto* owned = new OwnedLineMap;
    int32_t newlines = 0;
    for (const char* p = text; *p; ++p) newlines += *p == '\n';
    owned->entries.reserve(static_cast<size_t>(newlines) + 2);
    owned->entries.push_back({0, 1, nullptr});
    int32_t line = 1;
    const char* file = nullptr;
    int32_t position = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
        if (IsContinuation(*p)) continue;
        if (*p == '\n') {
            // The line that follows may be a directive, its marker at its start or one
            // character in (an indented or prefixed marker).
            const char* next = reinterpret_cast<const char*>(p + 1);
            std::string name;
            int32_t number = 0;
            if (ReadDirective(next, &name, &number) || (*next && *next != '\n' && ReadDirective(next + 1, &name, &number))) {
                owned->files.push_back(std::move(name));
                file = owned->files.back().c_str();
                line = number - 1;
            }
            owned->entries.push_back({position, line + 1, file});
            ++line;
        }
        ++position;
    }
    owned->entries.push_back({position, line, nullptr});
    owned->map.entries = owned->entries.data();
    owned->map.lineCount = static_cast<int32_t>(owned->entries.size()) - 1;
    return owned;
}

// The line-map entry holding a position, null when none.
const DebugLineMapEntry* LineAt(const DebugLineMap* map, int32_t position) {
    const DebugLineMapEntry* e = map->entries;
    int32_t lo = 0, hi = map->lineCount - 1;
    if (map->lineCount <= 0 || position < e[0].start || position >= e[map->lineCount].start) return nullptr;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        if (e[mid].start <= position) lo = mid;
        else hi = mid - 1;
    }
    return &e[lo];
}

char g_LineText[256];

} // namespace

// --- The debug-symbol file -----------------------------------------------------------------

void DebugInfo_LoadSymbols(uint8_t* data, uint32_t size) {
    DebugInfo_ReleaseSymbols();
    if (!data) return;
    if (size < 8 || static_cast<uint64_t>(LoadU32(data + 4)) + 8 != size) {
        MemoryManager_Free(data);
        return;
    }
    Symbols& s = g_Symbols;
    s.data = data;
    s.size = size;
    for (uint64_t at = 8; at + 8 <= size;) {
        uint32_t tag = LoadU32(data + at), length = LoadU32(data + at + 4);
        if (at + 8 + length > size) break;
        char text[5] = {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
                        static_cast<char>(tag >> 24), 0};
        g_SilentConsole.Output("Process Chunk: %s   %d\n", text, static_cast<int>(length));
        const uint8_t* p = data + at + 8;
        if (tag == kTagDBGI) {
            const uint8_t* map = nullptr;
            const uint8_t* records = nullptr;
            uint32_t n = 0, m = 0;
            if (TakeTable(p, length, &map, &n) && TakeTable(p + 4 + 4 * static_cast<uint64_t>(n), length - 4 - 4 * n, &records, &m)) {
                s.codeMap = map;
                s.codeCount = n;
                s.records = records;
                s.recordCount = m;
            }
        } else if (tag == kTagSCPT) {
            TakeTable(p, length, &s.scripts, &s.scriptCount);
        } else if (tag == kTagINST) {
            TakeTable(p, length, &s.instances, &s.instanceCount);
        }
        at += 8 + static_cast<uint64_t>(length);
    }
}

void DebugInfo_ReleaseSymbols() {
    Symbols& s = g_Symbols;
    for (VMBuffer* table : s.lineTables) delete table;
    MemoryManager_Free(s.data);
    s = Symbols{};
    DebugInfo_FreeLineMaps();
}

const uint8_t* DebugInfo_GetSymbolFile(uint32_t* size) {
    if (size) *size = g_Symbols.data ? g_Symbols.size : 0;
    return g_Symbols.data;
}

const uint8_t* DebugInfo_GetForCode(int32_t codeIndex) {
    const Symbols& s = g_Symbols;
    if (!s.codeMap || codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= s.codeCount) return nullptr;
    uint32_t record = LoadU32(s.codeMap + 4 * static_cast<uint32_t>(codeIndex));
    if (record >= s.recordCount) return nullptr;
    uint32_t offset = LoadU32(s.records + 4 * record);
    if (offset == 0 || offset >= s.size) return nullptr;
    return s.data + offset;
}

const char* DebugInfo_GetCodeSource(int32_t codeIndex) {
    uint32_t words = 0;
    const uint8_t* record = RecordOf(codeIndex, &words);
    return record ? StringAt(LoadU32(record)) : nullptr;
}

VMBuffer* DebugInfo_GetLineTable(int32_t codeIndex) {
    uint32_t words = 0;
    const uint8_t* record = RecordOf(codeIndex, &words);
    if (!record || words < 2) return nullptr;
    std::vector<VMBuffer*>& tables = g_Symbols.lineTables;
    if (tables.size() <= static_cast<size_t>(codeIndex)) tables.resize(static_cast<size_t>(codeIndex) + 1, nullptr);
    VMBuffer*& table = tables[static_cast<size_t>(codeIndex)];
    if (!table) {
        // Over the file's words, not a copy; whole entries only.
        table = new VMBuffer();
        table->code = const_cast<uint8_t*>(record + 8);
        table->size = static_cast<int32_t>((words / 2) * 8);
        table->ownsCode = false;
    }
    return table;
}

const char* DebugInfo_GetScriptName(int32_t index) {
    const Symbols& s = g_Symbols;
    if (index < 0 || static_cast<uint32_t>(index) >= s.scriptCount) return nullptr;
    return StringAt(LoadU32(s.scripts + 4 * static_cast<uint32_t>(index)));
}

int32_t DebugInfo_GetScriptCount() { return static_cast<int32_t>(g_Symbols.scriptCount); }

const char* DebugInfo_GetInstanceName(int32_t index) {
    const Symbols& s = g_Symbols;
    if (index < 0 || static_cast<uint32_t>(index) >= s.instanceCount) return nullptr;
    return StringAt(LoadU32(s.instances + 4 * static_cast<uint32_t>(index)));
}

int32_t DebugInfo_GetInstanceCount() { return static_cast<int32_t>(g_Symbols.instanceCount); }

void DebugInfo_AttachToCode(CCode* code) {
    if (!code || !g_Symbols.data) return;
    if (const char* source = DebugInfo_GetCodeSource(code->m_index)) code->m_text = code->m_source = source;
    if (VMBuffer* table = DebugInfo_GetLineTable(code->m_index)) code->m_lineTable = table;
}

// --- Source lines ---------------------------------------------------------------------------

const DebugLineEntry* DebugInfo_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset) {
    if (!lineTable || !lineTable->code || lineTable->size < 8) return nullptr;
    if (reinterpret_cast<uintptr_t>(lineTable->code) % alignof(DebugLineEntry)) return nullptr;
    const auto* entries = reinterpret_cast<const DebugLineEntry*>(lineTable->code);
    const int32_t count = lineTable->size / 8;
    const DebugLineEntry* found = nullptr;
    for (int32_t i = 0; i < count && entries[i].codeOffset <= codeOffset; ++i) found = &entries[i];
    return found;
}

const DebugLineMap* DebugInfo_BuildLineMap(const char* source) {
    if (!source) return nullptr;
    if (OwnedLineMap* cached = g_LineMaps.Find(source)) return &cached->map;
    OwnedLineMap* built = Build(source);
    g_LineMaps.Insert(source, built);
    return &built->map;
}

void DebugInfo_ForgetLineMap(const char* source) {
    if (OwnedLineMap* map = source ? g_LineMaps.Find(source) : nullptr) {
        g_LineMaps.Remove(source);
        delete map;
    }
}

void DebugInfo_FreeLineMaps() {
    g_LineMaps.Clear([](OwnedLineMap* map) { delete map; });
}

int32_t DebugInfo_GetSourceLine(const DebugLineEntry* entry, const char* source, char** fileName) {
    if (fileName) *fileName = nullptr;
    if (!entry || !source) return -1;
    const DebugLineMapEntry* line = LineAt(DebugInfo_BuildLineMap(source), entry->sourcePosition);
    if (!line) return -1;
    if (fileName && line->file) {
        size_t n = std::strlen(line->file) + 1;
        *fileName = static_cast<char*>(MemoryManager_Alloc(n, "Files/Debug/DebugInfo", __LINE__, false));
        std::memcpy(*fileName, line->file, n);
    }
    return line->line;
}

const char* DebugInfo_GetLineText(const DebugLineEntry* entry, const char* source) {
    if (!entry || !source) return "<unknown source line>";
    const int32_t length = CodePointLength(source);
    int32_t position = entry->sourcePosition;
    if (position > length) position = length - 1;
    if (position < 0) position = 0;
    // The line holding the position; a newline belongs to the line it starts, as in the line
    // map, so the code point at the position counts too.
    const auto* p = reinterpret_cast<const uint8_t*>(source);
    const uint8_t* lineStart = p;
    for (int32_t k = 0; *p && k <= position; ++k) {
        bool newline = *p == '\n';
        p += CodePointBytes(p);
        if (newline) lineStart = p;
    }
    size_t used = 0;
    for (const uint8_t* q = lineStart; *q && *q != '\n';) {
        int32_t bytes = CodePointBytes(q);
        if (used + static_cast<size_t>(bytes) > 255) break;
        std::memcpy(g_LineText + used, q, static_cast<size_t>(bytes));
        used += static_cast<size_t>(bytes);
        q += bytes;
    }
    g_LineText[used] = 0;
    return g_LineText;
}
