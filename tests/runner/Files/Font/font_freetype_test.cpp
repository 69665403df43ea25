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
#include FT_MODULE_H

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Kern.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "runner/BuiltinCall.h"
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
        EXPECT_EQ(font->cache.glyphSlots.size(), static_cast<size_t>(font->glyphCount));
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

// The alpha of a cached glyph's cell row r, column c (inside the cell, from the glyph's x and y).
uint8_t CellAlpha(const CFontKW* font, const FontGlyph* g, int32_t r, int32_t c) {
    return font->cache.pixels[((static_cast<size_t>(g->y) + r) * font->cache.textureWidth + static_cast<size_t>(g->x + c)) * 4 + 3];
}

// Each cached cell holds what FreeType itself renders for the glyph, in every mode.
TEST_F(FreeTypeFontTest, CachedCellsEqualFreeTypesOwnRendering) {
    struct Case {
        bool antialias, sdf;
        FT_Render_Mode mode;
    } cases[] = {{true, false, FT_RENDER_MODE_NORMAL}, {false, false, FT_RENDER_MODE_MONO}, {true, true, FT_RENDER_MODE_SDF}};
    for (const Case& c : cases) {
        g_FontAddEnableAA = c.antialias;
        int32_t index = Font_Add("DejaVuSans", 16, false, false, 32, 127);
        CFontKW* font = Font_GetObject(index);
        font->SetSDF(c.sdf);
        EXPECT_EQ(font->sdfEnabled, c.sdf);
        FT_Set_Char_Size(face, 0, 16 * 64, 96, 96);
        for (uint32_t ch : {U'g', U'A', U'Q', U'Ж'}) {
            FontGlyph* g = font->GetGlyph(static_cast<int32_t>(ch), true);
            ASSERT_NE(g, nullptr);
            ASSERT_NE(g->x, -1) << ch;
            FT_Load_Char(face, ch, FT_LOAD_DEFAULT);
            FT_Render_Glyph(face->glyph, c.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
            if (c.sdf) FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
            const FT_Bitmap& b = face->glyph->bitmap;
            int32_t t = std::max<int32_t>(0, (face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6);
            EXPECT_EQ(g->w, b.width);
            EXPECT_EQ(g->h, t + static_cast<int32_t>(b.rows));
            int32_t differ = 0;
            for (uint32_t r = 0; r < b.rows; ++r)
                for (uint32_t col = 0; col < b.width; ++col) {
                    uint8_t want = c.antialias || c.sdf ? b.buffer[r * b.pitch + col]
                                                        : ((b.buffer[r * b.pitch + col / 8] >> (7 - col % 8)) & 1) * 255;
                    differ += CellAlpha(font, g, t + static_cast<int32_t>(r), static_cast<int32_t>(col)) != want;
                }
            EXPECT_EQ(differ, 0) << ch << " sdf " << c.sdf;
            EXPECT_EQ(font->cache.pixels[(static_cast<size_t>(g->y) * font->cache.textureWidth + g->x - 1) * 4 + 3], 0);
        }
    }
}

TEST_F(FreeTypeFontTest, MissingCharactersFallBackToTheWhiteRectangle) {
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 12, false, false, 32, 127));
    FontGlyph* rect = font->GetGlyph(0x25AF, false);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->chr, 0x25AF);
    EXPECT_EQ(font->GetGlyph(0xE123, false), rect);
    EXPECT_EQ(rect->x, -1); // measuring never caches
    EXPECT_EQ(font->cache.slotCount, 0);
}

// The cells of a grid in reading order, as the cache cuts its texture.
std::vector<std::pair<int32_t, int32_t>> Cells(const GlyphCache& c) {
    std::vector<std::pair<int32_t, int32_t>> cells;
    int32_t count = std::max(1, (c.textureHeight / (c.cellHeight + 4)) * (c.textureWidth / (c.cellWidth + 4)));
    int32_t x = 2, y = 2;
    for (int32_t i = 0; i < count; ++i) {
        cells.emplace_back(x, y);
        x += c.cellWidth + 4;
        if (c.textureWidth - 2 - c.cellWidth < x) x = 2, y += c.cellHeight + 4;
    }
    return cells;
}

