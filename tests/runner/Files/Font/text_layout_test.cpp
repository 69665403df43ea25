// Text splitting, measuring, placing and element layout on a small hand-made font made the
// default font (so every text operation selects it), reading the glyph quads the drawers emit
// from the vertex batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/TStringList.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "common/TestFiles.h"
#include "runner/RuntimeFixture.h"

namespace {

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Letters advance 10 and show an 8 x 12 image; the space advances 5; "V" after "A" is kerned -2.
class TextTest : public RuntimeTest {
protected:
    CFontKW* font = nullptr;
    std::vector<std::vector<uint8_t>> records;
    std::vector<FontGlyph*> pointers;

    void Glyph(uint16_t chr, int16_t shift, uint16_t w, std::vector<KerningPair> pairs = {}) {
        std::vector<uint8_t> r(sizeof(FontGlyph) + 4 * pairs.size());
        auto* g = reinterpret_cast<FontGlyph*>(r.data());
        g->chr = chr;
        g->x = static_cast<int16_t>(10 * (records.size() % 8) + 1);
        g->y = static_cast<int16_t>(14 * (records.size() / 8) + 1);
        g->w = w;
        g->h = w ? 12 : 0;
        g->shift = shift;
        g->kerningCount = static_cast<uint16_t>(pairs.size());
        if (!pairs.empty()) std::memcpy(g + 1, pairs.data(), 4 * pairs.size());
        records.push_back(std::move(r));
    }
    void SetUp() override {
        RuntimeTest::SetUp();
        Font_FreeAll();
        Glyph(32, 5, 0);
        for (uint16_t c = 'A'; c <= 'Z'; ++c) Glyph(c, 10, 8, c == 'V' ? std::vector<KerningPair>{{'A', -2}} : std::vector<KerningPair>{});
        for (uint16_t c = 'a'; c <= 'z'; ++c) Glyph(c, 10, 8);
        Glyph(0xA0, 5, 0);
        Glyph(0x200B, 0, 0);
        for (auto& r : records) pointers.push_back(reinterpret_cast<FontGlyph*>(r.data()));
        font = new CFontKW();
        font->glyphs = pointers.data();
        font->glyphCount = static_cast<int32_t>(pointers.size());
        font->lineHeight = 20;
        std::vector<uint8_t> pixels(128 * 128 * 4, 255);
        font->textureId = GR_Texture_CreateFromPixels(128, 128, pixels.data(), static_cast<int32_t>(pixels.size()),
                                                      eSurfaceFormat_RGBA8, 0);
        g_DefaultFont = font; // the default font is what an index without a font selects
        g_DrawFont = -1;
        g_DrawHAlign = g_DrawVAlign = 0;
        // Room for every quad of a test, so that no batch is cut (and dropped without a device).
        GR_Batch_Reserve(PrimType_TriangleList, nullptr, 24, 1200);
        g_Batch.vertexCount = 0;
        g_Batch.primType = -1;
    }
    void TearDown() override {
        font->glyphs = nullptr; // the records are the test's
        font->glyphCount = 0;
        Text_FreeDefaultFont();
        g_Batch.vertexCount = 0;
        g_Batch.primType = -1;
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        RuntimeTest::TearDown();
    }

