#pragma once
// Comma-separated text files read into a new ds_grid (load_csv).
#include <cstddef>
#include <cstdint>

// Grids larger than this many cells are refused before they are made: a first line of a
// million commas over many lines would otherwise ask for gigabytes.
constexpr int64_t kCsvMaxCells = int64_t{1} << 24;

// The index of a new grid holding the file's fields as strings, one row per non-empty line; -1
// (no grid made, nothing raised) when the file is in neither the save area nor the bundle, has
// no rows, or the grid would exceed kCsvMaxCells.
int32_t LoadCSVToGrid(const char* name);
// The same from the file's bytes (size bytes, then one more holding 0, which the text may also
// end at earlier); the text is edited in place.
int32_t CSV_TextToGrid(char* text, size_t size, const char* name);
