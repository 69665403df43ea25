#pragma once
// A font: its glyph records sorted by character and the metrics drawing scales them by. Data
// fonts read their records where they lie in the data image; nothing is copied.
#include <cstdint>
#include <string>
#include <vector>

struct TexturePageItem;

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

class CFontKW {
public:
    CFontKW() { Clear(); }
    // A sprite font: one glyph per frame for the UTF-8 characters given (`valid` false when the
    // sprite does not exist or has no first frame).
    CFontKW(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    virtual ~CFontKW();
    CFontKW(const CFontKW&) = delete;
    CFontKW& operator=(const CFontKW&) = delete;

    // Back to the defaults every constructor starts from.
    void Clear();
    // Fills the font from a FONT chunk entry at an image offset; false (with the reason on the
    // error console) when any part of the entry lies outside the image.
    bool LoadFromChunk(uint32_t entry, uint32_t index);

    std::string name; // face name
    TexturePageItem* pageItem = nullptr;
    FontGlyph** glyphs = nullptr; // glyphCount pointers, ascending by character
    std::vector<uint8_t> fontData;
    float size = 12.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t sdfSpread = 0;
    bool effectsEnabled = false;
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
    void FreeGlyphs();
    // Records made by the font itself (not the data image's) are freed with it.
    bool m_ownsGlyphs = false;
};
