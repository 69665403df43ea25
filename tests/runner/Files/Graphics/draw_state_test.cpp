// The draw state: colour and alpha, quad colours, circle tables and the text state reset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Runner/Runner_Form.h"

namespace {

class DrawStateTest : public ::testing::Test {
protected:
    void SetUp() override { Draw_ResetTextState(); }
    void TearDown() override {
        g_ShaderCornerId = false;
        g_InitialDrawColour = 0xFFFFFFFFu;
        Draw_ResetTextState();
        Draw_InitCircleTable();
    }
};

TEST_F(DrawStateTest, AlphaIsStoredAsATruncatedByteInTheColour) {
    struct Case {
        float alpha;
        uint32_t byte;
    } cases[] = {
        {0.5f, 127}, {1.0f, 255}, {2.0f, 255}, {-1.0f, 0}, {0.999f, 254}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    GR_SetDrawColour(0x123456);
    for (const Case& c : cases) {
        GR_SetDrawAlpha(c.alpha);
        EXPECT_EQ(g_DrawAlpha, c.byte) << c.alpha;
        EXPECT_EQ(GR_GetDrawColour(), c.byte << 24 | 0x123456u) << c.alpha;
        EXPECT_EQ(GR_GetDrawAlpha(), float(c.byte) / 255.0f) << c.alpha;
    }
}

TEST_F(DrawStateTest, SettingTheColourKeepsTheAlphaByte) {
    GR_SetDrawAlpha(0.5f);
    GR_SetDrawColour(0x12345678);
    EXPECT_EQ(GR_GetDrawColour(), 0x7F345678u);
}

TEST_F(DrawStateTest, GameEndRestoresTheInitialColourAndTextState) {
    g_InitialDrawColour = 0x00ABCDEF;  // an "@@DrawColour" without alpha bits stays transparent
    GR_SetDrawAlpha(0.25f);
    GR_SetDrawColour(0x0000FF);
    Text_SetHAlign(2);
    Text_SetVAlign(1);
    Draw_ResetTextState();
    EXPECT_EQ(g_DrawColour, 0x00ABCDEFu);
    EXPECT_EQ(g_DrawAlpha, 255u);
    EXPECT_EQ(Text_GetHAlign(), 0);
    EXPECT_EQ(Text_GetVAlign(), 0);
    EXPECT_EQ(Font_GetCurrent(), -1);
}

TEST_F(DrawStateTest, GamePreparationTakesTheInitialColourWhole) {
    g_InitialDrawColour = 0x80123456;
    GR_SetDrawAlpha(0.5f);
    GR_SetDrawColour(0x0000FF);
    Game_Prepare();
    EXPECT_EQ(g_DrawColour, 0x80123456u);
    EXPECT_EQ(g_DrawAlpha, 127u) << "the draw alpha is kept";
}

TEST_F(DrawStateTest, AlignmentsKeepOnlyTheirThreeKinds) {
    struct Case {
        int32_t kind, stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        Text_SetHAlign(c.kind);
        Text_SetVAlign(c.kind);
        EXPECT_EQ(Text_GetHAlign(), c.stored) << c.kind;
        EXPECT_EQ(Text_GetVAlign(), c.stored) << c.kind;
    }
}

TEST_F(DrawStateTest, QuadColours) {
    struct Case {
        const char* name;
        int32_t colour;
        float alpha;
        bool cornerIds;
        uint32_t corners[4];
    } cases[] = {
        {"opaque white", 0xFFFFFF, 1.0f, false, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"opaque white, corner ids", 0xFFFFFF, 1.0f, true, {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF}},
        {"white at 0.999, corner ids", 0xFFFFFF, 0.999f, true, {0xFEFEFFFE, 0xFEFEFFFF, 0xFEFFFFFE, 0xFEFFFFFF}},
        {"top byte of the colour ignored", int32_t(0xAB123456), 0.5f, false, {0x7F123456, 0x7F123456, 0x7F123456, 0x7F123456}},
        {"corner ids replace the low bits", 0x030303, 1.0f, true, {0xFF020302, 0xFF020303, 0xFF030302, 0xFF030303}},
        {"alpha above 1", 0x000000, 3.0f, false, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
        {"alpha below 0", 0x0000FF, -0.5f, false, {0x000000FF, 0x000000FF, 0x000000FF, 0x000000FF}},
        {"alpha NaN", 0x0000FF, std::numeric_limits<float>::quiet_NaN(), false, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        g_ShaderCornerId = c.cornerIds;
        uint32_t out[4] = {};
        GR_MakeQuadColours(c.colour, c.alpha, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.corners[i]) << c.name << ", corner " << i;
    }
}

TEST_F(DrawStateTest, CirclePrecisionIsAMultipleOfFourFrom4To64) {
    struct Case {
        int32_t asked, kept;
    } cases[] = {{3, 4}, {-7, 4}, {5, 4}, {31, 28}, {63, 60}, {64, 64}, {100, 64}, {24, 24}};
    for (const Case& c : cases) {
        Draw_SetCirclePrecision(c.asked);
        EXPECT_EQ(g_CirclePrecision, c.kept) << c.asked;
    }
}

TEST_F(DrawStateTest, CircleTablesRunOnceRoundForThePrecision) {
    for (int32_t n : {4, 24, 64}) {
        Draw_SetCirclePrecision(n);
        // Quarter turns land on the axes (within single precision).
        for (int32_t q = 0; q <= 4; ++q) {
            int32_t i = q * n / 4;
            const float cosines[] = {1, 0, -1, 0, 1}, sines[] = {0, 1, 0, -1, 0};
            EXPECT_NEAR(g_CircleCos[i], cosines[q], 1e-6f) << n << " step " << i;
            EXPECT_NEAR(g_CircleSin[i], sines[q], 1e-6f) << n << " step " << i;
        }
    }
    Draw_InitCircleTable();
    EXPECT_EQ(g_CirclePrecision, 24);
    EXPECT_NEAR(g_CircleCos[4], 0.5f, 1e-6f);  // 60 degrees
}

}  // namespace
