// The application surface's copy to the window (letterboxed or stretched), the GUI transform in
// its fixed-size and maximise modes, and the sizing of the drawing area at room start.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Room/RoomDrawFixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlack = 0xFF000000u;

class AppSurfaceTest : public RoomDrawScene {
protected:
    // A surface of that size filled red, the back buffer bound again and cleared black.
    int32_t RedSurface(int32_t w, int32_t h) {
        int32_t id = Surface_Create(w, h, -1, eSurfaceFormat_RGBA8);
        EXPECT_TRUE(Surface_SetTarget(0, id, -1));
        Draw_Clear(0x0000FF);
        EXPECT_TRUE(Surface_ResetTarget());
        // As the draw pass does before the copy: the whole window as the view.
        GR_SetViewport(0, 0, width, height);
        GR_SetViewProjectionForArea(0, 0, float(width), float(height), 0);
        Draw_Clear(0);
        return id;
    }
};

TEST_F(AppSurfaceTest, KeepAspectCentresWithEqualBarsElseStretches) {
    struct Case {
        int32_t ww, wh, sw, sh;
        bool keep;
        int32_t x0, y0, x1, y1;  // the drawn rectangle, exclusive ends
    } cases[] = {
        {160, 80, 40, 40, true, 40, 0, 120, 80},   // wider: bars left and right
        {80, 160, 40, 40, true, 0, 40, 80, 120},   // taller: bars above and below
        {160, 80, 40, 40, false, 0, 0, 160, 80},   // stretched over the window
        {120, 60, 40, 20, true, 0, 0, 120, 60},    // same aspect: no bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ww << "x" << c.wh << " keep " << c.keep);
        BackBuffer(c.ww, c.wh);
        int32_t id = RedSurface(c.sw, c.sh);
        AppSurface_DrawToWindow(id, 0, 0, float(c.ww), float(c.wh), c.keep, true);
        int32_t mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
        EXPECT_EQ(Pixel(c.x0, my), kRed);
        EXPECT_EQ(Pixel(c.x1 - 1, my), kRed);
        EXPECT_EQ(Pixel(mx, c.y0), kRed);
        EXPECT_EQ(Pixel(mx, c.y1 - 1), kRed);
        if (c.x0 > 0) {
            EXPECT_EQ(Pixel(c.x0 - 1, my), kBlack);
        }
        if (c.x1 < c.ww) {
            EXPECT_EQ(Pixel(c.x1, my), kBlack);
        }
        if (c.y0 > 0) {
            EXPECT_EQ(Pixel(mx, c.y0 - 1), kBlack);
        }
        if (c.y1 < c.wh) {
            EXPECT_EQ(Pixel(mx, c.y1), kBlack);
        }
        Surface_Free(id, true);
    }
}

TEST_F(AppSurfaceTest, SurfaceWithoutTextureCopiesNothing) {
    BackBuffer(16, 16);
    Draw_Clear(0);
    AppSurface_DrawToWindow(12345, 0, 0, 16, 16, false, true);
    EXPECT_EQ(Pixel(8, 8), kBlack);
}

// Window pixel -> GUI coordinates through the inverse, and the GUI rectangle over the window.
struct GuiCase {
    const char* name;
    int32_t ww, wh, sw, sh;
    bool keep, maximise;
    int32_t guiW, guiH;
    float scaleX, scaleY, offX, offY;
    float winX, winY, guiX, guiY;
    int32_t rect[4];
};