    static std::vector<std::u32string> Lines(const std::string& text, int32_t width) {
        Text_SelectFont();
        TextLineList list;
        Text_SplitLines(text.c_str(), width, &list);
        std::vector<std::u32string> out;
        for (const TextLayoutLine& l : list.lines) out.emplace_back(reinterpret_cast<const char32_t*>(l.text));
        return out;
    }
    static std::vector<Vertex> Emitted() {
        const auto* v = reinterpret_cast<const Vertex*>(g_Batch.vertexBlock);
        std::vector<Vertex> out(v, v + g_Batch.vertexCount);
        g_Batch.vertexCount = 0;
        return out;
    }
};

TEST_F(TextTest, SplittingIntoLines) {
    struct Case {
        std::string text;
        int32_t width;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"", -1, {}},
        {"a\r\nb", -1, {U"a", U"b"}},
        {"a\n\rb", -1, {U"a", U"b"}},
        {"a\n\nb", -1, {U"a", U"", U"b"}},
        {"a\n", -1, {U"a"}},
        {"\nab", -1, {U"", U"ab"}},
        {"a\r\n\r\nb", -1, {U"a", U"", U"b"}},
        {"ab  cd", -1, {U"ab  cd"}}, // nothing trimmed without wrapping
        // Three words of 30 in a width of 70: breaks at the spaces, trailing spaces removed.
        {"abc def ghi", 70, {U"abc def", U"ghi"}},
        {"abc   def", 40, {U"abc", U"def"}},
        {"  abc def", 40, {U"  abc", U"def"}}, // leading spaces stay and count
        {"abcdefghijk xy", 50, {U"abcdefghijk", U"xy"}}, // a long word overflows on its own line
        {"abc\xC2\xA0" "def", 50, {U"abc\u00A0def"}},          // no-break space: no break
        {"abc\xE2\x80\x8B" "def", 50, {U"abc", U"def"}},       // zero-width space: a break
        {"abc  \ndef", 100, {U"abc  ", U"def"}}, // a line ending at LF keeps its spaces
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST_F(TextTest, AFirstCharacterWiderThanTheWidthStopsTheSplit) {
    std::vector<std::u32string> lines;
    std::string out = testsupport::Captured([&] { lines = Lines("ab\ncd", 5); });
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(out.find("string \"ab\ncd\" with width 5 - unable to fit\ncallstack - \n"), std::string::npos) << out;
    out = testsupport::Captured([&] { lines = Lines("\nab", 5); });
    EXPECT_EQ(lines, (std::vector<std::u32string>{U""})); // the lines before it are kept
}

TEST_F(TextTest, MeasuringWithKerningScaleAndSpacing) {
    Text_SelectFont();
    std::u32string av = U"AV";
    EXPECT_EQ(font->TextWidth(reinterpret_cast<const uint32_t*>(av.c_str()), 0), 18);
    EXPECT_EQ(font->TextWidth(reinterpret_cast<const uint32_t*>(av.c_str()), 2.5f), 20);
    EXPECT_FLOAT_EQ(font->RunWidth(reinterpret_cast<const uint32_t*>(av.c_str()), 2, 2.5f), 20.5f);
    font->scaleX = 1.55f;
    EXPECT_EQ(font->TextWidth(reinterpret_cast<const uint32_t*>(av.c_str()), 0), 15 + 12); // truncated per glyph
    EXPECT_FLOAT_EQ(font->RunWidth(reinterpret_cast<const uint32_t*>(av.c_str()), 2, 0), 18 * 1.55f);
    font->scaleX = 1;
    EXPECT_EQ(Text_StringWidth("ab\nabcd", -1, 0), 40);
    EXPECT_EQ(Text_StringWidth("", -1, 0), 0);
    EXPECT_EQ(Text_StringHeight("", -1, -1), 0);
    EXPECT_EQ(Text_StringHeight("a\nb\nc", -1, -1), 60);
    EXPECT_EQ(Text_StringHeight("a\nb\nc", 7, -1), 34);
    EXPECT_EQ(font->GetShift(0x4E00), 0); // no glyph and no U+25AF
    EXPECT_EQ(font->GetShiftKerned('A', 'V'), 8);
}

TEST_F(TextTest, AlignedLinesSitAtTheirWidthsShare) {
    // A line of width 51: five letters and the no-break space... 10 * 5 + 1 would need an odd
    // advance, so one glyph gets it.
    pointers[1]->shift = 11; // 'A'
    Text_SelectFont();
    const char* text = "ABCDE";
    int32_t width = Text_StringWidth(text, -1, 0);
    ASSERT_EQ(width, 51);
    float left[3];
    for (int32_t align = 0; align < 3; ++align) {
        Text_SetHAlign(align);
        Text_Draw(100, 50, text, -1, -1);
        auto v = Emitted();
        ASSERT_EQ(v.size(), 30u);
        left[align] = v[0].x;
    }
    EXPECT_FLOAT_EQ(left[0] - left[1], 25); // half of 51, truncated
    EXPECT_FLOAT_EQ(left[0] - left[2], 51);
    EXPECT_FLOAT_EQ(left[0], 100 - 1);  // one texel of border
}

TEST_F(TextTest, VerticalAlignmentAndLineSteps) {
    Text_SetVAlign(1);
    Text_Draw(0, 100, "a\nb\nc", 20, -1);
    auto v = Emitted();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_FLOAT_EQ(v[0].y, 100 - 10 - 20 - 1);
    EXPECT_FLOAT_EQ(v[6].y, 100 - 10 - 20 + 20 - 1);
    Text_SetVAlign(2);
    Text_DrawColour(0, 100, "a\nb\nc", 20, -1, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 1);
    // The four-colour draw aligns by separation x n.
    ASSERT_EQ(g_Batch.vertexCount, 18);
    EXPECT_FLOAT_EQ(Emitted()[0].y, 100 - 60 - 1);
}

TEST_F(TextTest, GlyphQuadsCoverTheImageWithABorder) {
    GR_SetDrawColour(0x123456);
    GR_SetDrawAlpha(128 / 255.0f);
    Text_Draw(10, 20, "AV", -1, -1);
    auto v = Emitted();
    ASSERT_EQ(v.size(), 12u);
    const FontGlyph* a = pointers[1];
    // TL, TR, BR, BR, BL, TL.
    EXPECT_FLOAT_EQ(v[0].x, 9);
    EXPECT_FLOAT_EQ(v[0].y, 19);
    EXPECT_FLOAT_EQ(v[1].x, 9 + 10);
    EXPECT_FLOAT_EQ(v[2].y, 19 + 14);
    EXPECT_FLOAT_EQ(v[3].x, v[2].x);
    EXPECT_FLOAT_EQ(v[4].x, 9);
    EXPECT_FLOAT_EQ(v[5].y, v[0].y);
    EXPECT_FLOAT_EQ(v[0].u, (a->x - 1) / 128.0f);
    EXPECT_FLOAT_EQ(v[2].v, (a->y - 1 + 14) / 128.0f);
    EXPECT_EQ(v[0].colour, 0x80123456u);
    EXPECT_FLOAT_EQ(v[6].x, 9 + 10 - 2); // kerned
}

TEST_F(TextTest, NinetyDegreesRunsUpwards) {
    Text_DrawTransformed(50, 50, "ab", -1, -1, 1, 1, 90);
    auto v = Emitted();
    ASSERT_EQ(v.size(), 12u);
    // The right axis is (0, -1): the second glyph sits 10 above the first.
    EXPECT_NEAR(v[6].y, v[0].y - 10, 1e-4);
    EXPECT_NEAR(v[6].x, v[0].x, 1e-4);
    EXPECT_NEAR(v[1].y, v[0].y - 10, 1e-4); // the quad's top edge runs up
}

TEST_F(TextTest, GradientFollowsEachGlyphsShareOfTheLine) {
    Text_DrawColour(0, 0, "ab", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1);
    auto v = Emitted();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x0000FFu);          // left edge: c1
    EXPECT_EQ(v[1].colour & 0xFF, v[7 - 1].colour & 0xFF); // the glyphs meet at the same colour
}

TEST_F(TextTest, ElementLayout) {
    Text_SelectFont();
    TextLineList list;
    float width = 0, height = 0;
    // Without wrapping: three paragraphs, no paragraph spacing between them.
    Text_Layout("ab\n\ncd", &list, 0x7FFFFFFF, 0x7FFFFFFF, 0, false, 0, 0, 5, 7, &width, &height);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_FLOAT_EQ(height, 3 * 20 + 2 * 5);
    EXPECT_FLOAT_EQ(width, 20);
    EXPECT_TRUE(list.lines[2].lastOfParagraph);
    EXPECT_FALSE(list.lines[0].lastOfParagraph);

    // Two spaces collapse into one.
    Text_Layout("ab  cd", &list, 100, 100, 0, true, 0, 0, 0, 0, &width, &height);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(list.lines[0].text)), U"ab cd");
    EXPECT_FLOAT_EQ(list.lines[0].width, 45);

    // Word breaking: pieces of at most the width; without it the word overflows.
    Text_Layout("abcdefgh xy", &list, 35, 100, 0, true, 1, 0, 0, 0, &width, &height);
    std::vector<std::u32string> pieces;
    for (auto& l : list.lines) pieces.emplace_back(reinterpret_cast<const char32_t*>(l.text));
    EXPECT_EQ(pieces, (std::vector<std::u32string>{U"abc", U"def", U"gh", U"xy"}));
    Text_Layout("abcdefgh xy", &list, 35, 100, 0, true, 0, 0, 0, 0, &width, &height);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_FLOAT_EQ(list.lines[0].width, 80);
    EXPECT_FLOAT_EQ(width, 80);

    // Middle of a 100-high frame: two lines of 20 with spacing 5 start at 27.5 and 52.5.
    Text_Layout("abc def", &list, 40, 100, 1 << 8, true, 0, 0, 5, 0, &width, &height);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_FLOAT_EQ(list.lines[0].y, 27.5f);
    EXPECT_FLOAT_EQ(list.lines[1].y, 52.5f);

    // Justified: every line but the paragraph's last spreads its words over the width.
    Text_Layout("ab cd ef gh", &list, 60, 100, 3, true, 0, 0, 0, 0, &width, &height);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_FLOAT_EQ(list.lines[0].width, 45);
    EXPECT_FLOAT_EQ(list.lines[0].justifyGap, 15);
    EXPECT_FLOAT_EQ(list.lines[1].justifyGap, 0);
    EXPECT_FLOAT_EQ(list.lines[0].x, 0);

    // A paragraph of spaces adds height and no line.
    Text_Layout("ab\n   \ncd", &list, 100, 100, 0, true, 0, 0, 0, 0, &width, &height);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FLOAT_EQ(list.lines[1].y, 40);
    EXPECT_FLOAT_EQ(height, 60);

    // Centred and right lines inside the wrap width.
    Text_Layout("ab", &list, 100, 100, 1, true, 0, 0, 0, 0, &width, &height);
    EXPECT_FLOAT_EQ(list.lines[0].x, 40);
    Text_Layout("ab", &list, 100, 100, 2, true, 0, 0, 0, 0, &width, &height);
    EXPECT_FLOAT_EQ(list.lines[0].x, 80);
}

