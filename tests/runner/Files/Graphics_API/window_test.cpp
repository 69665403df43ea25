// The game window's geometry on the no-window form, which keeps positions like a desktop without
// a window manager; frame extents and a second display come from its test settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"
#include "tests/common/TestFiles.h"

namespace hw = host::window;
using testsupport::Captured;

namespace {

// A bordered frame: 4 pixels at the sides and bottom, a 26-pixel caption above the top border.
constexpr hw::Rect kFrame{4, 30, 4, 4};

class WindowTest : public ::testing::Test {
protected:
    SharedRunnerBlock block{};
    hw::Window* window = nullptr;

    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        hw::Initialise(hw::Backend::NoWindow);
        hw::SetNoWindowDisplay(1920, 1080, 60, 96.0f);
        hw::SetNoWindowFrameExtents(kFrame);
        SharedRunnerBlock_SetDefaults(&block);
        block.borderedStyle = kBorderedStyle;
        block.borderlessStyle = kBorderlessStyle;
        block.currentStyle = kBorderedStyle;
        block.clientWidth = 640;
        block.clientHeight = 480;
        g_SharedRunnerBlock = &block;
        g_OwnRunnerBlock = 1;
        hw::CreateParams params;
        params.style = kBorderedStyle;
        params.x = 100;
        params.y = 100;
        params.width = 640 + 8;
        params.height = 480 + 34;
        window = hw::Window::Create(params);
        ASSERT_NE(window, nullptr);
        g_MainWindow = window;
    }
    void TearDown() override {
        GR_D3D_Shutdown();
        g_MainWindow = nullptr;
        if (window) window->Destroy();
        hw::Shutdown();
        g_SharedRunnerBlock = nullptr;
        g_DisplayResetCountdown = 0;
        g_RequestedCanvasSize[0] = g_RequestedCanvasSize[1] = -1;
        g_RequestedWindowPosition[0] = g_RequestedWindowPosition[1] = -1;
        g_DefaultWindowedSize[0] = g_DefaultWindowedSize[1] = -1;
        g_CentreWindowAfterReset = false;
        g_GameResizePending = false;
        g_WindowNotYetShown = true;
        g_DisplayWidth = g_DisplayHeight = 0;
    }

    void InitDisplay() {
        Captured([&] { ASSERT_EQ(GR_D3D_InitDisplay(window, 640, 480, 0), 1); });
    }
    // The frame loop's reset.
    void Reset() {
        g_DisplayResetCountdown = 0;
        Captured([] { GraphicsResetM(); });
    }
    hw::Rect Client() const {
        hw::Rect c = window->ClientRect();
        int32_t x = 0, y = 0;
        window->ClientToScreen(&x, &y);
        return {x, y, x + c.Width(), y + c.Height()};
    }
};

