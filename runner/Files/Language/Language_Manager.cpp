#include "Files/Language/Language_Manager.h"

#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

int32_t g_LanguageCount = 0;
int32_t g_LanguageEntryCount = 0;
const char** g_LanguageKeys = nullptr;
LanguageRecord* g_Languages = nullptr;
int32_t g_CurrentLanguage = -1;

namespace {

constexpr const char* kTag = "Files/Language/Language_Manager";

const char** NewTexts(int32_t count) {
    return static_cast<const char**>(
        MemoryManager_Alloc(sizeof(const char*) * static_cast<size_t>(count), kTag, __LINE__, true));
}

bool Damaged(const char* what) {
    Language_Free();
    g_OutputConsole.Output("LANG: %s lies outside the file\n", what);
    return false;
}

} // namespace

void Language_Free() {
    for (int32_t i = 0; g_Languages && i < g_LanguageCount; ++i) MemoryManager_Free(g_Languages[i].entries);
    MemoryManager_Free(g_Languages);
    MemoryManager_Free(g_LanguageKeys);
    g_Languages = nullptr;
    g_LanguageKeys = nullptr;
    g_LanguageCount = g_LanguageEntryCount = 0;
    g_CurrentLanguage = -1;
}

bool Language_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    Language_Free();
    auto word = [&](uint64_t at, uint32_t* out) {
        if (at + 4 > length) return false;
        std::memcpy(out, payload + at, 4);
        return true;
    };
    uint32_t languages = 0, entries = 0;
    if (!word(4, &languages) || !word(8, &entries)) return Damaged("the counts");
    const auto L = static_cast<int32_t>(languages), E = static_cast<int32_t>(entries);
    if (L <= 0 || E <= 0) return true;
    // Keys, then one record of 8 + 4 E bytes per language.
    const uint64_t recordBytes = 8 + 4 * static_cast<uint64_t>(E);
    if (12 + 4 * static_cast<uint64_t>(E) + static_cast<uint64_t>(L) * recordBytes > length)
        return Damaged("the table");
    auto text = [&](uint64_t at, const char** out) {
        uint32_t offset = 0;
        word(at, &offset);
        return Image_ReadString(offset, out);
    };
    g_LanguageKeys = NewTexts(E);
    g_Languages = static_cast<LanguageRecord*>(
        MemoryManager_Alloc(sizeof(LanguageRecord) * static_cast<size_t>(L), kTag, __LINE__, true));
    g_LanguageCount = L;
    g_LanguageEntryCount = E;
    for (int32_t k = 0; k < E; ++k)
        if (!text(12 + 4 * static_cast<uint64_t>(k), &g_LanguageKeys[k])) return Damaged("a key");
    for (int32_t i = 0; i < L; ++i) {
        const uint64_t record = 12 + 4 * static_cast<uint64_t>(E) + static_cast<uint64_t>(i) * recordBytes;
        LanguageRecord& language = g_Languages[i];
        language.entries = NewTexts(E);
        if (!text(record, &language.first) || !text(record + 4, &language.second)) return Damaged("a language");
        for (int32_t k = 0; k < E; ++k)
            if (!text(record + 8 + 4 * static_cast<uint64_t>(k), &language.entries[k])) return Damaged("an entry");
    }
    g_CurrentLanguage = 0;
    return true;
}
