#pragma once
// The TrueType 'kern' table, read by us because FreeType only answers one pair at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

struct KernTablePair {
    uint16_t left, right; // glyph indices
    int16_t value;        // font units
};

// The pairs of every horizontal, non-minimum format-0 subtable of a version-0 table, in table
// order. Subtables and pair counts are cut to what lies inside the table; nothing is read past it.
std::vector<KernTablePair> Font_ReadKernTable(const uint8_t* table, size_t length);
