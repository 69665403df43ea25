#pragma once
// The world's own bitmap lettering: printable ASCII drawn five columns wide, and the accented
// letters and inverted marks of the game's Spanish, French and German words composed from a base
// letter and a mark. Fonts grow it by whole pixels, so its glyphs are the same bytes everywhere.
#include <array>
#include <cstdint>
#include <vector>

namespace worldgen {

inline constexpr uint32_t kGlyphColumns = 5;
// A glyph's rows, top first: two rows of room for the marks over capitals, the seven rows of a
// capital (the last standing on the baseline), then two rows of descender.
inline constexpr uint32_t kGlyphRows = 11;
// Rows above the baseline.
inline constexpr uint32_t kGlyphBaseline = 9;

// One row a byte, its leftmost column in bit kGlyphColumns - 1.
using GlyphBits = std::array<uint8_t, kGlyphRows>;

// Every character the table draws, ascending.
const std::vector<char32_t>& GlyphCharacters();

// The character's rows; false for a character the table lacks.
bool GlyphBitsOf(char32_t character, GlyphBits* bits);

} // namespace worldgen
