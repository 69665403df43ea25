#include "Files/Font/Font_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Kern.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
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

// 26.6 fixed point rounded up to whole pixels.
int32_t Ceil26(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

// The font file's bytes, first match wins: the save area, the bundle, the system font folders.
bool FindFontFile(const char* file, std::vector<uint8_t>* bytes) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (FileExistsInSaveArea(file)) data = ReadSaveFile(file, &size);
    else if (FileExistsInBundle(file)) data = ReadBundleFile(file, &size);
    else if (Font_SystemFontExists(file)) data = Font_LoadSystemFontFile(file, &size);
    if (!data) return false;
    bytes->assign(data, data + size);
    MemoryManager_Free(data);
    return true;
}

// The edge of a new glyph cache: the setting (clamped to what the device takes), halved while it
// would hold more than about four cells per glyph. 64-bit, as edge x edge overflows 32 bits.
int32_t CacheEdge(int32_t cellWidth, int32_t cellHeight, int64_t codes) {
    int64_t edge = std::clamp<int64_t>(g_FontTexturePageSize, 1, std::max(1, g_MaxTextureSize));
    int64_t cell = int64_t{cellWidth} * cellHeight;
    while (edge > 1 && edge * edge / cell > 4 * codes) edge /= 2;
    return static_cast<int32_t>(edge);
}

} // namespace

CFontKW::~CFontKW() {
    Clear();
    cache.FreeSlots();
}

CFontKW::CFontKW(const FontDefinition& d) {
    Clear();
    // The texture takes the copy as its encoded image and frees it with itself.
    auto* sheet = static_cast<uint8_t*>(MemoryManager_Alloc(d.sheetSize, kUnit, __LINE__, false));
    std::memcpy(sheet, d.sheet, d.sheetSize);
    int32_t texture = GR_Texture_AddImage(sheet, static_cast<int32_t>(d.sheetSize));
    const GR_Texture* record = GR_Texture_Exists(texture);
    if (!record) {
        if (texture < 0) MemoryManager_Free(sheet);
        valid = false;
        return;
    }
    m_ownedItem = TexturePageItem_Make();
    m_ownedItem->sourceX = m_ownedItem->sourceY = 0;
    m_ownedItem->sourceWidth = static_cast<uint16_t>(record->width);
    m_ownedItem->sourceHeight = static_cast<uint16_t>(record->height);
    m_ownedItem->targetX = m_ownedItem->targetY = 0;
    m_ownedItem->targetWidth = m_ownedItem->boundingWidth = static_cast<uint16_t>(record->width);
    m_ownedItem->targetHeight = m_ownedItem->boundingHeight = static_cast<uint16_t>(record->height);
    m_ownedItem->texture = static_cast<int16_t>(texture);
    pageItem = m_ownedItem;
    name = d.faceName;
    size = d.size;
    bold = d.bold;
    italic = d.italic;
    first = static_cast<int32_t>(d.range & 0xFFFF);
    if ((d.range >> 16 & 0xFF) != 0) charset = static_cast<int32_t>(d.range >> 16 & 0xFF);
    if ((d.range >> 24) != 0) antialias = static_cast<int32_t>(d.range >> 24) - 1;
    last = d.last;
    scaleX = d.scaleX;
    scaleY = d.scaleY;
    glyphs = static_cast<FontGlyph**>(MemoryManager_Alloc(sizeof(FontGlyph*) * static_cast<size_t>(std::max(d.glyphCount, 1)), kUnit, __LINE__, true));
    m_ownsGlyphs = true;
    for (int32_t i = 0; i < d.glyphCount; ++i) {
        const FontGlyphDefinition& from = d.glyphs[i];
        auto* g = static_cast<FontGlyph*>(
            MemoryManager_Alloc(sizeof(FontGlyph) + sizeof(KerningPair) * from.kerningCount, kUnit, __LINE__, true));
        g->chr = from.chr;
        g->x = from.x;
        g->y = from.y;
        g->w = from.w;
        g->h = from.h;
        g->shift = from.shift;
        g->offset = from.offset;
        g->yoffset = 0;
        g->kerningCount = from.kerningCount;
        if (from.kerningCount) std::memcpy(g + 1, from.kerning, sizeof(KerningPair) * from.kerningCount);
        glyphs[glyphCount++] = g;
        lineHeight = std::max<int32_t>(lineHeight, g->h);
    }
}

void GlyphCache::FreeSlots() {
    for (GlyphCacheSlot* slot = head; slot;) {
        GlyphCacheSlot* next = slot->next;
        delete slot;
        slot = next;
    }
    head = tail = nullptr;
    slotCount = 0;
}

