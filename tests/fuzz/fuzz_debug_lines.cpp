// libFuzzer target for source lines: any text builds a line map whose lines cover the text, and
// any position answers a line (or none) and a line text of at most 255 bytes; the same bytes
// read as a debug-symbol file keep or refuse it without reading past them. The normal test run
// replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/VM_Exec.h"
#include "Files/Debug/DebugInfo.h"
#include "Platform/MemoryManager.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Lines(const uint8_t* data, size_t size) {
    int32_t position = 0;
    if (size >= 4) {
        std::memcpy(&position, data, 4);
        data += 4;
        size -= 4;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* source = text.c_str(); // up to the first zero byte, as the runner's texts
    const DebugLineMap* map = DebugInfo_BuildLineMap(source);
    Check(map && map->lineCount >= 1);
    int32_t newlines = 0, codePoints = 0;
    for (const char* p = source; *p; ++p) {
        newlines += *p == '\n';
        codePoints += (static_cast<uint8_t>(*p) & 0xC0) != 0x80;
    }
    Check(map->lineCount == newlines + 1);
    Check(map->entries[0].start == 0 && map->entries[map->lineCount].start == codePoints);
    for (int32_t i = 0; i < map->lineCount; ++i) Check(map->entries[i].start <= map->entries[i + 1].start);

    DebugLineEntry entry{0, position};
    char* file = nullptr;
    int32_t line = DebugInfo_GetSourceLine(&entry, source, &file);
    Check(line == -1 || position >= 0);
    if (file) MemoryManager_Free(file);
    Check(std::strlen(DebugInfo_GetLineText(&entry, source)) <= 255);
    DebugInfo_ForgetLineMap(source);
}

void SymbolFile(const uint8_t* data, size_t size) {
    auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(size ? size : 1, __FILE__, __LINE__, false));
    std::memcpy(copy, data, size);
    DebugInfo_LoadSymbols(copy, static_cast<uint32_t>(size));
    for (int32_t code = -1; code < 8; ++code) {
        const char* source = DebugInfo_GetCodeSource(code);
        VMBuffer* table = DebugInfo_GetLineTable(code);
        for (int32_t offset : {0, 4, 64, 1 << 20}) {
            const DebugLineEntry* entry = DebugInfo_FindLineEntry(table, offset);
            if (source) {
                DebugInfo_GetSourceLine(entry, source);
                DebugInfo_GetLineText(entry, source);
            }
        }
    }
    for (int32_t i = -1; i < 4; ++i) {
        if (const char* name = DebugInfo_GetScriptName(i)) Check(std::strlen(name) < size);
        if (const char* name = DebugInfo_GetInstanceName(i)) Check(std::strlen(name) < size);
    }
    DebugInfo_ReleaseSymbols();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    // An exact-size copy, so that the sanitizers catch a read past the end. The first byte picks
    // the reader: odd for the debug-symbol file, even for a source text.
    if (size == 0) return 0;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size - 1 ? size - 1 : 1));
    std::memcpy(bytes, data + 1, size - 1);
    if (data[0] & 1) SymbolFile(bytes, size - 1);
    else Lines(bytes, size - 1);
    std::free(bytes);
    DebugInfo_FreeLineMaps();
    return 0;
}
