// Fonts loaded from font files with FreeType: where the file is found, the glyph records and
// kerning pairs read from DejaVu Sans against FreeType's own answers, the cache texture's size
// and the failures that leave the table unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Kern.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "common/TestFiles.h"
#include "runner/RuntimeFixture.h"

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FreeTypeFontTest : public RuntimeTest {
protected:
    std::filesystem::path home;
    void SetUp() override {
        RuntimeTest::SetUp();
        home = testsupport::ScratchFolder("freetype_");
        std::filesystem::create_directories(home / "fonts");
        std::filesystem::copy_file(kDejaVu, home / "fonts" / "DejaVuSans.ttf");
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
        g_FontTexturePageSize = 1024;
        g_FontAddEnableAA = true;
        Font_InitFreeType();
        FT_Init_FreeType(&library);
        FT_New_Face(library, kDejaVu, 0, &face);
    }
    void TearDown() override {
        Font_FreeAll();
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
        g_FontTexturePageSize = 1024;
        RuntimeTest::TearDown();
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr; // the same file, opened by the test
};

TEST_F(FreeTypeFontTest, FontFilesAreFoundByPlainNameInTheFontFolders) {
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"DejaVuSans.ttf", true}, {"DejaVuSans", true}, {"dejavu/DejaVuSans", false},
        {"../fonts/DejaVuSans", false}, {"..\\fonts\\DejaVuSans", false}, {"Missing", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Font_SystemFontExists(c.name), c.found) << c.name;
    std::string out = testsupport::Captured([] { EXPECT_EQ(Font_Add("Missing", 12, false, false, 32, 127), -1); });
    EXPECT_NE(out.find("FreeType :: unable to find font file Missing\n"), std::string::npos) << out;
    EXPECT_EQ(Font_Count(), 0);
}

TEST_F(FreeTypeFontTest, DamagedFaceBytesFailWithFreeTypesMessage) {
    std::filesystem::path bad = home / "fonts" / "Broken.ttf";
    std::string bytes = testsupport::ReadFile(kDejaVu).substr(0, 100);
    FILE* f = fopen(bad.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string out = testsupport::Captured([] { EXPECT_EQ(Font_Add("Broken", 12, false, false, 32, 127), -1); });
    EXPECT_NE(out.find(":: Unable to open font file Broken\n"), std::string::npos) << out;
    EXPECT_EQ(Font_Count(), 0);
}

TEST_F(FreeTypeFontTest, RecordsForEveryCharacterOfThePlane) {
    int32_t index = Font_Add("DejaVuSans", 14, true, false, 32, 127);
    ASSERT_EQ(index, 0);
    EXPECT_STREQ(Font_GetName(index), "__newfont0");
    const CFontKW* font = Font_GetObject(index);
    ASSERT_TRUE(font->IsFreeType());
    EXPECT_EQ(font->name, "DejaVuSans");
    EXPECT_TRUE(font->bold);
    EXPECT_EQ(font->antialias, 3);

    FT_Set_Char_Size(face, 0, 14 * 64, 96, 96);
    std::set<uint32_t> codes;
    FT_UInt gi = 0;
    uint32_t largest = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi))
        if (c < 0x10000) codes.insert(static_cast<uint32_t>(c)), largest = std::max(largest, static_cast<uint32_t>(c));
    ASSERT_EQ(font->glyphCount, static_cast<int32_t>(codes.size()) + 1); // and the synthetic space
    EXPECT_EQ(font->last, static_cast<int32_t>(largest));
    EXPECT_EQ(font->lineHeight, (face->size->metrics.height + 63) >> 6);
    for (int32_t i = 1; i < font->glyphCount; ++i) EXPECT_LE(font->glyphs[i - 1]->chr, font->glyphs[i]->chr);

    // Metrics of a few records, as FreeType rounds them up.
    int32_t spaces = 0;
    for (int32_t i = 0; i < font->glyphCount; ++i) {
        const FontGlyph* g = font->glyphs[i];
        spaces += g->chr == 32;
        if (g->chr != 'g' && g->chr != 0x416 && !(g->chr == 32 && g->y == -1)) continue;
        FT_Load_Glyph(face, FT_Get_Char_Index(face, g->chr), FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        EXPECT_EQ(g->x, -1);
        EXPECT_EQ(g->w, (m.width + 63) >> 6);
        EXPECT_EQ(g->h, (face->size->metrics.ascender + m.height - m.horiBearingY + 63) >> 6);
        EXPECT_EQ(g->shift, (m.horiAdvance + 63) >> 6);
        EXPECT_EQ(g->offset, (m.horiBearingX + 63) >> 6);
    }
    EXPECT_EQ(spaces, 2);
}

TEST_F(FreeTypeFontTest, KerningEqualsFreeTypesOwnForTheSamePairs) {
    int32_t index = Font_Add("DejaVuSans", 20, false, false, 32, 127);
    ASSERT_GE(index, 0);
    const CFontKW* font = Font_GetObject(index);
    FT_Set_Char_Size(face, 0, 20 * 64, 96, 96);
    int32_t pairs = 0, nonzero = 0;
    for (int32_t i = 0; i < font->glyphCount; ++i) {
        const FontGlyph* g = font->glyphs[i];
        const KerningPair* k = g->Kerning();
        for (uint16_t p = 0; p < g->kerningCount; ++p) {
            if (p > 0) {
                EXPECT_LE(k[p - 1].chr, k[p].chr);
            }
            EXPECT_GE(k[p].chr, 32);
            FT_Vector v;
            FT_Get_Kerning(face, FT_Get_Char_Index(face, k[p].chr), FT_Get_Char_Index(face, g->chr), FT_KERNING_DEFAULT, &v);
            EXPECT_EQ(k[p].amount * 64, v.x) << k[p].chr << " before " << g->chr;
            ++pairs;
            nonzero += k[p].amount != 0;
        }
    }
    EXPECT_GT(pairs, 1000);
    EXPECT_GT(nonzero, 100);
    // "A" then "V" is a pair of every Latin face.
    const FontGlyph* v = nullptr;
    for (int32_t i = 0; i < font->glyphCount; ++i)
        if (font->glyphs[i]->chr == 'V') v = font->glyphs[i];
    ASSERT_NE(v, nullptr);
    bool av = false;
    for (uint16_t p = 0; p < v->kerningCount; ++p) av |= v->Kerning()[p].chr == 'A' && v->Kerning()[p].amount < 0;
    EXPECT_TRUE(av);
}