CFontKW::CFontKW(const char* file, float pointSize, bool isBold, bool isItalic, int32_t firstChar, int32_t lastChar) {
    Clear();
    name = file ? file : "";
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(firstChar, 0);
    last = std::min(lastChar, 255);
    charset = 0;
    antialias = g_FontAddEnableAA ? 3 : 0;
    valid = LoadFreeType(name.c_str());
}

bool CFontKW::LoadFreeType(const char* file) {
    if (!FindFontFile(file, &fontData)) {
        g_DebugConsole.Output("FreeType :: unable to find font file %s\n", file);
        return false;
    }
    FT_Face face = nullptr;
    FT_Error e = Font_FreeTypeLibrary()
                     ? FT_New_Memory_Face(Font_FreeTypeLibrary(), fontData.data(), static_cast<FT_Long>(fontData.size()), 0, &face)
                     : FT_Err_Invalid_Library_Handle;
    if (e) {
        g_DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, file);
        return false;
    }
    cache.face = face;
    if ((e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 96, 96))) {
        g_DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        return false;
    }
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE))) {
        g_DebugConsole.Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
        return false;
    }

    // Every code of the character map: the plane's codes get records, all count for the cache.
    struct Code {
        uint32_t chr;
        FT_UInt index;
    };
    std::vector<Code> codes;
    int64_t allCodes = 0;
    int32_t largest = 0;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        ++allCodes;
        if (c < 0x10000) {
            codes.push_back({static_cast<uint32_t>(c), index});
            largest = std::max(largest, static_cast<int32_t>(c));
        }
    }
    last = largest;
    const FT_Size_Metrics& metrics = face->size->metrics;

    size_t records = codes.size() + 1;
    glyphs = static_cast<FontGlyph**>(MemoryManager_Alloc(sizeof(FontGlyph*) * records, kUnit, __LINE__, true));
    m_ownsGlyphs = true;
    auto addRecord = [&](uint16_t pairs) {
        auto* g = static_cast<FontGlyph*>(
            MemoryManager_Alloc(sizeof(FontGlyph) + sizeof(KerningPair) * pairs, kUnit, __LINE__, true));
        g->kerningCount = pairs;
        glyphs[glyphCount++] = g;
        return g;
    };

    // A synthetic space leads, whatever the face says of U+0020.
    FontGlyph* space = addRecord(0);
    space->chr = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space->shift = static_cast<int16_t>(Ceil26(face->glyph->metrics.horiAdvance));

    // Kerning pairs grouped by right glyph (table order kept), each left glyph named by the first
    // character of the range that maps to it.
    std::vector<KernTablePair> kern;
    std::vector<uint32_t> leftChar(face->num_glyphs > 0 ? static_cast<size_t>(face->num_glyphs) : 0, UINT32_MAX);
    if (FT_HAS_KERNING(face)) {
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) == 0 && length > 0) {
            std::vector<uint8_t> table(length);
            if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) == 0) kern = Font_ReadKernTable(table.data(), length);
        }
        for (const Code& code : codes)
            if (static_cast<int32_t>(code.chr) >= first && static_cast<int32_t>(code.chr) <= last && code.index < leftChar.size() &&
                leftChar[code.index] == UINT32_MAX)
                leftChar[code.index] = code.chr;
        std::erase_if(kern, [&](const KernTablePair& p) { return p.left >= leftChar.size() || leftChar[p.left] == UINT32_MAX; });
        std::stable_sort(kern.begin(), kern.end(), [](const KernTablePair& a, const KernTablePair& b) { return a.right < b.right; });
    }
    bool kerning = !kern.empty();

    for (const Code& code : codes) {
        FT_Error loaded = FT_Load_Glyph(face, code.index, FT_LOAD_DEFAULT);
        auto pairs = std::equal_range(kern.begin(), kern.end(), KernTablePair{0, static_cast<uint16_t>(code.index), 0},
                                      [](const KernTablePair& a, const KernTablePair& b) { return a.right < b.right; });
        bool kerned = kerning && code.index <= 0xFFFF && static_cast<int32_t>(code.chr) >= first && static_cast<int32_t>(code.chr) <= last;
        size_t n = kerned ? std::min<size_t>(static_cast<size_t>(pairs.second - pairs.first), 0xFFFF) : 0;
        FontGlyph* g = addRecord(static_cast<uint16_t>(n));
        g->chr = static_cast<uint16_t>(code.chr);
        g->x = g->y = -1;
        if (loaded == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g->w = static_cast<uint16_t>(Ceil26(m.width));
            g->h = static_cast<uint16_t>(Ceil26(metrics.ascender + m.height - m.horiBearingY));
            g->shift = static_cast<int16_t>(Ceil26(m.horiAdvance));
            g->offset = static_cast<int16_t>(Ceil26(m.horiBearingX));
        }
        auto* out = const_cast<KerningPair*>(g->Kerning());
        for (size_t k = 0; k < n; ++k) {
            const KernTablePair& p = pairs.first[k];
            out[k] = {static_cast<uint16_t>(leftChar[p.left]),
                      static_cast<int16_t>((FT_MulFix(p.value, metrics.x_scale) + 32) >> 6)};
        }
        std::stable_sort(out, out + n, [](const KerningPair& a, const KerningPair& b) { return a.chr < b.chr; });
    }
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->chr < b->chr; });
    lineHeight = Ceil26(metrics.height);

    int32_t edge = CacheEdge(Ceil26(metrics.max_advance) + 4, Ceil26(metrics.height) + 4, allCodes + 1);
    cache.texture = GR_Texture_CreateRenderTarget(edge, edge, false, false, eSurfaceFormat_RGBA8);
    GR_Texture* record = GR_Texture_Get(cache.texture, false, false, false, true);
    if (record && record->texture && record->texture->pixels) {
        cache.pixels = record->texture->pixels;
        cache.textureWidth = record->texture->width;
        cache.textureHeight = record->texture->height;
        for (size_t i = 0; i < record->texture->pixelBytes; i += 4) std::memcpy(cache.pixels + i, "\xFF\xFF\xFF\x00", 4);
    }
    cache.cellWidth = cache.cellHeight = -1;
    cache.spread = sdfSpread;
    cache.glyphSlots.assign(static_cast<size_t>(glyphCount), nullptr);
    m_freeType = true;
    textureId = cache.texture;
    return true;
}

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
    if (cache.face) FT_Done_Face(cache.face);
    cache.face = nullptr;
    FreeGlyphs();
    name.clear();
    pageItem = nullptr;
    fontData.clear();
    fontData.shrink_to_fit();
    cache.glyphSlots.clear();
    m_freeType = false;
    if (textureId >= 0) GR_Texture_Free(textureId);
    if (m_ownedItem) {
        GR_Texture_Free(m_ownedItem->texture);
        TexturePageItem_Free(m_ownedItem);
        m_ownedItem = nullptr;
    }
    cache.pixels = nullptr;
    cache.texture = -1;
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
    effectParams = FontEffectParams();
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

