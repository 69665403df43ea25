#include "Lettering.h"

#include <algorithm>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Manifest.h"
#include "datafile/FontWriter.h"

namespace worldgen {

namespace {

constexpr const char* kFaceFolder = "/usr/share/fonts/truetype/dejavu/";
// Glyph sheets are this wide.
constexpr uint32_t kSheetWidth = 256;

// How each font of the game is drawn; a font not listed takes the last row.
struct FontLook {
    const char* name;
    const char* file;
    const char* faceName;
    uint32_t pixels;
    bool bold;
};
constexpr FontLook kFontLooks[] = {
    {"fnt_Big", "DejaVuSans-Bold.ttf", "DejaVu Sans", 16, true},
    {"fnt_Logbook", "DejaVuSans.ttf", "DejaVu Sans", 10, false},
    {"font_2", "DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", 8, true},
    {"fnt_HUD_font", "DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", 8, true},
    {"fnt_HUD_font_red", "DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", 8, true},
    {"fnt_health_font", "DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", 8, true},
    {"fnt_health_font_red", "DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", 8, true},
    {nullptr, "DejaVuSans.ttf", "DejaVu Sans", 10, false},
};

const FontLook& LookOf(const std::string& name) {
    const FontLook* look = kFontLooks;
    while (look->name && name != look->name) ++look;
    return *look;
}

} // namespace

const std::vector<char32_t>& LetteringCharacters() {
    static const std::vector<char32_t> characters = [] {
        std::vector<char32_t> out;
        for (char32_t c = 32; c < 127; ++c) out.push_back(c);
        for (char32_t c : std::u32string_view(U"¡¿ÀÁÃÄÈÉËÌÍÏÑÒÓÕÖÙÚÜàáãäèéëìíïñòóõöùúü")) out.push_back(c);
        std::sort(out.begin(), out.end());
        return out;
    }();
    return characters;
}

Face::Face(const std::string& file, uint32_t pixels) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string path = kFaceFolder + file;
    if (FT_Init_FreeType(&library) != 0) {
        m_error = "FreeType cannot start";
        return;
    }
    m_library = library;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        m_error = path + ": cannot be read as a font face";
        return;
    }
    m_face = face;
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
        m_error = path + ": has no size of " + std::to_string(pixels) + " pixels";
        FT_Done_Face(face);
        m_face = nullptr;
    }
}

Face::~Face() {
    if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

int32_t Face::Ascender() const {
    return m_face ? static_cast<int32_t>(static_cast<FT_Face>(m_face)->size->metrics.ascender >> 6) : 0;
}

int32_t Face::LineHeight() const {
    return m_face ? static_cast<int32_t>(static_cast<FT_Face>(m_face)->size->metrics.height >> 6) : 0;
}

bool Face::Render(char32_t character, Glyph* glyph) const {
    FT_Face face = static_cast<FT_Face>(m_face);
    if (!face || FT_Get_Char_Index(face, character) == 0 || FT_Load_Char(face, character, FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    glyph->width = slot->bitmap.width;
    glyph->height = slot->bitmap.rows;
    glyph->advance = static_cast<int32_t>(slot->advance.x >> 6);
    glyph->left = slot->bitmap_left;
    glyph->top = Ascender() - slot->bitmap_top;
    glyph->coverage.clear();
    for (uint32_t y = 0; y < slot->bitmap.rows; ++y)
        for (uint32_t x = 0; x < slot->bitmap.width; ++x)
            glyph->coverage.push_back(slot->bitmap.buffer[static_cast<int64_t>(y) * slot->bitmap.pitch + x]);
    return true;
}

Picture GlyphFrame(const Face& face, char32_t character, uint32_t width, uint32_t height) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
    Face::Glyph g;
    if (!face.Render(character, &g)) return p;
    const int32_t left = std::max(0, g.left), top = std::max(0, g.top);
    for (uint32_t y = 0; y < g.height; ++y)
        for (uint32_t x = 0; x < g.width; ++x) {
            const int64_t px = left + static_cast<int64_t>(x), py = top + static_cast<int64_t>(y);
            if (px >= width || py >= height || g.coverage[static_cast<size_t>(y) * g.width + x] < 128) continue;
            p.texels[static_cast<size_t>(py) * width + static_cast<size_t>(px)] = 0xFFFFFFFFu;
        }
    return p;
}

bool WriteFonts(const Manifest& m, Atlas& atlas, datafile::Writer& w, std::string* error) {
    std::vector<datafile::FontEntry> fonts;
    for (size_t i = 0; i < m.fonts.rows.size(); ++i) {
        datafile::FontEntry& f = fonts.emplace_back();
        f.name = m.fonts.Cell(i, "name");
        const FontLook& look = LookOf(f.name);
        Face face(look.file, look.pixels);
        if (!face.Loaded()) {
            if (error) *error = f.name + ": " + face.Error();
            return false;
        }
        std::vector<datafile::GlyphImage> images;
        for (char32_t c : LetteringCharacters()) {
            Face::Glyph g;
            if (!face.Render(c, &g)) continue;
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
        f.faceName = look.faceName;
        f.size = static_cast<float>(look.pixels);
        f.bold = look.bold;
        f.first = static_cast<uint16_t>(LetteringCharacters().front());
        f.last = static_cast<uint32_t>(LetteringCharacters().back());
        f.ascender = face.Ascender();
        f.lineHeight = face.LineHeight();
        f.glyphs = std::move(sheet.glyphs);
        f.sheet = atlas.Add({sheet.width, sheet.height, std::move(sheet.pixels)});
    }
    datafile::WriteFonts(w, fonts);
    return true;
}

} // namespace worldgen
