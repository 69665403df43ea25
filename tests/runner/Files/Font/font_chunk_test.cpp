// The FONT chunk read into the font table (writer-made data files in both entry layouts, damaged
// copies of them), the table's slots, names, deletion and restoring, and sprite fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TexturePageItem.h"
#include "datafile/FontWriter.h"
#include "datafile/SpriteWriter.h"
#include "runner/Files/Runner/LoadFixture.h"

namespace {

using datafile::FontEntry;
using datafile::FontGlyphEntry;

class FontChunkTest : public LoadTest {
protected:
    std::unique_ptr<datafile::Writer> w = std::make_unique<datafile::Writer>();
    datafile::Label sheet = w->NewLabel();

    // A fresh file of another header version.
    void NewFile(uint8_t version) {
        w = std::make_unique<datafile::Writer>();
        w->header.version = version;
        sheet = w->NewLabel();
    }
    static FontEntry Font(const std::string& name) {
        FontEntry f;
        f.name = name;
        f.faceName = "Face of " + name;
        FontGlyphEntry a;
        a.chr = 'A';
        a.w = 7;
        a.h = 11;
        a.shift = 8;
        FontGlyphEntry v;
        v.chr = 'V';
        v.x = 8;
        v.w = 7;
        v.h = 13;
        v.shift = 8;
        v.offset = -1;
        v.kerning = {{'A', -2}, {'T', -1}};
        f.glyphs = {a, v};
        return f;
    }
    // Sprite frames: item i is (i + 1) pixels wide, trimmed `trim` pixels from the frame's left.
    std::vector<datafile::Label> frames;
    std::vector<datafile::SpriteEntry> sprites;
    int16_t trim = 0;
    void Sprite(const std::string& name, int count) {
        datafile::SpriteEntry s;
        s.name = name;
        s.width = 30;
        s.height = 9;
        s.bboxRight = 29;
        s.bboxBottom = 8;
        while (frames.size() < static_cast<size_t>(count)) frames.push_back(w->NewLabel());
        s.frames.assign(frames.begin(), frames.begin() + count);
        // A short record's count of 0 at +56 says the count is in the body.
        s.countInBody = count == 0;
        sprites.push_back(s);
    }
    // The fonts, then one page item (the sheet) on one external page: TPAG before TXTR, as files
    // have them after FONT.
    void Write(const std::vector<FontEntry>& fonts) {
        if (!sprites.empty()) datafile::WriteSprites(*w, sprites);
        datafile::WriteFonts(*w, fonts);
        datafile::Writer::PageItemEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 64;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 32;
        e.label = sheet;
        std::vector<datafile::Writer::PageItemEntry> items{e};
        for (size_t i = 0; i < frames.size(); ++i) {
            datafile::Writer::PageItemEntry f;
            f.sourceWidth = f.targetWidth = static_cast<uint16_t>(i + 1);
            f.sourceHeight = f.targetHeight = 9;
            f.targetX = trim;
            f.boundingWidth = 30;
            f.boundingHeight = 9;
            f.label = frames[i];
            items.push_back(f);
        }
        w->PageItems(items);
        datafile::Writer::TextureEntry page;
        page.width = page.height = 64;
        w->Textures({page});
        Use(*w);
    }
    bool LoadFonts(const std::vector<FontEntry>& fonts) {
        Write(fonts);
        return Load();
    }
};

TEST_F(FontChunkTest, Version17EntryFillsEveryField) {
    FontEntry f = Font("fnt_main");
    f.size = -14.0f;
    f.bold = true;
    f.first = 0x1234;
    f.charset = 3;
    f.antialias = 2;
    f.last = 300;
    f.sheet = sheet;
    f.scaleX = 0.5f;
    f.scaleY = 2.0f;
    f.ascenderOffset = 3;
    f.ascender = 12;
    f.sdfSpread = 6;
    f.lineHeight = 20;
    ASSERT_TRUE(LoadFonts({f})) << Log();
    ASSERT_EQ(Font_Count(), 1);
    EXPECT_EQ(Font_OriginalCount(), 1);
    const CFontKW* font = Font_GetObject(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name, "Face of fnt_main");
    EXPECT_STREQ(Font_GetName(0), "fnt_main");
    EXPECT_FLOAT_EQ(font->size, 14.0f);
    EXPECT_TRUE(font->bold);
    EXPECT_FALSE(font->italic);
    EXPECT_EQ(font->first, 0x1234);
    EXPECT_EQ(font->charset, 3);
    EXPECT_EQ(font->antialias, 2);
    EXPECT_EQ(font->last, 300);
    ASSERT_NE(font->pageItem, nullptr);
    EXPECT_TRUE(TexturePageItem_IsKnown(font->pageItem));
    EXPECT_EQ(font->pageItem->sourceWidth, 64);
    EXPECT_FLOAT_EQ(font->scaleX, 0.5f);
    EXPECT_FLOAT_EQ(font->scaleY, 2.0f);
    EXPECT_EQ(font->ascenderOffset, 3);
    EXPECT_EQ(font->ascender, 12);
    EXPECT_EQ(font->sdfSpread, 6);
    EXPECT_TRUE(font->sdfEnabled);
    EXPECT_EQ(font->lineHeight, 20);
    EXPECT_EQ(font->spriteIndex, -1);
    EXPECT_EQ(font->textureId, -1);
    EXPECT_TRUE(font->valid);
    ASSERT_EQ(font->glyphCount, 2);
    // Records are read where they lie in the image, kerning pairs right behind each.
    const FontGlyph* v = font->glyphs[1];
    EXPECT_TRUE(GameData_Contains(v));
    EXPECT_EQ(font->glyphs[0]->chr, 'A');
    EXPECT_EQ(font->glyphs[0]->kerningCount, 0);
    EXPECT_EQ(v->chr, 'V');
    EXPECT_EQ(v->x, 8);
    EXPECT_EQ(v->h, 13);
    EXPECT_EQ(v->shift, 8);
    EXPECT_EQ(v->offset, -1);
    ASSERT_EQ(v->kerningCount, 2);
    EXPECT_EQ(v->Kerning()[0].chr, 'A');
    EXPECT_EQ(v->Kerning()[0].amount, -2);
    EXPECT_EQ(v->Kerning()[1].chr, 'T');
    EXPECT_EQ(v->Kerning()[1].amount, -1);
}

TEST_F(FontChunkTest, LayoutsAndDefaults) {
    struct Case {
        const char* what;
        uint8_t version;
        float size;
        int32_t spread, lineHeight, antialias;
        float wantSize;
        int32_t wantLineHeight, wantAntialias;
        bool wantSdf;
    } cases[] = {
        // Line height 0 takes the tallest glyph; a zero anti-alias byte keeps level 0.
        {"v17, line height 0", 17, 10.0f, 0, 0, -1, 10.0f, 13, 0, false},
        {"v17, spread 4 draws as a distance field", 17, 10.0f, 4, 9, -1, 10.0f, 9, 0, true},
        {"v17, anti-alias byte 1 is level 0", 17, 10.0f, 0, 5, 0, 10.0f, 5, 0, false},
        // Before 17 the size is an integer with its sign kept, the ascender words are absent and
        // the line height is always the tallest glyph.
        {"v16, integer size", 16, 14.0f, 7, 0, -1, 14.0f, 13, 0, false},
        {"v16, negative size", 16, -9.0f, 0, 0, 1, -9.0f, 13, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFile(c.version);
        FontEntry f = Font("fnt");
        f.size = c.size;
        f.sdfSpread = c.spread;
        f.lineHeight = c.lineHeight;
        f.antialias = c.antialias;
        ASSERT_TRUE(LoadFonts({f})) << Log();
        const CFontKW* font = Font_GetObject(0);
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->size, c.wantSize);
        EXPECT_EQ(font->lineHeight, c.wantLineHeight);
        EXPECT_EQ(font->antialias, c.wantAntialias);
        EXPECT_EQ(font->charset, 0);
        EXPECT_EQ(font->sdfEnabled, c.wantSdf);
        EXPECT_EQ(font->ascenderOffset, 0);
        EXPECT_EQ(font->pageItem, nullptr);
        EXPECT_EQ(font->glyphCount, 2);
        if (c.version < 17) {
            EXPECT_EQ(font->sdfSpread, Font_FreeTypeSpread());
        }
    }
}

TEST_F(FontChunkTest, SlotsNamesDeletingAndRestoring) {
    FontEntry gap;
    gap.present = false;
    ASSERT_TRUE(LoadFonts({Font("fnt_a"), gap, Font("fnt_b"), Font("fnt_a")})) << Log();
    EXPECT_EQ(Font_Count(), 4);
    EXPECT_EQ(Font_CountExisting(), 3);
    // An entry offset of 0 is an empty slot.
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_STREQ(Font_GetName(-1), "<undefined>");
    EXPECT_STREQ(Font_GetName(4), "<undefined>");
    EXPECT_EQ(Font_GetObject(99), nullptr);
    // The first slot of a name wins; names compare exactly.
    EXPECT_EQ(Font_FindByName("fnt_a"), 0);
    EXPECT_EQ(Font_FindByName("fnt_b"), 2);
    EXPECT_EQ(Font_FindByName("FNT_B"), -1);
    std::vector<int32_t> ids;
    Font_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));

    // Deleting an original empties the slot but keeps the object to put back.
    CFontKW* original = Font_GetObject(0);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_FALSE(Font_Delete(-3));
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_FindByName("fnt_a"), 3);
    Font_RestoreOriginal(0);
    EXPECT_EQ(Font_GetObject(0), original);
    // Restoring beyond the data file's slots does nothing.
    Font_RestoreOriginal(4);
    EXPECT_EQ(Font_Count(), 4);

    Font_FreeAll();
    EXPECT_EQ(Font_Count(), 0);
    EXPECT_EQ(Font_OriginalCount(), 0);
}

