// The FONT chunk read into the font table (writer-made data files in both entry layouts, damaged
// copies of them) and the table's slots, names, deletion and restoring.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TexturePageItem.h"
#include "datafile/FontWriter.h"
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
    // The fonts, then one page item (the sheet) on one external page: TPAG before TXTR, as files
    // have them after FONT.
    void Write(const std::vector<FontEntry>& fonts) {
        datafile::WriteFonts(*w, fonts);
        datafile::Writer::PageItemEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 64;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 32;
        e.label = sheet;
        w->PageItems({e});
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

} // namespace