std::pair<int32_t, int32_t> Cell(const FontGlyph* g) { return {g->x, g->y}; }

TEST_F(FreeTypeFontTest, ATallerGlyphRebuildsTheGridAndDropsCachedGlyphs) {
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    FontGlyph* a = font->GetGlyph('m', true);
    int32_t height = font->cache.cellHeight;
    EXPECT_GT(font->cache.cellWidth, 0);
    auto cells = Cells(font->cache);
    EXPECT_EQ(font->cache.slotCount, static_cast<int32_t>(cells.size()));
    // The slot list starts at its tail: the last cell of the reading order goes first.
    EXPECT_EQ(Cell(a), cells.back());
    FontGlyph* b = font->GetGlyph('n', true);
    EXPECT_EQ(Cell(b), cells[cells.size() - 2]);
    EXPECT_EQ(font->cache.head->glyph, b);
    EXPECT_EQ(font->cache.head->next->glyph, a);
    FontGlyph* tall = font->GetGlyph('g', true); // a descender: a taller cell
    EXPECT_GT(font->cache.cellHeight, height);
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(b->x, -1);
    EXPECT_EQ(Cell(tall), Cells(font->cache).back());
    EXPECT_NE(font->GetGlyph('m', true)->x, -1); // cached again when drawn
}

TEST_F(FreeTypeFontTest, SlotsAreReusedFirstAssignedFirst) {
    g_FontTexturePageSize = 64;
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    font->GetGlyph('W', true);
    FontGlyph* firstCached = font->GetGlyph('g', true); // taller: the grid is rebuilt around it
    int32_t slots = font->cache.slotCount;
    ASSERT_GT(slots, 1);
    std::pair<int32_t, int32_t> cell = Cell(firstCached);
    std::u32string many = U"Wabcdefhijklmnopqrstuvwxyz";
    for (int32_t i = 0; i < slots - 1; ++i) font->GetGlyph(static_cast<int32_t>(many[static_cast<size_t>(i)]), true);
    EXPECT_EQ(Cell(firstCached), cell);
    FontGlyph* next = font->GetGlyph(static_cast<int32_t>(many[static_cast<size_t>(slots - 1)]), true);
    EXPECT_EQ(firstCached->x, -1); // its slot went to the newest glyph
    EXPECT_EQ(Cell(next), cell);
}

TEST_F(FreeTypeFontTest, ACellLargerThanTheCacheDrawsNothing) {
    g_FontTexturePageSize = 8;
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    std::string out = testsupport::Captured([&] { EXPECT_EQ(font->GetGlyph('A', true)->x, -1); });
    EXPECT_NE(out.find("ERROR: Font cache too small for font glyph - cache size is 8x8, glyph bounds are 0,0 to "),
              std::string::npos)
        << out;
}

// A font kept without its cache texture (errors suppressed) never writes through the missing
// pixels: its glyphs stay uncached and draw nothing.
TEST_F(FreeTypeFontTest, AFontWithoutCacheTextureDrawsNothing) {
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    font->cache.pixels = nullptr;
    EXPECT_TRUE(font->CacheMissing());
    FontGlyph* g = font->GetGlyph('A', true);
    EXPECT_EQ(g->x, -1);
    EXPECT_EQ(font->cache.slotCount, 0);
}