// Damaged entries fail the load with a line naming what lies outside the file.
TEST_F(FontChunkTest, DamagedEntriesFailTheLoad) {
    FontEntry f = Font("fnt_x");
    f.sheet = sheet;
    Write({f});
    size_t chunk = ChunkAt("FONT");
    uint32_t entry = GetU32(chunk + 12);
    uint32_t glyphA = GetU32(entry + 60), glyphV = GetU32(entry + 64);
    std::vector<uint8_t> good = image;
    uint32_t end = static_cast<uint32_t>(good.size());
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* logged;
    } cases[] = {
        {"entry past the end", chunk + 12, end - 8, "entry"},
        {"name outside the file", entry, 0x7FFFFFF0u, "name"},
        {"face name outside the file", entry + 4, end + 100, "face name"},
        {"sheet past the end", entry + 28, end - 10, "glyph sheet"},
        {"sheet inside the file but no page item", entry + 28, glyphA, "not a texture page item"},
        {"glyph count past the end", entry + 56, 0x10000000u, "glyph list"},
        {"negative glyph count", entry + 56, 0xFFFFFFFFu, "glyph list"},
        {"glyph record past the end", entry + 64, end - 6, "glyph record"},
        {"kerning pairs past the end", glyphV + 16, 0xFFFFu, "kerning pairs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image = good;
        PutU32(c.at, c.value);
        Log().clear();
        EXPECT_FALSE(Load());
        EXPECT_TRUE(Logged("FONT: font 0: ") && Logged(c.logged)) << Log();
    }
    // A count whose offsets pass the chunk's end.
    image = good;
    PutU32(chunk + 8, 1000);
    Log().clear();
    EXPECT_FALSE(Load());
    EXPECT_TRUE(Logged("FONT: the font offsets lie outside the chunk")) << Log();
    image = good;
    EXPECT_TRUE(Load()) << Log();
}