void ExpectRect(const hw::Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST_F(WindowTest, PositionPlacesTheClientCornerOrWaitsForAPendingReset) {
    Window_SetPosition(200, 150);
    EXPECT_EQ(Window_GetX(), 200);
    EXPECT_EQ(Window_GetY(), 150);
    ExpectRect(window->WindowRect(), 196, 120, 196 + 648, 120 + 514);
    EXPECT_EQ(Window_GetWidth(), 640);

    g_DisplayResetCountdown = 1;
    Window_SetPosition(300, 250);
    EXPECT_EQ(Window_GetX(), 200);
    EXPECT_EQ(g_RequestedWindowPosition[0], 296);
    EXPECT_EQ(g_RequestedWindowPosition[1], 220);

    g_DisplayResetCountdown = 0;
    block.fullscreen = 1;
    Window_SetPosition(0, 0);
    EXPECT_EQ(Window_GetX(), 200);
}

TEST_F(WindowTest, PendingPositionTakesEffectAtTheReset) {
    InitDisplay();
    g_DisplayResetCountdown = 1;
    Window_SetPosition(300, 250);
    Reset();
    EXPECT_EQ(Window_GetX(), 300);
    EXPECT_EQ(Window_GetY(), 250);
    EXPECT_EQ(g_RequestedWindowPosition[0], -1);
}

TEST_F(WindowTest, SizeAsksForAResetUnlessUnchangedOrNotPositive) {
    for (auto [w, h] : {std::pair{640, 480}, {0, 480}, {640, -1}}) {
        Window_SetSize(w, h);
        EXPECT_EQ(g_DisplayResetCountdown, 0) << w << "x" << h;
        EXPECT_FALSE(g_GameResizePending);
    }
    InitDisplay();
    Window_SetSize(800, 600);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_TRUE(g_GameResizePending);
    EXPECT_EQ(g_RequestedCanvasSize[0], 800);
    EXPECT_EQ(Window_GetWidth(), 800);  // applied at once, kept at the same top-left
    EXPECT_EQ(Window_GetX(), 104);
    Reset();
    EXPECT_EQ(Window_GetWindowedWidth(), 800);
    EXPECT_EQ(Window_GetWindowedHeight(), 600);

    // In full screen only recorded.
    block.fullscreen = 1;
    g_DisplayResetCountdown = 0;
    Window_SetSize(1024, 768);
    EXPECT_EQ(g_RequestedCanvasSize[0], 1024);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
}

TEST_F(WindowTest, CentreOnTheDisplaySize) {
    InitDisplay();
    Window_Center();
    ExpectRect(window->WindowRect(), (1920 - 648) / 2, (1080 - 514) / 2, (1920 - 648) / 2 + 648, (1080 - 514) / 2 + 514);
    EXPECT_FALSE(g_CentreWindowAfterReset);
    g_DisplayResetCountdown = 1;
    Window_Center();
    EXPECT_TRUE(g_CentreWindowAfterReset);
}

TEST_F(WindowTest, HidingTheBorderKeepsTheClientAreaAndShowingItGrowsOutward) {
    Window_SetPosition(200, 150);
    Window_SetShowBorder(false);
    EXPECT_FALSE(Window_GetShowBorder());
    EXPECT_EQ(block.currentStyle, kBorderlessStyle);
    EXPECT_EQ(window->Style(), kBorderlessStyle);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    ExpectRect(Client(), 200, 150, 840, 630);
    ExpectRect(window->WindowRect(), 200, 150, 840, 630);

    Window_SetShowBorder(true);
    EXPECT_TRUE(Window_GetShowBorder());
    ExpectRect(window->WindowRect(), 200, 150, 200 + 648, 150 + 514);
    ExpectRect(Client(), 204, 180, 844, 660);

    // In full screen only the style in use changes, for the way back.
    block.fullscreen = 1;
    g_DisplayResetCountdown = 0;
    Window_SetShowBorder(false);
    EXPECT_EQ(block.currentStyle, kBorderlessStyle);
    EXPECT_EQ(window->Style(), kBorderedStyle);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
}

TEST_F(WindowTest, BorderlessFullScreenRoundTripRestoresTheClientSize) {
    InitDisplay();
    Window_EnableBorderlessFullscreen(true);
    EXPECT_TRUE(Window_GetBorderlessFullscreen());
    Window_SetPosition(200, 150);
    Window_SetFullscreen(true);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(block.windowedWidth, 640);
    EXPECT_EQ(block.windowedHeight, 480);
    EXPECT_EQ(window->Style(), kBorderlessStyle);
    ExpectRect(Client(), 200, 150, 840, 630);
    Reset();
    EXPECT_EQ(Window_GetWidth(), 1920);
    EXPECT_EQ(Window_GetHeight(), 1080);

    Window_SetFullscreen(false);
    EXPECT_EQ(window->Style(), kBorderedStyle);
    EXPECT_EQ(Window_GetWidth(), 640);
    EXPECT_EQ(Window_GetHeight(), 480);
    Reset();
    EXPECT_EQ(Window_GetWidth(), 640);
    EXPECT_EQ(Window_GetHeight(), 480);
    EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(WindowTest, ExclusiveFullScreenIsLeftToTheReset) {
    Window_SetFullscreen(true);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_EQ(window->Style(), kBorderedStyle);
    EXPECT_EQ(block.windowedWidth, 640);
    g_DisplayResetCountdown = 0;
    Window_SetFullscreen(true);  // unchanged: nothing
    EXPECT_EQ(g_DisplayResetCountdown, 0);
}

TEST_F(WindowTest, VisibleRectsPerDisplay) {
    hw::AddNoWindowDisplay({1920, 0, 3840, 1200});
    std::vector<double> rects;
    ASSERT_EQ(Window_GetVisibleRects(1800, 100, 2000, 300, rects), 2);
    EXPECT_EQ(rects, (std::vector<double>{1800, 100, 1920, 300, 0, 0, 1920, 1080,  //
                                          1920, 100, 2000, 300, 1920, 0, 3840, 1200}));
    ASSERT_EQ(Window_GetVisibleRects(4000, 0, 4100, 50, rects), 2);
    EXPECT_EQ(rects, (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, 0, 3840, 1200}));
}

TEST_F(WindowTest, AWindowOffEveryDisplayComesBackAtTheNearestEdgeAfterAReset) {
    hw::AddNoWindowDisplay({1920, 0, 3840, 1080});
    InitDisplay();
    g_DisplayResetCountdown = 1;
    Window_SetPosition(5000, 2000);  // the saved position, off every display
    Reset();
    EXPECT_EQ(Window_GetX(), 3840 - 640);
    EXPECT_EQ(Window_GetY(), 1080 - 480);

    // On a display already: it stays.
    Window_SetPosition(-100, 10);
    Window_EnsureOnDisplay();
    EXPECT_EQ(Window_GetX(), -100);
}

TEST_F(WindowTest, SizeLimitsAreStoredForTheUserResize) {
    Window_SetMinWidth(320);
    Window_SetMaxHeight(700);
    EXPECT_EQ(block.minWidth, 320);
    EXPECT_EQ(block.maxHeight, 700);
    EXPECT_EQ(Window_GetWidth(), 640);  // nothing moves now
}

TEST_F(WindowTest, MinimiseAndRestore) {
    window->Show();
    Window_Minimise();
    EXPECT_TRUE(window->IsMinimised());
    Window_Restore();
    EXPECT_FALSE(window->IsMinimised());
}

} // namespace