// When the cache texture's pixels cannot be had, the error is raised; with errors suppressed
// the font is kept (its index returned) without a cache, and its glyphs stay uncached.
TEST_F(FreeTypeFontTest, AMissingCacheTextureRaisesAndKeepsTheFontWhenSuppressed) {
    g_FontTexturePageSize = 128;
    MemoryManager_SetHeapFailHook([](size_t size) { return size == 128 * 128 * 4; });
    ErrorSuppressed = true;
    ErrorOccurred = false;
    int32_t index = Font_Add("DejaVuSans", 16, false, false, 32, 127);
    ErrorSuppressed = false;
    MemoryManager_SetHeapFailHook(nullptr);
    EXPECT_TRUE(ErrorOccurred);
    ASSERT_GE(index, 0);
    CFontKW* font = Font_GetObject(index);
    EXPECT_TRUE(font->CacheMissing());
    EXPECT_EQ(font->GetGlyph('A', true)->x, -1);
}

TEST_F(FreeTypeFontTest, SpreadChangesRebuildOnlyADistanceFieldCache) {
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    FontGlyph* a = font->GetGlyph('a', true);
    font->SetSDFSpread(12);
    EXPECT_EQ(font->sdfSpread, 12);
    EXPECT_NE(a->x, -1);
    font->SetSDF(true);
    EXPECT_EQ(a->x, -1);
    font->GetGlyph('a', true);
    font->SetSDFSpread(6);
    EXPECT_EQ(a->x, -1);
}

TEST_F(FreeTypeFontTest, ShadowPassAndTheRenderersSpread) {
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    FontEffectParams element;
    element.effectsEnabled = element.dropShadowEnable = true;
    EXPECT_FALSE(Font_NeedsShadowPass(font, &element)); // not a distance field yet
    font->SetSDF(true);
    EXPECT_TRUE(Font_NeedsShadowPass(font, &element));
    EXPECT_FALSE(Font_NeedsShadowPass(font, nullptr)); // the font's own settings: effects off
    Shader game;
    g_CurrentShader = &game;
    EXPECT_FALSE(Font_NeedsShadowPass(font, &element));
    g_CurrentShader = nullptr;

    font->SetSDFSpread(12);
    Font_BeginSDFShader(font, true, &element);
    EXPECT_EQ(Font_FreeTypeSpread(), 12);
    EXPECT_EQ(Font_SDFPassMode(), -1); // no SDF shaders in this data: the pipeline in place draws
    Font_EndSDFShader();
    FT_UInt spread = 0;
    FT_Property_Get(Font_FreeTypeLibrary(), "bsdf", "spread", &spread);
    EXPECT_EQ(spread, 12u);
}

// With the data file's three SDF shaders, each pass applies its own, filters the distance field
// and gives the pipeline back afterwards.
TEST_F(FreeTypeFontTest, PassesApplyTheirSdfShaders) {
    Shader plain, effects, blur;
    plain.name = "__vx_sdf_shader";
    effects.name = "__vx_sdf_effect_shader";
    blur.name = "__vx_sdf_blur_shader";
    effects.index = 1;
    blur.index = 2;
    std::vector<Shader*> saved = g_Shaders;
    int32_t savedCount = g_ShaderCount;
    g_Shaders = {&plain, &effects, &blur};
    g_ShaderCount = 3;
    Font_InitSDFShaders();
    CFontKW* font = Font_GetObject(Font_Add("DejaVuSans", 16, false, false, 32, 127));
    font->SetSDF(true);
    g_RenderStateManager.SetSamplerState(0, 0, 0);
    g_RenderStateManager.SetSamplerState(0, 1, 0);
    struct Case {
        bool effects, shadowEnabled, shadowPass;
        Shader* shader;
        int32_t mode;
    } cases[] = {
        {false, false, false, &plain, 0}, {true, false, false, &effects, 1}, {true, true, false, &effects, 1},
        {true, true, true, &blur, 2},     {true, false, true, &effects, 1},
    };
    for (const Case& c : cases) {
        FontEffectParams p;
        p.effectsEnabled = c.effects;
        p.dropShadowEnable = c.shadowEnabled;
        Font_BeginSDFShader(font, c.shadowPass, &p);
        EXPECT_EQ(Font_SDFPassMode(), c.mode);
        EXPECT_EQ(g_CurrentShader, c.shader);
        EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, 0), 1u);
        EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, 1), 1u);
        Font_BeginSDFShader(font, c.shadowPass, &p); // a pass already active: nothing more
        Font_EndSDFShader();
        EXPECT_EQ(Font_SDFPassMode(), -1);
        EXPECT_EQ(g_CurrentShader, nullptr);
        EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, 0), 0u);
    }
    g_Shaders = saved;
    g_ShaderCount = savedCount;
    Font_InitSDFShaders();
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