namespace {

// The record of character c, or -1.
int32_t FindGlyph(FontGlyph* const* glyphs, int32_t count, int32_t c) {
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t at = glyphs[mid]->chr;
        if (c == at) return mid;
        if (c < at) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

constexpr int32_t kMissingGlyph = 0x25AF;
constexpr uint8_t kClearTexel[4] = {0xFF, 0xFF, 0xFF, 0x00}; // white, alpha 0

} // namespace

FontGlyph* CFontKW::GetGlyph(int32_t c, bool cacheIt) {
    int32_t i = FindGlyph(glyphs, glyphCount, c);
    if (i < 0) {
        if (c == kMissingGlyph) return nullptr;
        i = FindGlyph(glyphs, glyphCount, kMissingGlyph);
        if (i < 0) return nullptr;
    }
    FontGlyph* g = glyphs[i];
    if (cacheIt && m_freeType) {
        GlyphCacheSlot*& slot = cache.glyphSlots[static_cast<size_t>(i)];
        if (g->w > 0 && g->h > 0 && g->x == -1 && g->y == -1)
            slot = cache.CacheGlyph(g, GR_FrameCounter, antialias != 0);
        if (slot) slot->stamp = GR_FrameCounter;
    }
    return g;
}

void GlyphCache::Reset() {
    // Queued quads must be drawn before their texels change.
    GR_Batch_Flush();
    for (GlyphCacheSlot* slot = head; slot; slot = slot->next)
        if (slot->glyph) slot->glyph->x = slot->glyph->y = -1;
    FreeSlots();
    std::fill(glyphSlots.begin(), glyphSlots.end(), nullptr);
    if (cellWidth <= 0 || cellHeight <= 0) return;
    int32_t stepX = cellWidth + 2 * marginX, stepY = cellHeight + 2 * marginY;
    int32_t count = std::max(1, (textureHeight / stepY) * (textureWidth / stepX));
    int32_t x = marginX, y = marginY;
    for (int32_t i = 0; i < count; ++i) {
        auto* slot = new GlyphCacheSlot;
        slot->x = x;
        slot->y = y;
        slot->previous = tail;
        if (tail) tail->next = slot;
        else head = slot;
        tail = slot;
        ++slotCount;
        x += stepX;
        if (textureWidth - marginX - cellWidth < x) {
            x = marginX;
            y += stepY;
        }
    }
}

GlyphCacheSlot* GlyphCache::CacheGlyph(FontGlyph* glyph, int32_t frame, bool antialiased) {
    // A font kept without its cache texture never writes through the missing pixels.
    if (!pixels || !face) return nullptr;
    FT_GlyphSlot ft = face->glyph;
    bool rendered = FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->chr), FT_LOAD_DEFAULT) == 0 &&
                    FT_Render_Glyph(ft, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    if (rendered && sdf) FT_Render_Glyph(ft, FT_RENDER_MODE_SDF);
    FT_Pos ascender = face->size->metrics.ascender;
    if (rendered) {
        int32_t top = std::max(0, Ceil26(ascender - ft->metrics.horiBearingY));
        int32_t width = static_cast<int32_t>(ft->bitmap.width);
        int32_t needed = top + static_cast<int32_t>(ft->bitmap.rows);
        if (cellWidth < width || cellHeight < needed) {
            cellWidth = std::max(cellWidth, width);
            cellHeight = std::max(cellHeight, needed);
            Reset();
        }
    }
    GlyphCacheSlot* slot = tail;
    if (!slot) return nullptr;
    // Slots are reused in the order they were assigned: the tail moves to the head.
    if (slot != head) {
        tail = slot->previous;
        tail->next = nullptr;
        slot->previous = nullptr;
        slot->next = head;
        head->previous = slot;
        head = slot;
    }
    if (slot->glyph && slot->glyph != glyph) {
        if (slot->stamp == frame) GR_Batch_Flush();
        slot->glyph->x = slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    glyph->x = static_cast<int16_t>(slot->x);
    glyph->y = static_cast<int16_t>(slot->y);

    int32_t left = slot->x - marginX, top = slot->y - marginY;
    int32_t right = left + cellWidth + 2 * marginX, bottom = top + cellHeight + 2 * marginY;
    if (left < 0 || top < 0 || right > textureWidth || bottom > textureHeight) {
        g_DebugConsole.Output("ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
                              textureWidth, textureHeight, left, top, right, bottom);
        glyph->x = glyph->y = -1;
        return slot;
    }
    for (int32_t row = top; row < bottom; ++row)
        for (int32_t col = left; col < right; ++col)
            std::memcpy(pixels + (static_cast<size_t>(row) * static_cast<size_t>(textureWidth) + static_cast<size_t>(col)) * 4,
                        kClearTexel, 4);

    if (rendered) {
        const FT_Bitmap& b = ft->bitmap;
        glyph->w = static_cast<uint16_t>(b.width);
        glyph->shift = static_cast<int16_t>(Ceil26(ft->metrics.horiAdvance));
        glyph->offset = static_cast<int16_t>(Ceil26(ft->metrics.horiBearingX));
        int32_t t = Ceil26(ascender - ft->metrics.horiBearingY);
        if (t < 0) {
            glyph->yoffset = static_cast<int16_t>(t);
            t = 0;
        }
        glyph->h = static_cast<uint16_t>(t + static_cast<int32_t>(b.rows));
        int32_t rows = std::min(static_cast<int32_t>(b.rows), cellHeight - t);
        int32_t columns = std::min(static_cast<int32_t>(b.width), cellWidth);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
            uint8_t* dst = pixels + (static_cast<size_t>(slot->y + t + r) * static_cast<size_t>(textureWidth) + static_cast<size_t>(slot->x)) * 4;
            for (int32_t col = 0; col < columns; ++col) {
                uint8_t alpha;
                switch (b.pixel_mode) {
                case FT_PIXEL_MODE_MONO: alpha = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0; break;
                case FT_PIXEL_MODE_GRAY2: alpha = static_cast<uint8_t>(((src[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 63); break;
                case FT_PIXEL_MODE_GRAY4: alpha = static_cast<uint8_t>(((src[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 7); break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V: alpha = src[col]; break;
                default: alpha = 0; break;
                }
                dst[static_cast<size_t>(col) * 4 + 3] = alpha;
            }
        }
    }
    D3DTexture_UpdateRect(GR_Texture_GetHandle(texture), left, top, right - left, bottom - top);
    return slot;
}

void CFontKW::SetSDF(bool on) {
    if (!m_freeType) return;
    sdfEnabled = on;
    if (on != cache.sdf) {
        cache.sdf = on;
        cache.Reset();
    }
}

void CFontKW::SetSDFSpread(int32_t spread) {
    if (!m_freeType) return;
    sdfSpread = spread;
    if (spread != cache.spread) {
        cache.spread = spread;
        if (cache.sdf) cache.Reset();
    }
}

void CFontKW::FreeTexture() {
    if (textureId >= 0) GR_Texture_Free(textureId);
    textureId = -1;
    cache.pixels = nullptr;
}
