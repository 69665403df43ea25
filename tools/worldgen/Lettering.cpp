#include "Lettering.h"

#include <algorithm>

#include "GlyphTable.h"
#include "Manifest.h"
#include "datafile/FontWriter.h"

namespace worldgen {

namespace {

// Glyph sheets are this wide.
constexpr uint32_t kSheetWidth = 256;
// The face name every font of the world reports.
constexpr const char* kFaceName = "Deepfield Pixel";
// A font's glyphs grow one whole pixel for every this many pixels of its size.
constexpr uint32_t kPixelsPerScale = 8;

// How each font of the game is drawn; a font not listed takes the last row.
struct FontLook {
    const char* name;
    uint32_t pixels;
    bool bold;
    int32_t lineHeight;
};
constexpr FontLook kFontLooks[] = {
    {"fnt_Big", 16, true, 19},
    {"fnt_Logbook", 10, false, 12},
    {"font_2", 8, true, 9},
    {"fnt_HUD_font", 8, true, 9},
    {"fnt_HUD_font_red", 8, true, 9},
    {"fnt_health_font", 8, true, 9},
    {"fnt_health_font_red", 8, true, 9},
    {nullptr, 10, false, 12},
};

const FontLook& LookOf(const std::string& name) {
    const FontLook* look = kFontLooks;
    while (look->name && name != look->name) ++look;
    return *look;
}

} // namespace

int32_t Face::Ascender() const { return static_cast<int32_t>(kGlyphBaseline * m_scale); }

bool Face::Render(char32_t character, Glyph* glyph) const {
    GlyphBits bits;
    if (!GlyphBitsOf(character, &bits)) return false;
    const uint32_t columns = kGlyphColumns + (m_bold ? 1 : 0);
    // Each row widened to `columns`, leftmost column in the top bit.
    for (uint8_t& row : bits)
        if (m_bold) row = static_cast<uint8_t>(row << 1 | row);
    // The ink's box in table cells.
    uint32_t left = columns, right = 0, top = kGlyphRows, bottom = 0;
    for (uint32_t r = 0; r < kGlyphRows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            if (bits[r] >> (columns - 1 - c) & 1) {
                left = std::min(left, c), right = std::max(right, c + 1);
                top = std::min(top, r), bottom = std::max(bottom, r + 1);
            }
    glyph->advance = static_cast<int32_t>((columns + 1) * m_scale);
    glyph->coverage.clear();
    if (left >= right) {
        glyph->width = glyph->height = 0;
        glyph->left = glyph->top = 0;
        return true;
    }
    glyph->width = (right - left) * m_scale;
    glyph->height = (bottom - top) * m_scale;
    glyph->left = static_cast<int32_t>(left * m_scale);
    glyph->top = static_cast<int32_t>(top * m_scale);
    for (uint32_t y = 0; y < glyph->height; ++y)
        for (uint32_t x = 0; x < glyph->width; ++x) {
            const uint32_t r = top + y / m_scale, c = left + x / m_scale;
            glyph->coverage.push_back(bits[r] >> (columns - 1 - c) & 1 ? 255 : 0);
        }
    return true;
}

Picture GlyphFrame(const Face& face, char32_t character, uint32_t width, uint32_t height) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
    Face::Glyph g;
    if (!face.Render(character, &g)) return p;
    for (uint32_t y = 0; y < g.height; ++y)
        for (uint32_t x = 0; x < g.width; ++x) {
            const int64_t px = g.left + static_cast<int64_t>(x), py = g.top + static_cast<int64_t>(y);
            if (px >= width || py >= height || g.coverage[static_cast<size_t>(y) * g.width + x] == 0) continue;
            p.texels[static_cast<size_t>(py) * width + static_cast<size_t>(px)] = 0xFFFFFFFFu;
        }
    return p;
}

void WriteFonts(const Manifest& m, Atlas& atlas, datafile::Writer& w) {
    std::vector<datafile::FontEntry> fonts;
    for (size_t i = 0; i < m.fonts.rows.size(); ++i) {
        datafile::FontEntry& f = fonts.emplace_back();
        f.name = m.fonts.Cell(i, "name");
        const FontLook& look = LookOf(f.name);
        const Face face(std::max<uint32_t>(1, look.pixels / kPixelsPerScale), look.bold);
        std::vector<datafile::GlyphImage> images;
        for (char32_t c : GlyphCharacters()) {
            Face::Glyph g;
            face.Render(c, &g);
            datafile::GlyphImage& image = images.emplace_back();
            image.glyph.chr = static_cast<uint16_t>(c);
            image.glyph.shift = static_cast<int16_t>(g.advance);
            image.glyph.offset = static_cast<int16_t>(g.left);
            image.glyph.yoffset = static_cast<int16_t>(g.top);
            image.width = static_cast<uint16_t>(g.width);
            image.height = static_cast<uint16_t>(g.height);
            image.coverage = std::move(g.coverage);
        }
        datafile::FontSheet sheet = datafile::BuildFontSheet(std::move(images), 0, kSheetWidth);
        f.faceName = kFaceName;
        f.size = static_cast<float>(look.pixels);
        f.bold = look.bold;
        f.first = static_cast<uint16_t>(GlyphCharacters().front());
        f.last = static_cast<uint32_t>(GlyphCharacters().back());
        f.ascender = face.Ascender();
        f.lineHeight = look.lineHeight;
        f.glyphs = std::move(sheet.glyphs);
        f.sheet = atlas.Add({sheet.width, sheet.height, std::move(sheet.pixels)});
    }
    datafile::WriteFonts(w, fonts);
}

} // namespace worldgen