// Characters of a glyph table in order, and the advance of one character.
std::string Characters(const CFontKW* font) {
    std::string text;
    for (int32_t i = 0; i < font->glyphCount; ++i) text += static_cast<char>(font->glyphs[i]->chr);
    return text;
}
const FontGlyph* Glyph(const CFontKW* font, char c) {
    for (int32_t i = 0; i < font->glyphCount; ++i)
        if (font->glyphs[i]->chr == static_cast<uint16_t>(c)) return font->glyphs[i];
    return nullptr;
}

TEST_F(FontChunkTest, SpriteFontsFromFrames) {
    Sprite("spr_letters", 26);
    Sprite("spr_digits", 5);
    Sprite("spr_empty", 0);
    trim = 3;
    ASSERT_TRUE(LoadFonts({})) << Log();
    // One record per frame and an added space as wide as the widest letter (26 + separation 2).
    int32_t letters = Font_AddSprite(0, 'A', true, 2);
    ASSERT_EQ(letters, 0);
    EXPECT_STREQ(Font_GetName(letters), "__newfont0");
    const CFontKW* font = Font_GetObject(letters);
    EXPECT_EQ(font->glyphCount, 27);
    EXPECT_EQ(Characters(font), " ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(font->first, 32);
    EXPECT_EQ(font->last, 59);
    EXPECT_EQ(font->spriteIndex, 0);
    EXPECT_EQ(font->name, "spr_letters");
    EXPECT_EQ(font->lineHeight, 9);
    EXPECT_EQ(Glyph(font, ' ')->shift, 28);
    EXPECT_EQ(Glyph(font, ' ')->w, 26) << "the added space draws the frame after the last";
    EXPECT_EQ(Glyph(font, 'C')->w, 2) << "a glyph's width field is its frame";
    EXPECT_EQ(Glyph(font, 'C')->shift, 3 + 2);
    EXPECT_EQ(Glyph(font, 'C')->offset, -3);
    EXPECT_EQ(Glyph(font, 'C')->h, 9);

    struct Case {
        const char* what;
        const char* characters;
        bool proportional;
        const char* want;
        int32_t spaceShift; // -1: no space record
    } cases[] = {
        {"frames cut the characters", "0123456789", true, " 01234", 5},
        {"a space of its own keeps its frame", "A B", true, " AB", 2},
        {"a space past the frames adds none", "abcde f", true, "abcde", -1},
        {"fixed width is the sprite's", "01", false, " 01", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t index = Font_AddSpriteExt(1, c.characters, c.proportional, 0);
        ASSERT_GE(index, 0);
        const CFontKW* f = Font_GetObject(index);
        EXPECT_EQ(Characters(f), c.want);
        const FontGlyph* space = Glyph(f, ' ');
        EXPECT_EQ(space ? space->shift : -1, c.spaceShift);
    }
    // A sprite without frames, or none at all, makes no font and takes no slot.
    int32_t count = Font_Count();
    EXPECT_EQ(Font_AddSprite(2, 'A', true, 0), -1);
    EXPECT_EQ(Font_AddSpriteExt(99, "A", true, 0), -1);
    EXPECT_EQ(Font_Count(), count);
}

TEST_F(FontChunkTest, RunTimeSlotsAndReplacing) {
    Sprite("spr_letters", 3);
    Sprite("spr_empty", 0);
    std::vector<FontEntry> data(7, Font("fnt"));
    data[0].name = "fnt_data";
    for (size_t i = 1; i < data.size(); ++i) data[i].present = false;
    ASSERT_TRUE(LoadFonts(data)) << Log();
    int32_t seventh = Font_AddSprite(0, 'a', true, 0);
    EXPECT_EQ(seventh, 7);
    EXPECT_STREQ(Font_GetName(7), "__newfont7");
    EXPECT_TRUE(Font_Delete(7));
    EXPECT_FALSE(Font_Exists(7));
    // Slots are never reused.
    EXPECT_EQ(Font_AddSprite(0, 'a', true, 0), 8);
    EXPECT_EQ(Font_FindByName("__newfont8"), 8);

    // A replaced data font keeps its name and comes back when restored.
    CFontKW* original = Font_GetObject(0);
    EXPECT_FALSE(Font_ReplaceSprite(0, 1, 'A', true, 0)) << "no frames";
    EXPECT_EQ(Font_GetObject(0), original);
    EXPECT_FALSE(Font_ReplaceSprite(9, 0, 'A', true, 0)) << "out of range";
    EXPECT_TRUE(Font_ReplaceSpriteExt(0, 0, "xyz", true, 0));
    EXPECT_EQ(Characters(Font_GetObject(0)), " xyz");
    EXPECT_STREQ(Font_GetName(0), "fnt_data");
    Font_RestoreOriginal(0);
    EXPECT_EQ(Font_GetObject(0), original);
    EXPECT_TRUE(Font_ReplaceSprite(8, 0, 'A', false, 0));
    EXPECT_EQ(Characters(Font_GetObject(8)), " ABC");
    EXPECT_STREQ(Font_GetName(8), "__newfont8");
}

} // namespace
