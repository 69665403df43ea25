#pragma once
// The language table of the LANG chunk: entry keys and, per language, two texts and one text
// per entry. All texts point into the game data image; the table lives for the whole game.
#include <cstdint>

struct LanguageRecord {
    const char* first;
    const char* second;
    const char** entries; // one per key, in key order
};

extern int32_t g_LanguageCount;
extern int32_t g_LanguageEntryCount;
extern const char** g_LanguageKeys;
extern LanguageRecord* g_Languages;
// 0 once a table was read, -1 otherwise.
extern int32_t g_CurrentLanguage;

// The LANG chunk: false (after a line naming the fault) when a count, record or text leaves
// the file, with the table left empty.
bool Language_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
// Empties the table (shutdown, and before a new chunk is read).
void Language_Free();
