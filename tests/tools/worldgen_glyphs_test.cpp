// The world's own glyph table: its character set, the composed accented letters and inverted
// marks, and the faces that grow it by whole pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "GlyphTable.h"
#include "Lettering.h"

namespace {

using worldgen::GlyphBits;

GlyphBits Bits(char32_t c) {
    GlyphBits bits{};
    EXPECT_TRUE(worldgen::GlyphBitsOf(c, &bits)) << static_cast<uint32_t>(c);
    return bits;
}

TEST(WorldgenGlyphs, TheTableDrawsPrintableAsciiAndTheGamesAccentedLetters) {
    std::u32string want;
    for (char32_t c = 32; c < 127; ++c) want += c;
    want += U"¡¿ÀÁÃÄÈÉËÌÍÏÑÒÓÕÖÙÚÜàáãäèéëìíïñòóõöùúü";
    EXPECT_EQ(std::u32string(worldgen::GlyphCharacters().begin(), worldgen::GlyphCharacters().end()), want);

    std::set<GlyphBits> seen;
    for (char32_t c : worldgen::GlyphCharacters()) {
        SCOPED_TRACE(static_cast<uint32_t>(c));
        const GlyphBits bits = Bits(c);
        EXPECT_TRUE(std::all_of(bits.begin(), bits.end(), [](uint8_t row) { return row < 1u << worldgen::kGlyphColumns; }));
        EXPECT_EQ(std::any_of(bits.begin(), bits.end(), [](uint8_t row) { return row != 0; }), c != U' ') << "ink";
        EXPECT_TRUE(seen.insert(bits).second) << "drawn like another character";
    }
    GlyphBits none{};
    for (char32_t c : {U'\t', U'\x7f', U'€', U'ç', U'\0'}) EXPECT_FALSE(worldgen::GlyphBitsOf(c, &none)) << static_cast<uint32_t>(c);
}

// Capitals carry the mark in the two rows above them; small letters in their own top rows,
// which puts the mark over the i in place of its dot.
TEST(WorldgenGlyphs, AccentedLettersAreTheBaseLetterUnderItsMark) {
    struct Case {
        char32_t letter;
        char base;
        uint8_t mark[2];
    };
    const Case cases[] = {
        {U'É', 'E', {0b00010, 0b00100}}, {U'á', 'a', {0b00010, 0b00100}}, {U'í', 'i', {0b00010, 0b00100}},
        {U'Ò', 'O', {0b01000, 0b00100}}, {U'ì', 'i', {0b01000, 0b00100}}, {U'Ñ', 'N', {0b01101, 0b10110}},
        {U'ñ', 'n', {0b01101, 0b10110}}, {U'Ü', 'U', {0b01010, 0b00000}}, {U'ï', 'i', {0b01010, 0b00000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.letter));
        const GlyphBits letter = Bits(c.letter), base = Bits(static_cast<char32_t>(c.base));
        const size_t top = c.base >= 'a' ? 2 : 0;
        EXPECT_EQ(letter[top], c.mark[0]);
        EXPECT_EQ(letter[top + 1], c.mark[1]);
        for (size_t r = 0; r < worldgen::kGlyphRows; ++r) {
            if (r == top || r == top + 1) continue;
            EXPECT_EQ(letter[r], base[r]) << "row " << r;
        }
    }
    // The plain capitals leave the mark rows free.
    for (char32_t c = U'A'; c <= U'Z'; ++c) EXPECT_EQ(Bits(c)[0] | Bits(c)[1], 0) << static_cast<char>(c);
}

TEST(WorldgenGlyphs, InvertedMarksAreTheUprightOnesTurnedHalfAround) {
    for (auto [inverted, upright] : {std::pair{U'¡', U'!'}, {U'¿', U'?'}}) {
        const GlyphBits a = Bits(inverted), b = Bits(upright);
        for (size_t r = 0; r < 7; ++r) {
            uint8_t mirrored = 0;
            for (uint32_t col = 0; col < worldgen::kGlyphColumns; ++col)
                if (b[8 - r] >> col & 1) mirrored |= static_cast<uint8_t>(1u << (worldgen::kGlyphColumns - 1 - col));
            EXPECT_EQ(a[2 + r], mirrored) << static_cast<uint32_t>(inverted) << " row " << r;
        }
    }
    // ¿ opens with its dot on top and closes with its hook at the bottom left.
    EXPECT_EQ(Bits(U'¿')[2], 0b00100);
    EXPECT_EQ(Bits(U'¿')[7], 0b10001);
}

// Each face grows every cell to scale x scale pixels; bold doubles each column of ink to its
// right and widens the advance by one cell.
TEST(WorldgenGlyphs, FacesGrowTheTableByWholePixels) {
    struct Case {
        uint32_t scale;
        bool bold;
        char32_t c;
        uint32_t width, height;
        int32_t left, top, advance;
    };
    const Case cases[] = {
        {1, false, U'.', 1, 1, 2, 8, 6},  {2, false, U'.', 2, 2, 4, 16, 12}, {1, true, U'.', 2, 1, 2, 8, 7},
        {3, true, U'.', 6, 3, 6, 24, 21}, {1, false, U'A', 5, 7, 0, 2, 6},   {2, true, U'É', 12, 18, 0, 0, 14},
        {1, false, U'g', 5, 7, 0, 4, 6},  {1, false, U' ', 0, 0, 0, 0, 6},   {0, false, U'.', 1, 1, 2, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << (c.bold ? " bold " : " ") << static_cast<uint32_t>(c.c));
        const worldgen::Face face(c.scale, c.bold);
        worldgen::Face::Glyph g;
        ASSERT_TRUE(face.Render(c.c, &g));
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.left, c.left);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.advance, c.advance);
        EXPECT_EQ(g.coverage.size(), size_t{g.width} * g.height);
        EXPECT_EQ(face.Ascender(), static_cast<int32_t>(9 * face.Scale()));
    }
    // Every pixel of a cell takes the cell's ink: "o" at scale 3 is "o" at scale 1 grown.
    worldgen::Face::Glyph small, big;
    ASSERT_TRUE(worldgen::Face(1, true).Render(U'o', &small));
    ASSERT_TRUE(worldgen::Face(3, true).Render(U'o', &big));
    ASSERT_EQ(big.width, 3 * small.width);
    for (uint32_t y = 0; y < big.height; ++y)
        for (uint32_t x = 0; x < big.width; ++x)
            ASSERT_EQ(big.coverage[y * big.width + x], small.coverage[y / 3 * small.width + x / 3]) << x << "," << y;
    // Bold "l": the stem two pixels wide.
    ASSERT_TRUE(worldgen::Face(1, true).Render(U'l', &small));
    EXPECT_EQ(std::vector<uint8_t>(small.coverage.begin() + small.width, small.coverage.begin() + 2 * small.width),
              (std::vector<uint8_t>{0, 255, 255, 0}));
    EXPECT_FALSE(worldgen::Face(1, false).Render(U'€', &small));
}