// ---- The font and text built-ins ----------------------------------------------------------

namespace {

RValue Str(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}
RValue Bool(bool b) {
    RValue v;
    v.flags = 0;
    RValue_InitBool(&v, b);
    return v;
}

class FontBuiltinsTest : public FreeTypeFontTest {
protected:
    void SetUp() override {
        FreeTypeFontTest::SetUp();
        Function_FreeAll();
        Graphics_RegisterBuiltins();
        InitFunctions_Resource();
    }
    void TearDown() override {
        Function_FreeAll();
        FreeTypeFontTest::TearDown();
    }
    // font_add of DejaVu Sans: the index.
    int32_t AddFont() {
        BuiltinCall add;
        add.Run("font_add", {Str("DejaVuSans"), Real(16), Bool(false), Bool(false), Real(32), Real(127)});
        return static_cast<int32_t>(add.result.v64 & 0xFFFFFFFF);
    }
    static double Number(BuiltinCall& call) { return RValue_ToReal(&call.result); }
};

TEST_F(FontBuiltinsTest, AddExistsNamesAndDeletes) {
    BuiltinCall call;
    call.Run("font_add", {Str("Nowhere"), Real(12), Bool(false), Bool(false), Real(32), Real(127)});
    EXPECT_EQ(RValue_Kind(&call.result), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(call.result.v64, (int64_t{0x1000006} << 32) | 0xFFFFFFFF);
    call.Run("font_exists", {Real(-1)});
    EXPECT_EQ(Number(call), 0);

    int32_t font = AddFont();
    ASSERT_EQ(font, 0);
    call.Run("font_exists", {Real(font)});
    EXPECT_EQ(Number(call), 1);
    call.Run("font_get_fontname", {Real(font)});
    EXPECT_STREQ(RValue_StringOrEmpty(&call.result), "DejaVuSans");
    call.Run("font_get_last", {Real(font)});
    EXPECT_GT(Number(call), 0x400);
    call.Run("font_get_name", {Real(40)});
    EXPECT_STREQ(RValue_StringOrEmpty(&call.result), "<undefined>");
    EXPECT_NE(ErrorFrom([&] { call.Run("font_get_size", {Real(40)}); }).find("invalid reference to"), std::string::npos);
    call.Run("font_set_cache_size", {Real(font), Real(100)});
    EXPECT_EQ(Number(call), 0);

    call.Run("font_delete", {Real(font)});
    EXPECT_EQ(Number(call), 1);
    EXPECT_EQ(ErrorFrom([&] { call.Run("font_delete", {Real(font)}); }), "Trying to delete non-existing font.");
    ErrorSuppressed = true;
    call.Run("font_delete", {Real(font)});
    EXPECT_EQ(Number(call), 0);
    ErrorSuppressed = false;
    EXPECT_EQ(ErrorFrom([&] { call.Run("font_replace_sprite", {Real(font), Real(3), Real(65), Bool(true), Real(0)}); }),
              "Trying to replace non-existing font.");
}

TEST_F(FontBuiltinsTest, SpreadAndSdfOnlyForFreeTypeFonts) {
    int32_t font = AddFont();
    BuiltinCall call;
    std::string out = testsupport::Captured([&] { call.Run("font_sdf_spread", {Real(font), Real(40)}); });
    EXPECT_NE(out.find("font_sdf_spread() - specified spread value 40 out of range (must be between 2 and 32)\n"),
              std::string::npos);
    call.Run("font_get_sdf_spread", {Real(font)});
    EXPECT_EQ(Number(call), Font_GetObject(font)->sdfSpread);
    call.Run("font_sdf_spread", {Real(font), Real(16)});
    call.Run("font_get_sdf_spread", {Real(font)});
    EXPECT_EQ(Number(call), 16);
    call.Run("font_enable_sdf", {Real(font), Bool(true)});
    call.Run("font_get_sdf_enabled", {Real(font)});
    EXPECT_EQ(Number(call), 1);

    // An empty slot inside the table passes the reference check; the built-in's own check catches it.
    Font_Delete(font);
    EXPECT_EQ(ErrorFrom([&] { call.Run("font_get_sdf_enabled", {Real(font)}); }), "font_get_sdf_enabled() - font not found");
    EXPECT_EQ(ErrorFrom([&] { call.Run("font_sdf_spread", {Real(font), Real(8)}); }), "font_sdf_spread() - font not found");
}

TEST_F(FontBuiltinsTest, EffectsClampAndAcceptBothSpellings) {
    int32_t font = AddFont();
    BuiltinCall info;
    info.Run("font_get_info", {Real(font)});
    ASSERT_EQ(RValue_Kind(&info.result), static_cast<uint32_t>(VALUE_OBJECT));
    RValue* params = VXObjectBase_FindNamedMember(info.result.obj, "effectParams");
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(params->obj, "outlineColour")), 4294967295.0);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(params->obj, "dropShadowColour")), 4278190080.0);
    RValue* freetype = VXObjectBase_FindNamedMember(info.result.obj, "freetype");
    EXPECT_TRUE(RValue_ToReal(freetype) != 0);
    RValue* glyphs = VXObjectBase_FindNamedMember(info.result.obj, "glyphs");
    RValue* zhe = VXObjectBase_FindNamedMember(glyphs->obj, "\xD0\x96");
    ASSERT_NE(zhe, nullptr);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(zhe->obj, "x")), -1);

    struct Case {
        std::vector<std::pair<const char*, double>> members;
        uint32_t glow;
        float thickness, coreAlpha;
    } cases[] = {
        {{{"glowColor", 255}}, 255, 0, 1},
        {{{"glowColour", 0xFF00}, {"glowColor", 255}}, 0xFF00, 0, 1},
        {{{"thickness", 50}, {"coreAlpha", 2}}, 0xFFFFFFFF, 32, 1},
        {{{"thickness", -50}, {"coreAlpha", -1}}, 0xFFFFFFFF, -32, 0},
    };
    for (const Case& c : cases) {
        Font_GetObject(font)->effectParams = FontEffectParams();
        RValue settings;
        settings.flags = 0;
        RValue_InitUndefined(&settings);
        RValue_NewPlainStruct(&settings);
        for (auto& [name, value] : c.members) settings.obj->AddNamedReal(name, value, MEMBER_ATTRIBUTES_DATA);
        BuiltinCall call;
        call.Run("font_enable_effects", {Real(font), Bool(true), settings});
        const FontEffectParams& p = Font_GetObject(font)->effectParams;
        EXPECT_TRUE(p.effectsEnabled);
        EXPECT_EQ(p.glowColour, c.glow);
        EXPECT_EQ(p.thickness, c.thickness);
        EXPECT_EQ(p.coreAlpha, c.coreAlpha);
    }
}

TEST_F(FontBuiltinsTest, MeasuringBuiltins) {
    BuiltinCall call;
    double widths[3];
    double separations[3] = {-1, 0, 1e12};
    for (int i = 0; i < 3; ++i) {
        call.Run("string_width_ext", {Str("one two three"), Real(separations[i]), Real(60)});
        widths[i] = Number(call);
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(widths[0], widths[2]);
    call.Run("string_width", {Str("")});
    EXPECT_EQ(Number(call), 0);
    call.Run("string_height", {Str("a\nb")});
    EXPECT_EQ(Number(call), 42); // the default font's 21 twice
    call.Run("string_width", {Str("abc")});
    EXPECT_EQ(Number(call), 27);
}

} // namespace