TEST_F(FreeTypeFontTest, CacheTextureEdgeFollowsTheSettingAndTheGlyphCount) {
    int32_t saved = g_MaxTextureSize;
    g_MaxTextureSize = 2048;
    struct Case {
        int64_t setting;
        float size;
        int32_t edge;
    } cases[] = {
        {1024, 14, 1024},          // about four cells per glyph or fewer: kept
        {int64_t{1} << 40, 14, 0}, // clamped to the device's edge, then halved as needed
        {0, 14, 1},                // at least one texel
        {1024, 1, 0},              // tiny cells: halved
    };
    for (const Case& c : cases) {
        g_FontTexturePageSize = c.setting;
        int32_t index = Font_Add("DejaVuSans", c.size, false, false, 32, 127);
        ASSERT_GE(index, 0);
        const CFontKW* font = Font_GetObject(index);
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(c.size * 64), 96, 96);
        int64_t d = ((face->size->metrics.max_advance + 63) >> 6) + 4, f = ((face->size->metrics.height + 63) >> 6) + 4;
        int64_t m = 1;
        FT_UInt gi = 0;
        for (FT_ULong ch = FT_Get_First_Char(face, &gi); gi != 0; ch = FT_Get_Next_Char(face, ch, &gi)) ++m;
        int64_t expected = c.edge;
        if (expected == 0) {
            expected = std::min<int64_t>(c.setting, 2048);
            while (expected * expected / (d * f) > 4 * m) expected /= 2;
        }
        EXPECT_EQ(font->cache.textureWidth, expected) << c.setting << " " << c.size;
        EXPECT_EQ(font->cache.textureHeight, expected);
        EXPECT_EQ(font->textureId, font->cache.texture);
        EXPECT_EQ(font->cache.cellWidth, -1);
        ASSERT_NE(font->cache.pixels, nullptr);
        EXPECT_EQ(font->cache.pixels[0], 0xFF);
        EXPECT_EQ(font->cache.pixels[3], 0x00);
        EXPECT_EQ(font->glyphSlots.size(), static_cast<size_t>(font->glyphCount));
    }
    g_MaxTextureSize = saved;
}

TEST_F(FreeTypeFontTest, AntialiasFollowsTheFlagAndRangeIsClampedBeforeLoading) {
    g_FontAddEnableAA = false;
    int32_t index = Font_Add("DejaVuSans", 12, false, true, -5, 127);
    ASSERT_GE(index, 0);
    const CFontKW* font = Font_GetObject(index);
    EXPECT_EQ(font->antialias, 0);
    EXPECT_EQ(font->first, 0);
    EXPECT_TRUE(font->italic);
    EXPECT_EQ(font->sdfSpread, Font_FreeTypeSpread());
}

// The 'kern' parser on hand-made tables: only horizontal format-0 subtables, cut to the table.
TEST(KernTable, SubtablesAndPairsAreCutToTheTable) {
    auto be = [](std::vector<uint8_t>& t, uint16_t v) {
        t.push_back(static_cast<uint8_t>(v >> 8));
        t.push_back(static_cast<uint8_t>(v));
    };
    auto subtable = [&](std::vector<uint8_t>& t, uint16_t coverage, uint16_t count, uint16_t lengthPairs,
                        std::initializer_list<std::array<uint16_t, 3>> pairs) {
        be(t, 0);
        be(t, static_cast<uint16_t>(14 + 6 * lengthPairs));
        be(t, coverage);
        be(t, count);
        be(t, 0), be(t, 0), be(t, 0);
        for (auto& p : pairs) be(t, p[0]), be(t, p[1]), be(t, p[2]);
    };
    std::vector<uint8_t> t;
    be(t, 0);
    be(t, 3);
    subtable(t, 0x0001, 2, 2, {{{1, 2, 0xFFF0}}, {{3, 4, 5}}});
    subtable(t, 0x0003, 1, 1, {{{5, 6, 7}}}); // minimum values: skipped
    subtable(t, 0x0101, 1, 1, {{{7, 8, 9}}}); // format 1: skipped
    auto pairs = Font_ReadKernTable(t.data(), t.size());
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].left, 1);
    EXPECT_EQ(pairs[0].value, -16);
    EXPECT_EQ(pairs[1].right, 4);

    // A count larger than the pairs that fit, and a table cut in the middle of a pair.
    std::vector<uint8_t> u;
    be(u, 0);
    be(u, 5);
    subtable(u, 0x0001, 1000, 3, {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}});
    u.resize(u.size() - 2);
    EXPECT_EQ(Font_ReadKernTable(u.data(), u.size()).size(), 2u);
    EXPECT_TRUE(Font_ReadKernTable(u.data(), 3).empty());
    EXPECT_TRUE(Font_ReadKernTable(nullptr, 0).empty());
}

} // namespace