TEST_F(AppSurfaceTest, GuiTransformMapsWindowPixelsToGuiSpace) {
    const GuiCase cases[] = {
        {"gui is the surface", 640, 480, 320, 240, false, false, -1, -1, 1, 1, 0, 0, 640, 480, 320, 240, {0, 0, 320, 240}},
        {"fixed gui size", 640, 360, 640, 360, false, false, 1280, 720, 1, 1, 0, 0, 320, 180, 640, 360, {0, 0, 1280, 720}},
        {"letterboxed", 800, 480, 320, 240, true, false, -1, -1, 1, 1, 0, 0, 80, 0, 0, 0, {-40, 0, 360, 240}},
        {"maximise -1 -1", 640, 480, 320, 240, false, true, -1, -1, 1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven, 17, 29, 17, 29, {0, 0, 640, 480}},
        {"maximise scaled", 640, 480, 320, 240, false, true, -1, -1, 2, 2, 10, 20, 10, 20, 0, 0, {-5, -10, 315, 230}},
    };
    for (const GuiCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_DisplayWidth = block.clientWidth = c.ww;
        g_DisplayHeight = block.clientHeight = c.wh;
        g_ApplicationSurfaceWidth = c.sw;
        g_ApplicationSurfaceHeight = c.sh;
        g_PortKeepAspect = c.keep;
        g_GuiMaximise = c.maximise;
        g_GuiWidth = c.guiW, g_GuiHeight = c.guiH;
        g_GuiScaleX = c.scaleX, g_GuiScaleY = c.scaleY;
        g_GuiOffsetX = c.offX, g_GuiOffsetY = c.offY;
        int32_t rect[4];
        Display_GetRect(rect, nullptr, g_GuiInverseTransform);
        float gx, gy;
        Display_TransformPoint(c.winX, c.winY, &gx, &gy);
        EXPECT_FLOAT_EQ(gx, c.guiX);
        EXPECT_FLOAT_EQ(gy, c.guiY);
        EXPECT_EQ(rect[0], c.rect[0]);
        EXPECT_EQ(rect[1], c.rect[1]);
        EXPECT_EQ(rect[2], c.rect[2]);
        EXPECT_EQ(rect[3], c.rect[3]);
    }
}

// No back buffer makes the GUI scale 0 / 0, and a zero maximise scale divides by 0: the edges
// are not numbers then, and the rectangle is empty rather than a cast of one.
TEST_F(AppSurfaceTest, GuiRectangleWithoutAScaleIsEmpty) {
    struct Case {
        const char* name;
        int32_t ww, wh;
        bool maximise;
        float scale;
    } cases[] = {
        {"no back buffer", 0, 0, false, 1},
        {"no back buffer, maximised", 0, 0, true, 0},
        {"maximised at scale 0", 640, 480, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_DisplayWidth = block.clientWidth = c.ww;
        g_DisplayHeight = block.clientHeight = c.wh;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 0;
        g_PortKeepAspect = false;
        g_GuiMaximise = c.maximise;
        g_GuiWidth = g_GuiHeight = -1;
        g_GuiScaleX = g_GuiScaleY = c.scale;
        g_GuiOffsetX = g_GuiOffsetY = kGuiOffsetNotGiven;
        int32_t rect[4] = {7, 7, 7, 7};
        Display_GetRect(rect, nullptr, g_GuiInverseTransform);
        EXPECT_EQ(rect[0], 0);
        EXPECT_EQ(rect[1], 0);
        EXPECT_EQ(rect[2], 0);
        EXPECT_EQ(rect[3], 0);
    }
}

TEST_F(AppSurfaceTest, RoomStartSizesTheDrawingAreaByViewsOrRoom) {
    BackBuffer(1024, 768);
    CRoom room;
    g_CurrentRoom = &room;
    room.width = 500, room.height = 300;
    Room_UpdateApplicationSurfaceSize();
    EXPECT_EQ(g_ViewAreaWidth, 500);
    EXPECT_EQ(g_ViewAreaHeight, 300);
    room.enableViews = true;
    room.views[1].visible = true;
    room.views[1].xport = 100, room.views[1].wport = 300;
    room.views[1].yport = 0, room.views[1].hport = 200;
    room.views[2] = room.views[1];
    room.views[2].visible = false;
    room.views[2].wport = 900;
    Room_UpdateApplicationSurfaceSize();
    EXPECT_EQ(g_ViewAreaWidth, 400);
    EXPECT_EQ(g_ViewAreaHeight, 200);
    room.views[1].visible = false;  // no visible view: never below 8 x 8
    Room_UpdateApplicationSurfaceSize();
    EXPECT_EQ(g_ViewAreaWidth, 8);
    EXPECT_EQ(g_ViewAreaHeight, 8);
    room.enableViews = false;
    room.width = 5000;  // clamped to the window
    Room_UpdateApplicationSurfaceSize();
    EXPECT_EQ(g_ViewAreaWidth, 1024);
    g_CurrentRoom = nullptr;
}

}  // namespace