// A sprite font's frame holds the glyph at its place in the cell, in opaque white on clear.
TEST(WorldgenGlyphs, GlyphFramesStandAtTheLeftEdgeOnTheBaseline) {
    const worldgen::Picture dot = worldgen::GlyphFrame(worldgen::Face(1, false), U'.', 16, 16);
    ASSERT_EQ(dot.texels.size(), 256u);
    EXPECT_EQ(std::count(dot.texels.begin(), dot.texels.end(), 0xFFFFFFFFu), 1);
    EXPECT_EQ(dot.texels[8 * 16 + 2], 0xFFFFFFFFu);
    // A frame too small for the glyph keeps what fits; a character the table lacks stays clear.
    // "W" at scale 2 starts four rows down with its left stem two pixels wide.
    const worldgen::Picture cut = worldgen::GlyphFrame(worldgen::Face(2, false), U'W', 6, 6);
    EXPECT_EQ(std::count(cut.texels.begin(), cut.texels.end(), 0xFFFFFFFFu), 4);
    EXPECT_EQ(cut.texels[4 * 6], 0xFFFFFFFFu);
    EXPECT_EQ(cut.texels[5 * 6 + 1], 0xFFFFFFFFu);
    const worldgen::Picture none = worldgen::GlyphFrame(worldgen::Face(1, false), U'€', 8, 8);
    EXPECT_EQ(std::count(none.texels.begin(), none.texels.end(), 0u), 64);
}

} // namespace
