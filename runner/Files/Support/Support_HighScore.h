#pragma once
// The ten best scores with a player name each, best first, kept in "hiscore.dat" in the save
// area. Main thread only.
//
// File (little-endian): "HISC", the file's total length, then ten entries of {name length L
// (0: no name), L name bytes, 0xF0 padding to a multiple of 4, signed 32-bit score}.
#include <cstdint>

constexpr int32_t kHighScoreEntries = 10;

// Every entry becomes "<nobody>" with score 0; the changed flag is left as it is.
void HighScore_Init();
void HighScore_Clear();
// Puts the score above the first lower one (an equal score goes below those that have it);
// entry 10 falls out. A score no entry is below changes nothing.
void HighScore_Add(const char* name, int32_t score);
// Entry i, 1 (best) to 10: its name ("" when it has none) and score. Any other i answers ""
// and 0.
const char* HighScore_GetName(int32_t i);
int32_t HighScore_GetValue(int32_t i);
// Reads the save area's file when it is one (magic, a stored length within the bytes); entries
// are taken while they lie whole inside the file, and a name longer than 256 bytes stops
// loading. A missing or foreign file leaves the table. The changed flag is cleared.
void HighScore_Load();
// The same over bytes in memory (the fuzz target).
void HighScore_LoadFromMemory(const uint8_t* data, uint32_t size);
// Game end: writes the file when the table changed (a file that cannot be written is skipped);
// the changed flag is cleared either way.
void HighScore_Save();
bool HighScore_Changed();
// Shutdown: frees the names.
void HighScore_Free();
