#pragma once
// A font: its glyph records sorted by character and the metrics drawing scales them by. Data
// fonts read their records where they lie in the data image; nothing is copied.
#include <cstdint>
#include <string>
#include <vector>

struct TexturePageItem;
struct FT_FaceRec_;
struct RValue;
class VXObjectBase;

// An adjustment added to the advance of `chr` when it precedes the glyph that holds the pair.
struct __attribute__((packed)) KerningPair {
    uint16_t chr;
    int16_t amount;
};
static_assert(sizeof(KerningPair) == 4, "the data file's pair layout");

// One glyph: 18 bytes followed by `kerningCount` pairs, in memory as in the data file. Packed
// because records sit at any byte offset of the data image; read fields by value.
struct __attribute__((packed)) FontGlyph {
    uint16_t chr;
    int16_t x, y; // on the sheet, relative to the page item; -1 while a rasterised glyph is not cached
    uint16_t w, h;
    int16_t shift;   // pen advance
    int16_t offset;  // pen to the image's left edge
    int16_t yoffset; // image top below the line's top
    uint16_t kerningCount;

    // The pairs that follow the record, ascending by preceding character.
    const KerningPair* Kerning() const { return reinterpret_cast<const KerningPair*>(this + 1); }
};
static_assert(sizeof(FontGlyph) == 18, "the data file's glyph layout");

// The built-in default font, described in code: glyph fields as in a record (y offset 0) and
// the glyph sheet as PNG bytes.
struct FontGlyphDefinition {
    uint16_t chr;
    int16_t x, y;
    uint16_t w, h;
    int16_t shift, offset;
    uint16_t kerningCount = 0;
    const KerningPair* kerning = nullptr;
};
struct FontDefinition {
    const char* faceName;
    float size;
    bool bold, italic;
    uint32_t range; // as the FONT chunk's range word
    int32_t last;
    float scaleX, scaleY;
    int32_t glyphCount;
    const FontGlyphDefinition* glyphs;
    const uint8_t* sheet;
    uint32_t sheetSize;
};

// One cell of a glyph cache: the most recently assigned slot is at the list's head.
struct GlyphCacheSlot {
    GlyphCacheSlot* next = nullptr;
    GlyphCacheSlot* previous = nullptr;
    FontGlyph* glyph = nullptr; // the glyph it holds
    int32_t x = 0, y = 0;       // inner top-left of the cell, in texels
    int32_t stamp = -1;         // the frame in which a draw last used it
};

// The texture a rasterised font's glyphs are drawn into on demand, cut into equal cells that are
// reused in the order they were assigned.
struct GlyphCache {
    GlyphCacheSlot* head = nullptr;
    GlyphCacheSlot* tail = nullptr;
    uint8_t* pixels = nullptr; // the cache texture's CPU pixels; null when no texture could be made
    FT_FaceRec_* face = nullptr;
    int32_t texture = -1;
    int32_t slotCount = 0;
    int32_t cellWidth = -1, cellHeight = -1; // -1 until the first glyph sets them
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t marginX = 2, marginY = 2; // empty texels kept on each side of every cell
    bool sdf = false;
    int32_t spread = 0;
    // Per glyph record (in glyph order): the slot that last took it, or null.
    std::vector<GlyphCacheSlot*> glyphSlots;

    // Drops every cached glyph and cuts the texture into cells of the current size.
    void Reset();
    // Rasterises the glyph into the next slot (flushing the batch first when that slot's glyph
    // was drawn this frame); null when the cache has no slots.
    GlyphCacheSlot* CacheGlyph(FontGlyph* glyph, int32_t frame, bool antialiased);
    void FreeSlots();
};

// SDF effect settings: whether effects are on, then the settings; colours 0x00BBGGRR with their
// alpha apart. A font keeps its own; text elements may bring theirs.
struct FontEffectParams {
    bool effectsEnabled = false;
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1.0f;
    bool glowEnable = false;
    float glowStart = 0, glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1.0f;
    bool outlineEnable = false;
    float outlineDistance = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFF;
    float outlineAlpha = 1.0f;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0, dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    uint32_t dropShadowColour = 0xFF000000;
    float dropShadowAlpha = 1.0f;
};

