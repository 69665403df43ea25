// The built-in default font: made on first need outside the table, with its own sheet texture.
#include <gtest/gtest.h>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "runner/RuntimeFixture.h"

namespace {

class DefaultFontTest : public RuntimeTest {
protected:
    void TearDown() override {
        Font_FreeAll();
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        RuntimeTest::TearDown();
    }
};

TEST_F(DefaultFontTest, MadeOnFirstNeedWithItsMetrics) {
    Font_FreeAll();
    EXPECT_EQ(g_DefaultFont, nullptr);
    Font_SetCurrent(3); // no such font
    EXPECT_EQ(g_DrawFont, -1);
    ASSERT_NE(g_DefaultFont, nullptr);
    CFontKW* font = g_DefaultFont;
    Text_SelectFont();
    EXPECT_EQ(g_TextFont, font);
    EXPECT_EQ(font->name, "Roboto Mono");
    EXPECT_EQ(font->size, 11.0f);
    EXPECT_TRUE(font->bold);
    EXPECT_EQ(font->first, 32);
    EXPECT_EQ(font->last, 127);
    EXPECT_EQ(font->charset, 1);
    EXPECT_EQ(font->antialias, 2);
    EXPECT_EQ(font->lineHeight, 21);
    ASSERT_EQ(font->glyphCount, 96);
    for (int32_t i = 0; i < 96; ++i) {
        EXPECT_EQ(font->glyphs[i]->chr, 32 + i);
        EXPECT_EQ(font->glyphs[i]->shift, 9);
        EXPECT_EQ(font->glyphs[i]->yoffset, 0);
        EXPECT_EQ(font->glyphs[i]->kerningCount, 0);
    }
    ASSERT_NE(font->pageItem, nullptr);
    EXPECT_TRUE(TexturePageItem_IsKnown(font->pageItem));
    const GR_Texture* texture = GR_Texture_Exists(font->pageItem->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 128);
    EXPECT_EQ(font->pageItem->sourceWidth, 256);
    EXPECT_EQ(font->pageItem->boundingHeight, 128);
    EXPECT_EQ(Font_Count(), 0); // not in the table
    Font_SetCurrent(-1);
    EXPECT_EQ(g_DefaultFont, font); // kept
}

} // namespace
