#pragma once
// The world's lettering, drawn from the project's own glyph table: the FONT chunk (each font on
// its own glyph sheet) and the glyph frames of the sprite fonts.
#include <cstdint>
#include <vector>

#include "Atlas.h"

namespace datafile {
class Writer;
}

namespace worldgen {

struct Manifest;

// The glyph table grown `scale` times in whole pixels; a bold face sets every glyph a column
// wider, each column of ink doubled to its right.
class Face {
public:
    Face(uint32_t scale, bool bold) : m_scale(scale < 1 ? 1 : scale), m_bold(bold) {}
    uint32_t Scale() const { return m_scale; }
    bool Bold() const { return m_bold; }
    int32_t Ascender() const;
    // The glyph's coverage (0 or 255, `width` x `height`, its ink's box), its pen advance and where
    // its box stands from the pen (left) and from the top of the line (top). False for a character
    // the table lacks.
    struct Glyph {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> coverage;
        int32_t advance = 0, left = 0, top = 0;
    };
    bool Render(char32_t character, Glyph* glyph) const;

private:
    uint32_t m_scale;
    bool m_bold;
};

// A sprite font's frame: the character in white, its covered pixels opaque and the rest clear,
// standing on a common baseline at the frame's left edge.
Picture GlyphFrame(const Face& face, char32_t character, uint32_t width, uint32_t height);

// FONT: every font of the manifest from the glyph table, its glyph sheet added to the atlas.
void WriteFonts(const Manifest& manifest, Atlas& atlas, datafile::Writer& writer);

} // namespace worldgen
