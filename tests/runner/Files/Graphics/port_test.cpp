// View ports: letterbox bars, window to room through the visible views and their cameras.
#include <cstdlib>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Win32/Win32_SharedBlock.h"
#include "runner/RuntimeFixture.h"

namespace {

class PortTest : public RuntimeTest {
protected:
    SharedRunnerBlock block{};
    CRoom* room = nullptr;

    void SetUp() override {
        RuntimeTest::SetUp();
        CViewCameraManager::FreeAll();
        Port_InitAll();
        SharedRunnerBlock_SetDefaults(&block);
        g_SharedRunnerBlock = &block;
        Size(640, 480, 640, 480, false);
    }
    void TearDown() override {
        CViewCameraManager::FreeAll();
        g_CurrentRoom = nullptr;
        delete room;
        g_SharedRunnerBlock = nullptr;
        g_DisplayWidth = g_DisplayHeight = 0;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        g_PortKeepAspect = false;
        IO_Clear();
        RuntimeTest::TearDown();
    }
    // The window (client and back buffer) and the application surface.
    void Size(int32_t ww, int32_t wh, int32_t sw, int32_t sh, bool keepAspect) {
        g_DisplayWidth = block.clientWidth = ww;
        g_DisplayHeight = block.clientHeight = wh;
        g_ApplicationSurfaceWidth = sw;
        g_ApplicationSurfaceHeight = sh;
        g_PortKeepAspect = keepAspect;
    }
    void Room(int32_t width, int32_t height) {
        room = new CRoom();
        room->width = width;
        room->height = height;
        g_CurrentRoom = room;
    }
    // A visible view drawing to the application surface, its camera and its port.
    CViewCamera* View(int32_t index, float px, float py, float pw, float ph, float vx, float vy, float vw, float vh,
                      float angle = 0) {
        CViewCamera* c = CViewCameraManager::CreateCamera();
        c->viewX = vx;
        c->viewY = vy;
        c->viewWidth = vw;
        c->viewHeight = vh;
        c->angle = angle;
        c->Rebuild();
        room->views[index].visible = true;
        room->views[index].surfaceId = -1;
        Port_Set(index, px, py, pw, ph, vx, vy, vw, vh, angle, -1, c->id);
        return c;
    }
    static void Mouse(int32_t x, int32_t y) {
        g_FrameInput.deviceX[0] = x;
        g_FrameInput.deviceY[0] = y;
    }
};

TEST_F(PortTest, LetterboxBarsKeepTheSurfaceAspect) {
    struct Case {
        int32_t ww, wh, sw, sh;
        bool keep;
        int32_t l, t, r, b;
    } cases[] = {
        {1280, 720, 640, 480, true, 160, 0, 1120, 720},
        {640, 960, 640, 480, true, 0, 240, 640, 720},
        {1280, 720, 640, 480, false, 0, 0, 1280, 720},
        {1280, 720, -1, -1, true, 0, 0, 1280, 720},  // no surface size yet: nothing to keep
    };
    for (const Case& c : cases) {
        Size(c.ww, c.wh, c.sw, c.sh, c.keep);
        int32_t l, t, r, b;
        Window_GetLetterbox(&l, &t, &r, &b);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(b, c.b) << c.ww << "x" << c.wh;
    }
    g_AppSurfaceActive = false;
    Size(1280, 720, 640, 480, true);
    int32_t l, t, r, b;
    Window_GetLetterbox(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    g_AppSurfaceActive = true;
}

TEST_F(PortTest, WithoutViewsTheWindowScalesToTheRoom) {
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(100, 50, &rx, &ry, true);
    EXPECT_EQ(rx, 100);  // no room: unchanged
    Room(1280, 960);
    Size(1280, 720, 640, 480, true);  // bars of 160 at the sides
    View_WindowToRoom(160 + 480, 360, &rx, &ry, true);
    EXPECT_EQ(rx, 640);  // (480) * 1280 / 960
    EXPECT_EQ(ry, 480);  // 360 * 960 / 720
    Mouse(160, 0);
    EXPECT_EQ(Window_ViewsMouseGetX(0), 0);
    EXPECT_EQ(Window_ViewsMouseGetX(10), 0);
    EXPECT_EQ(Port_FindAtWindowPos(300, 300), -1);
}

TEST_F(PortTest, OverlappingViewsGiveThePointToTheHigherOne) {
    Room(4000, 4000);
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(1, 320, 240, 320, 240, 1000, 1000, 320, 240);
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(400, 300, &rx, &ry, true);
    EXPECT_EQ(rx, 1080);
    EXPECT_EQ(ry, 1060);
    EXPECT_EQ(Port_FindAtWindowPos(400, 300), 1);
    EXPECT_EQ(Port_FindViewAtWindowPos(400, 300, &rx, &ry, true), &room->views[1]);
    View_WindowToRoom(100, 120, &rx, &ry, true);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 120);
    EXPECT_EQ(Port_FindAtWindowPos(100, 120), 0);

    // A view drawing to a surface of its own is not searched; an invisible one neither.
    room->views[1].surfaceId = 3;
    EXPECT_EQ(Port_FindAtWindowPos(400, 300), 0);
    room->views[0].visible = false;
    EXPECT_EQ(Port_FindAtWindowPos(400, 300), -1);
    EXPECT_EQ(Port_FindViewAtWindowPos(400, 300, &rx, &ry, true), nullptr);

    // Without the camera the point is only port-relative.
    Port_WindowToRoom(1, 400, 300, &rx, &ry, false);
    EXPECT_EQ(rx, 80);
    EXPECT_EQ(ry, 60);
}

TEST_F(PortTest, ARotatedCameraTurnsThePoint) {
    Room(1000, 1000);
    View(0, 0, 0, 200, 200, 0, 0, 200, 200, 90);
    int32_t rx = 0, ry = 0;
    Port_WindowToRoom(0, 100, 100, &rx, &ry, true);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 100);
    // Right of the centre in the port is above or below it in the room.
    Port_WindowToRoom(0, 150, 100, &rx, &ry, true);
    EXPECT_NEAR(rx, 100, 1);
    EXPECT_NEAR(std::abs(ry - 100), 50, 1);
}

TEST_F(PortTest, RoomToWindowThroughThePort) {
    Room(1000, 1000);
    View(0, 0, 0, 640, 480, 0, 0, 320, 240);
    int32_t wx = 0, wy = 0;
    Port_RoomToWindow(0, 160, 120, &wx, &wy);
    EXPECT_EQ(wx, 320);
    EXPECT_EQ(wy, 240);
    Port_RoomToWindow(5, 10.5f, 11.5f, &wx, &wy);  // unused: rounded, ties to even
    EXPECT_EQ(wx, 10);
    EXPECT_EQ(wy, 12);
}

TEST_F(PortTest, ViewMouseThroughOnePortOrTheWindowPosition) {
    Room(1000, 1000);
    View(2, 0, 0, 640, 480, 100, 200, 640, 480);
    Mouse(10, 20);
    EXPECT_EQ(Window_ViewMouseGetX(2), 110);
    EXPECT_EQ(Window_ViewMouseGetY(2), 220);
    EXPECT_EQ(Window_ViewMouseGetX(3), 10);  // not in use: unconverted
    EXPECT_EQ(Window_ViewMouseGetY(40), 20);
    EXPECT_EQ(Window_ViewsMouseGetX(0), 110);
    Port_Remove(2);
    EXPECT_EQ(g_PortsInUse, 0);
    EXPECT_EQ(Window_ViewMouseGetX(2), 10);
}

} // namespace