class CFontKW {
public:
    CFontKW() { Clear(); }
    // A sprite font: one glyph per frame for the UTF-8 characters given (`valid` false when the
    // sprite does not exist or has no first frame).
    CFontKW(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    // A font file found by name (save area, bundle, font folders) and rasterised with FreeType;
    // `valid` false, with the reason on the error console, when it cannot be found or opened.
    CFontKW(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
    // The built-in default font: its sheet becomes a texture with a page item of its own.
    explicit CFontKW(const FontDefinition& definition);
    virtual ~CFontKW();
    CFontKW(const CFontKW&) = delete;
    CFontKW& operator=(const CFontKW&) = delete;

    // Back to the defaults every constructor starts from.
    void Clear();
    // Fills the font from a FONT chunk entry at an image offset; false (with the reason on the
    // error console) when any part of the entry lies outside the image.
    bool LoadFromChunk(uint32_t entry, uint32_t index);
    bool IsFreeType() const { return m_freeType; }

    // The glyph of a character, else that of U+25AF, else null. With `cache`, a FreeType glyph
    // that is not in the glyph cache is rasterised into it.
    FontGlyph* GetGlyph(int32_t c, bool cache);
    // FreeType fonts only: distance-field rendering and its spread (both rebuild the cache).
    void SetSDF(bool on);
    void SetSDFSpread(int32_t spread);
    // Effect settings from a script struct (members present only) and into a new one.
    void SetEffectParams(VXObjectBase* settings);
    void GetEffectParams(RValue* result) const;
    // Releases the cache texture (shutdown).
    void FreeTexture();

    // ---- Measuring (never rasterises) ----
    // The advance of c's glyph (U+25AF fallback), 0 without one.
    int32_t GetShift(int32_t c);
    // c's advance plus its kerning after `previous`; 0 when c has no glyph.
    int32_t GetShiftKerned(int32_t previous, int32_t c);
    int32_t GetLineHeight() const;
    // A zero-terminated line: whole pixels, truncated glyph by glyph.
    int32_t TextWidth(const uint32_t* line, float spacing);
    // n code points (stopping at a 0), in unrounded pixels.
    float RunWidth(const uint32_t* text, int32_t n, float spacing);

    // ---- Drawing one zero-terminated line (colours 0x00BBGGRR, alpha 0..1, angles in degrees) ----
    void Draw(float x, float y, const uint32_t* line, uint32_t colour, float alpha);
    void DrawColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                    float alpha);
    void DrawTransformed(float x, float y, const uint32_t* line, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
    void DrawTransformedColour(float x, float y, const uint32_t* line, float xscale, float yscale, float angle,
                               uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    // A laid-out line of a text element: letter spacing after every code point and the justify
    // gap after every space; y offsets are not scaled here.
    void DrawEffects(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float letterSpacing,
                     float justifyGap, bool ascender);
    // A FreeType font whose cache texture could not be made: its glyphs draw nothing.
    bool CacheMissing() const { return m_freeType && !cache.pixels; }

    std::string name; // face name
    TexturePageItem* pageItem = nullptr;
    FontGlyph** glyphs = nullptr; // glyphCount pointers, ascending by character
    std::vector<uint8_t> fontData;
    GlyphCache cache;
    // Per glyph record (in glyph order) of a FreeType font: the cache slot that last took it.
    std::vector<GlyphCacheSlot*> glyphSlots;
    float size = 12.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t sdfSpread = 0;
    FontEffectParams effectParams; // with effectsEnabled
    int32_t charset = 0;
    int32_t antialias = 0;
    int32_t first = 32, last = 128;
    int32_t spriteIndex = -1;
    int32_t lineHeight = 0;
    int32_t textureId = -1;
    int32_t glyphCount = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool bold = false, italic = false;
    bool valid = true;
    bool sdfEnabled = false;

private:
    bool LoadFreeType(const char* file);
    void FreeGlyphs();
    bool m_freeType = false;
    // The default font's own page item.
    TexturePageItem* m_ownedItem = nullptr;
    // Records made by the font itself (not the data image's) are freed with it.
    bool m_ownsGlyphs = false;
};
