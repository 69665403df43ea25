// UI layers drawn on the CPU device and compared with PNGs: a screen layer of sprite elements in
// nested row and column panels laid out and drawn as the GUI pass does, and a view layer laid
// out and drawn as a view's pass does.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"
#include "common/TestSprites.h"
#include "runner/Files/Room/RoomDrawFixture.h"
#include "runner/Files/UI/UILayerChunk.h"

namespace {

using namespace uinodes;

constexpr int32_t W = 64, H = 48;

class UILayerRenderTest : public RoomDrawScene {
protected:
    CRoom* room = nullptr;
    int32_t sprite = -1;

    void SetUp() override {
        RoomDrawScene::SetUp();
        Layer_InitPools();
        BackBuffer(W, H);
        g_SpriteCullOff = 0;
        g_GR_Depth = 0;
        g_GuiOffsetX = g_GuiOffsetY = kGuiOffsetNotGiven;
        // 8 x 8 in four coloured quarters, so that stretching and clipping show.
        std::vector<uint32_t> px(64);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                px[size_t(y * 8 + x)] = y < 4 ? (x < 4 ? 0xFFFFFFFFu : 0xFF0000FFu) : (x < 4 ? 0xFF00FF00u : 0xFFFF0000u);
        TestSprite t;
        t.width = t.height = 8;
        t.texture = GR_Texture_CreateFromPixels(8, 8, px.data(), 256, eSurfaceFormat_RGBA8, 0);
        sprite = Sprite_Add(t);
        room = new CRoom();
        room->width = W, room->height = H;
        g_CurrentRoom = room;
        Draw_Clear(0);
    }
    void TearDown() override {
        UILayer_DestroyAll();
        g_UILayerChunk = UILayerChunk();
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        FlexPanel_Shutdown();
        Sprite_FreeAll();
        RoomDrawScene::TearDown();
    }
    datafile::UINode Box(float w, float h, datafile::UINode element) {
        datafile::UINode b = Panel("", {element});
        b.width = {w, 1};
        b.height = {h, 1};
        return b;
    }
};

TEST_F(UILayerRenderTest, ScreenLayerOfNestedPanelsInTheGuiPass) {
    datafile::UINode column = Panel("column", {Box(8, 8, Sprite(sprite)), Box(8, 8, Sprite(sprite))});
    column.flex.rowGap = 2;
    datafile::UINode stretched = Sprite(sprite);
    stretched.element.stretchWidth = stretched.element.stretchHeight = stretched.element.keepAspect = true;
    stretched.element.anchor = 4;
    datafile::UINode wide = Box(24, 12, stretched);
    // Half of this sprite lies left of its clipping box.
    datafile::UINode shifted = Sprite(sprite);
    shifted.x = -4;
    datafile::UINode strip = Box(8, 8, shifted);
    strip.clipContent = true;
    datafile::UINode row = Panel("row", {wide, strip});
    row.flex.flexDirection = 2;
    row.flex.columnGap = 2;
    row.flex.alignItems = 2;
    datafile::UINode screen = Layer("screen", 1, {column, row});
    screen.flex.flexDirection = 2;
    screen.flex.paddingLeft = screen.flex.paddingTop = {3, 1};
    screen.flex.columnGap = 4;
    screen.flex.alignItems = 1;
    UILayerFile file({screen});
    ASSERT_TRUE(file.Load());
    UILayer_LayoutAllForRoom();
    // As the GUI pass: the GUI projection over the back buffer, then layout and drawing.
    int32_t gui[4];
    Display_BeginGuiPass(gui);
    const float rect[4] = {float(gui[0]), float(gui[1]), float(gui[2]), float(gui[3])};
    UILayer_LayoutAll(rect[0], rect[1], rect[2], rect[3], LAYER_KIND_UI_SCREEN);
    DrawLayers(rect, LAYER_KIND_UI_SCREEN);
    ExpectFrame("ui_screen_layer");
}

TEST_F(UILayerRenderTest, ViewLayerCentredInTheView) {
    datafile::UINode centred = Sprite(sprite);
    centred.element.anchor = 4;
    datafile::UINode view = Layer("view", 2, {Box(16, 16, centred), Box(16, 8, Sprite(sprite))});
    view.flex.justifyContent = 1;
    view.flex.alignItems = 2;
    UILayerFile file({view});
    ASSERT_TRUE(file.Load());
    UILayer_LayoutAllForRoom();
    const float rect[4] = {0, 0, float(W), float(H)};
    UILayer_LayoutAll(0, 0, float(W), float(H), LAYER_KIND_UI_VIEW);
    DrawLayers(rect, LAYER_KIND_UI_VIEW);
    ExpectFrame("ui_view_layer");
}

} // namespace
