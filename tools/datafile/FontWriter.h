#pragma once
// The FONT chunk: font entries in the layout of the header's version (17 on: float size,
// ascender, spread and line height; before: integer size), each glyph record with its kerning
// pairs, and the glyph sheet as a TPAG item label.
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace datafile {

struct FontKerning {
    uint16_t chr = 0; // the preceding character
    int16_t amount = 0;
};

struct FontGlyphEntry {
    uint16_t chr = 32;
    int16_t x = 0, y = 0;
    uint16_t w = 0, h = 0;
    int16_t shift = 0, offset = 0, yoffset = 0;
    std::vector<FontKerning> kerning; // ascending by character
};

struct FontEntry {
    bool present = true; // false leaves the index empty (offset 0)
    std::string name;
    std::string faceName;
    float size = 12; // written as an integer before version 17
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    int32_t antialias = -1; // stored as level + 1; -1 stores 0, which keeps the runner's default
    uint32_t last = 127;
    Label sheet; // a TPAG item; an invalid label writes 0
    float scaleX = 1, scaleY = 1;
    int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0, lineHeight = 0; // version 17 on
    std::vector<FontGlyphEntry> glyphs; // ascending by character
};

void WriteFonts(Writer& writer, const std::vector<FontEntry>& fonts);

// A glyph's image for BuildFontSheet: width x height coverage bytes (0 empty .. 255 covered,
// rows top first) and the record's other fields (x, y, w and h are filled in).
struct GlyphImage {
    FontGlyphEntry glyph;
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// A glyph sheet: white texels with the coverage, or the distance field, in alpha.
struct FontSheet {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;        // 0xAABBGGRR, rows top first
    std::vector<FontGlyphEntry> glyphs;  // ascending by character, placed on the sheet
};

// Packs the images in rows onto a sheet `width` texels wide, two texels apart and from the
// sheet's edges (the runner's quads reach one texel past each image). With sdfSpread > 0 each
// image becomes a distance field with a border of sdfSpread texels on every side (w and h grow
// by twice the spread; the runner subtracts the spread when placing it): the byte is
// 128 + 128 x d / spread, clamped, with d the distance in texels from the texel's centre to the
// edge between covered (coverage >= 128) and empty texels, positive inside, as FreeType's
// distance fields are. Images wider than the sheet widen it.
FontSheet BuildFontSheet(std::vector<GlyphImage> glyphs, int32_t sdfSpread, uint32_t width);

} // namespace datafile