namespace {

class AppSurfaceFrameTest : public AppSurfaceTest {
protected:
    CRoom room;
    void SetUp() override {
        AppSurfaceTest::SetUp();
        BackBuffer(64, 48);
        g_DefaultWindowedSize[0] = 64, g_DefaultWindowedSize[1] = 48;
        room.width = 64, room.height = 48;
        g_CurrentRoom = &room;
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        g_DefaultWindowedSize[0] = g_DefaultWindowedSize[1] = 0;
        g_AppSurfaceSavedWidth = g_AppSurfaceSavedHeight = -1;
        AppSurfaceTest::TearDown();
    }
    static int32_t SurfaceWidth() { return Surface_GetWidth(g_ApplicationSurface); }
};

TEST_F(AppSurfaceFrameTest, SwitchedOffAndOnComesBackAtItsSavedSize) {
    DrawRoom();
    ASSERT_TRUE(Surface_Exists(g_ApplicationSurface));
    EXPECT_EQ(SurfaceWidth(), 64);
    g_ApplicationSurfaceResizePending = true;  // surface_resize of the application surface
    g_ApplicationSurfaceResizeWidth = 32, g_ApplicationSurfaceResizeHeight = 24;
    EXPECT_EQ(SurfaceWidth(), 64) << "the resize waits for the next frame";
    DrawRoom();
    EXPECT_EQ(SurfaceWidth(), 32);
    EXPECT_EQ(g_ApplicationSurfaceHeight, 24);
    // application_surface_enable(false) keeps the size, then the frame frees the surface.
    g_AppSurfaceSavedWidth = 32, g_AppSurfaceSavedHeight = 24;
    g_AppSurfaceEnabled = false;
    DrawRoom();
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_EQ(g_ApplicationSurfaceWidth, 64) << "the back buffer's size while off";
    EXPECT_FALSE(g_AppSurfaceActive);
    g_AppSurfaceEnabled = true;
    DrawRoom();
    ASSERT_TRUE(Surface_Exists(g_ApplicationSurface));
    EXPECT_EQ(SurfaceWidth(), 32);
    EXPECT_EQ(g_ApplicationSurfaceHeight, 24);
}

TEST_F(AppSurfaceFrameTest, RoomReachesTheWindowThroughTheSurface) {
    // A fill layer: the room drawn into the surface, the surface copied to the window.
    Layer_InitPools();
    CRoomLayer* layer = Layer_Create(&room, 0, nullptr, LAYER_KIND_ROOM);
    auto* e = static_cast<BackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    e->record = new BackgroundRecord{1, 0, -1, 0, 0, 1, 1, 0, 0x00FF00, 1.0f, 0, 0, 0};
    Layer_AddElement(&room, layer, e, false);
    Draw_Clear(0);
    DrawRoom();
    EXPECT_EQ(Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(Pixel(63, 47), 0xFF00FF00u);
    Layer_ClearRoom(&room);
}

TEST_F(AppSurfaceFrameTest, CursorIsDrawnInWindowPixelsWhateverTheGuiSize) {
    // A 4 x 4 yellow cursor sprite with its origin at the top-left.
    std::vector<uint32_t> texels(16, 0xFF00FFFFu);
    int32_t page = GR_Texture_CreateFromPixels(4, 4, texels.data(), 64, eSurfaceFormat_RGBA8, 0);
    TexturePageItem item = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    int32_t sprite = Sprite_AddEmpty("spr_cursor");
    CSprite* s = Sprite_GetByIndex(sprite);
    s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
    s->frames[0] = &item;
    s->frameCount = 1;
    s->width = s->height = 4;
    s->ComputeCullRadius();
    g_CursorSprite = sprite;
    g_FrameInput.deviceX[0] = 40, g_FrameInput.deviceY[0] = 30;
    g_GuiWidth = 16, g_GuiHeight = 12;  // the GUI's size plays no part
    Draw_Clear(0);
    DrawRoom();
    EXPECT_EQ(Pixel(41, 31), 0xFF00FFFFu);
    EXPECT_NE(Pixel(44, 34), 0xFF00FFFFu);
    g_CursorSprite = -1;
    g_FrameInput.deviceX[0] = g_FrameInput.deviceY[0] = 0;
    Sprite_FreeAll();
}

}  // namespace
