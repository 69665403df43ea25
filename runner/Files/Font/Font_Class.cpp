#include "Files/Font/Font_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Font/Font_Class";
// Entry layouts: the glyph count and its offsets follow the scales (older files) or the
// ascender, spread and line-height words (bytecode version 17 on).
constexpr uint32_t kEntryV17 = 60;
constexpr uint32_t kEntryV16 = 44;

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
float F32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

bool Damaged(uint32_t index, const char* field) {
    g_DebugConsole.Output("FONT: font %u: %s lies outside the file\n", index, field);
    return false;
}

} // namespace

CFontKW::~CFontKW() { FreeGlyphs(); }

CFontKW::CFontKW(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    Clear();
    const CSprite* s = Sprite_GetByIndex(sprite);
    if (!s || !s->frames || s->frameCount <= 0 || !s->frames[0]) {
        valid = false;
        return;
    }
    if (s->name) name = s->name;
    spriteIndex = sprite;
    std::vector<uint16_t> chars;
    bool hasSpace = false;
    for (const char* p = characters ? characters : ""; *p;) {
        uint16_t c = static_cast<uint16_t>(Utf8DecodeNext(&p));
        hasSpace |= c == 32;
        chars.push_back(c);
    }
    // The frame number is stored in the 16-bit width field.
    size_t n = std::min({static_cast<size_t>(s->frameCount), chars.size(), size_t{65535}});
    chars.resize(n);
    if (!hasSpace) chars.push_back(32);
    size_t records = chars.size();
    glyphs = static_cast<FontGlyph**>(MemoryManager_Alloc(sizeof(FontGlyph*) * (records > 0 ? records : 1), kUnit, __LINE__, true));
    m_ownsGlyphs = true;
    int32_t widest = -999;
    for (size_t j = 0; j < records; ++j) {
        auto* g = static_cast<FontGlyph*>(MemoryManager_Alloc(sizeof(FontGlyph), kUnit, __LINE__, true));
        glyphs[glyphCount++] = g;
        g->chr = chars[j];
        g->w = static_cast<uint16_t>(j);
        g->h = static_cast<uint16_t>(s->height);
        float left = 0, right = static_cast<float>(s->width);
        // Vector sprites keep their full box until their frame bounds can be read here.
        const TexturePageItem* item =
            proportional && j < static_cast<size_t>(s->frameCount) && (s->type == SPRITE_BITMAP || s->type == SPRITE_SKELETON)
                ? s->frames[j]
                : nullptr;
        if (item) {
            left = item->targetX;
            right = left + static_cast<float>(item->targetWidth);
        }
        g->shift = static_cast<int16_t>(static_cast<int32_t>(right - left + static_cast<float>(separation)));
        g->offset = static_cast<int16_t>(static_cast<int32_t>(-left));
        if (g->h > lineHeight) lineHeight = g->h;
        if (j < n && g->chr != 32) widest = std::max<int32_t>(widest, g->shift);
    }
    if (!hasSpace) glyphs[records - 1]->shift = static_cast<int16_t>(widest);
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->chr < b->chr; });
    first = glyphCount > 0 ? glyphs[0]->chr : 0;
    last = first + static_cast<int32_t>(records);
}

void CFontKW::FreeGlyphs() {
    if (m_ownsGlyphs)
        for (int32_t i = 0; i < glyphCount; ++i) MemoryManager_Free(glyphs[i]);
    MemoryManager_Free(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    m_ownsGlyphs = false;
}

void CFontKW::Clear() {
    FreeGlyphs();
    name.clear();
    pageItem = nullptr;
    fontData.clear();
    size = 12.0f;
    ascenderOffset = ascender = 0;
    bold = italic = false;
    scaleX = scaleY = 1.0f;
    first = 32;
    last = 128;
    spriteIndex = -1;
    textureId = -1;
    lineHeight = 0;
    charset = antialias = 0;
    sdfSpread = Font_FreeTypeSpread();
    sdfEnabled = false;
    effectsEnabled = false;
    valid = true;
}

bool CFontKW::LoadFromChunk(uint32_t entry, uint32_t index) {
    Clear();
    bool modern = g_FormatVersion >= 17;
    if (!Image_InRange(entry, modern ? kEntryV17 : kEntryV16)) return Damaged(index, "entry");
    const uint8_t* e = g_GameData + entry;
    const char* face = nullptr;
    if (!Image_ReadString(U32(e + 4), &face)) return Damaged(index, "face name");
    name = face ? face : "";
    if (modern) {
        size = std::fabs(F32(e + 8));
    } else {
        size = static_cast<float>(I32(e + 8));
    }
    bold = U32(e + 12) != 0;
    italic = U32(e + 16) != 0;
    uint32_t range = U32(e + 20);
    first = static_cast<int32_t>(range & 0xFFFF);
    if ((range >> 16 & 0xFF) != 0) charset = static_cast<int32_t>(range >> 16 & 0xFF);
    if ((range >> 24) != 0) antialias = static_cast<int32_t>(range >> 24) - 1;
    last = I32(e + 24);
    uint32_t item = U32(e + 28);
    if (item != 0) {
        if (!Image_InRange(item, sizeof(TexturePageItem))) return Damaged(index, "glyph sheet");
        pageItem = reinterpret_cast<TexturePageItem*>(g_GameData + item);
    }
    scaleX = F32(e + 32);
    scaleY = F32(e + 36);
    uint32_t countAt = 40;
    if (modern) {
        ascenderOffset = I32(e + 40);
        ascender = I32(e + 44);
        int32_t spread = I32(e + 48);
        sdfSpread = spread;
        sdfEnabled = spread > 0;
        lineHeight = I32(e + 52);
        countAt = 56;
    }
    int32_t count = I32(e + countAt);
    if (count < 0 || !Image_InRange(entry + countAt + 4ull, 4ull * static_cast<uint32_t>(count)))
        return Damaged(index, "glyph list");
    glyphs = static_cast<FontGlyph**>(
        MemoryManager_Alloc(sizeof(FontGlyph*) * (count > 0 ? static_cast<size_t>(count) : 1), kUnit, __LINE__, true));
    // Counted as they pass the checks, so a damaged font never exposes an unfilled pointer.
    glyphCount = 0;
    int32_t tallest = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t at = U32(e + countAt + 4 + 4 * static_cast<uint32_t>(i));
        if (!Image_InRange(at, sizeof(FontGlyph))) return Damaged(index, "glyph record");
        auto* glyph = reinterpret_cast<FontGlyph*>(g_GameData + at);
        uint16_t pairs = glyph->kerningCount;
        if (!Image_InRange(at + uint64_t{sizeof(FontGlyph)}, uint64_t{sizeof(KerningPair)} * pairs))
            return Damaged(index, "kerning pairs");
        glyphs[glyphCount++] = glyph;
        uint16_t h = glyph->h;
        if (h > tallest) tallest = h;
    }
    if (!modern || lineHeight == 0) lineHeight = tallest;
    return true;
}