TEST_F(TextTest, JustifiedLinesDrawTheGapAfterSpaces) {
    Text_SelectFont();
    TextLineList list;
    Text_Layout("ab cd ef gh", &list, 60, 100, 3, true, 0, 0, 0, 0, nullptr, nullptr);
    Text_DrawWithEffects(0, 0, &list, 0, nullptr, false);
    auto v = Emitted();
    ASSERT_EQ(v.size(), 8u * 6);
    EXPECT_FLOAT_EQ(v[2 * 6].x, 20 + 5 + 15 - 1); // "c" after the space and its gap
    EXPECT_FLOAT_EQ(v[6 * 6].y, 20 - 1);          // the second line
}

TEST_F(TextTest, ExtentsLeaveTheDrawFontAlone) {
    g_DrawFont = 5;
    float w = 0, h = 0;
    Text_GetExtents("ab\ncd", -1, 0, 0, 0, &w, &h);
    EXPECT_FLOAT_EQ(w, 20);
    EXPECT_FLOAT_EQ(h, 40);
    Text_GetExtentsExt("ab cd", -1, 25, true, 0, 0, 0, 0, &w, &h);
    EXPECT_FLOAT_EQ(h, 40);
    EXPECT_EQ(g_DrawFont, -1); // 5 holds no font: the remembered index selects the default
}

} // namespace
