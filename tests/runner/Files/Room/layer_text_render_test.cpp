// Text items drawn by the layer renderer on the CPU device with the built-in default font:
// origin, scale, rotation, justified wrapping and a clipping frame, compared with a PNG; then the
// clipping rule and the state the framed drawer leaves behind.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_LayerTextDraw.h"
#include "Files/Room/Room_Layers.h"
#include "runner/Files/Room/RoomDrawFixture.h"

namespace {

constexpr int32_t kTextW = 96, kTextH = 64;

class LayerTextRenderTest : public RoomDrawScene {
protected:
    CRoom* room = nullptr;
    CRoomLayer* layer = nullptr;

    void SetUp() override {
        RoomDrawScene::SetUp();
        Layer_InitPools();
        BackBuffer(kTextW, kTextH);
        g_GR_Depth = 0;
        Draw_ResetTextState();
        room = new CRoom();
        room->width = kTextW, room->height = kTextH;
        g_CurrentRoom = room;
        layer = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
        Draw_Clear(0x302010);
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        Draw_ResetTextState();
        Text_FreeDefaultFont();
        RoomDrawScene::TearDown();
    }
    TextElement* AddText(const char* text, float x, float y) {
        TextElement* t = Layer_NewTextElement();
        t->text = strdup(text);
        t->x = x, t->y = y;
        Layer_AddElement(room, layer, t, true);
        return t;
    }
    void Draw() {
        const float rect[4] = {0, 0, float(kTextW), float(kTextH)};
        DrawLayers(rect, 3);
        GR_Batch_Flush();
    }
};

TEST_F(LayerTextRenderTest, OriginScaleRotationJustifyAndClippingFrame) {
    AddText("Plain", 2, 2);
    TextElement* centred = AddText("Mid", 70, 16);
    centred->origin = 4;
    centred->xscale = 1.5f, centred->yscale = 2;
    centred->angle = 20;
    centred->blend = 0x40C0FF;
    TextElement* framed = AddText("one two three four", 4, 24);
    framed->wrap = 1;
    framed->frameWidth = 72, framed->frameHeight = 30;
    framed->alignment = 3;  // justified
    framed->blend = 0x80FF80;
    TextElement* rotated = AddText("Turn", 80, 30);
    rotated->xorigin = 4, rotated->yorigin = 4;
    rotated->angle = -90;
    rotated->alpha = 0.5f;
    Draw();
    ExpectFrame("layers_text");
    // The draw state comes back as it was.
    EXPECT_EQ(Font_GetCurrent(), -1);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILENABLE), 0u);
    EXPECT_TRUE(g_TextClipLevels.levels.empty());
}

// A wrapped text is clipped only when its layout passes the frame by more than 2 pixels; a text
// without a frame or without wrapping never is.
TEST_F(LayerTextRenderTest, FrameClipsFromThreePixelsOver) {
    const char* text = "one two three four";
    float w = 0, h = 0;
    Text_GetExtentsExt(text, -1, 60, true, 0, 0, 0, 0, &w, &h);
    ASSERT_GT(h, 10);
    ASSERT_LT(w, 60);
    GR_SetDrawColour(0x123456);
    GR_SetDrawAlpha(0.25f);
    auto draws = [&](int32_t frameWidth, int32_t frameHeight, bool wrap) {
        GR_Batch_Flush();
        int32_t before = g_Batch.drawCount;
        Text_DrawInFrame(text, -1, 0xFFFFFF, 1, frameWidth, frameHeight, 0, wrap, 0, 0, 0, 0, nullptr, false);
        GR_Batch_Flush();
        EXPECT_TRUE(g_TextClipLevels.levels.empty());
        return g_Batch.drawCount - before;
    };
    int32_t unwrapped = draws(-1, -1, false);  // also loads the font's sheet
    unwrapped = draws(-1, -1, false);
    int32_t plain = draws(60, int32_t(h) - 2, true);
    EXPECT_EQ(plain, unwrapped);
    // Two more draws: the frame written into the stencil, and cleared again.
    EXPECT_EQ(draws(60, int32_t(h) - 3, true), plain + 2);
    EXPECT_EQ(draws(int32_t(w) - 3, 200, true), plain + 2);
    EXPECT_EQ(draws(int32_t(w) - 2, 200, true), plain);
    EXPECT_EQ(GR_GetDrawColour() & 0xFFFFFF, 0x123456u);
    EXPECT_FLOAT_EQ(GR_GetDrawAlpha(), 63.0f / 255.0f);
}

TEST_F(LayerTextRenderTest, ClipLevelsApplyOnlyTheirSetStates) {
    g_RenderStateManager.SetRenderState(RS_STENCILREF, 9);
    g_RenderStateManager.SetRenderState(RS_ALPHAREF, 77);
    StencilClipLevel level;
    level.stencilRef = 2;
    level.stencilFunc = 5;
    StencilClipLevel::Apply(level);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILREF), 2u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILFUNC), 5u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHAREF), 77u);
    g_RenderStateManager.SetDefaults();
}

}  // namespace
