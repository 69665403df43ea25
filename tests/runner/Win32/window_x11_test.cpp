// The game window over a real X server (Xvfb), driven through the server with XTest: the
// window procedure's effects on focus, keys, characters, the mouse and closing. Skipped when
// Xvfb is not installed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "FirstFrame.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"
#include "common/VirtualDisplay.h"

extern char** environ;

namespace hw = host::window;

namespace {

// Virtual-key codes of letters are their upper-case character codes.
constexpr int kKeyA = 'A';

using testsupport::VirtualDisplay;

class RunnerWindowX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = new VirtualDisplay();
        if (!display_->Start()) {
            delete display_;
            display_ = nullptr;
            return;
        }
        setenv("DISPLAY", display_->Name().c_str(), 1);
        unsetenv("KILNWORKS_NO_WINDOW");
        unsetenv("SDL_VIDEODRIVER");
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!display_) GTEST_SKIP() << "Xvfb is not installed or did not start";
        MarkMainThread();
        MemoryManager_Startup();
        unsetenv(kRunnerBlockVariable);
        ASSERT_EQ(hw::Initialise(hw::Backend::Auto), hw::Backend::Sdl);
        SharedRunnerBlock_Init();
        IO_Init();
        IO_LatchPending();  // the first step's latch, after which messages accumulate
        g_WindowWidth = 320;
        g_WindowHeight = 240;
        g_WindowFlags = kHeaderSizeable | kHeaderShowCursor;
        Window_CreateMain();
        ASSERT_NE(g_MainWindow, nullptr);
        ASSERT_NE(g_MainWindow->Native(), nullptr);
        x_ = XOpenDisplay(display_->Name().c_str());
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        Window_Destroy();
        hw::Shutdown();
        SharedRunnerBlock_Release();
    }

    // Pumps as the main loop does until `done` holds. The X server is another process: the
    // limit (20 s) only ends a wait for an event that never comes.
    bool PumpUntil(const std::function<bool()>& done) {
        if (x_) XSync(x_, False);
        for (int i = 0; i < 4000; ++i) {
            hw::Message m;
            while (hw::PeekMessage(&m)) {
                if (m.message == WM_QUIT_MESSAGE) quit_ = true;
                else if (m.window) hw::DispatchMessage(m);
                else Window_HandleMessage(m.message, m.wParam, m.lParam);
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Key(KeySym sym, bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, sym), down ? True : False, CurrentTime);
        XFlush(x_);
    }

    static VirtualDisplay* display_;
    Display* x_ = nullptr;
    bool quit_ = false;
};

VirtualDisplay* RunnerWindowX11Test::display_ = nullptr;

TEST_F(RunnerWindowX11Test, TheWindowAppearsWithItsFirstFrameAndTakesInput) {
    EXPECT_FALSE(g_MainWindow->IsVisible()) << "cloaked until a frame is presented";
    g_SharedRunnerBlock->hasFocus = 0;
    PresentFirstFrame();
    Window_SetFocus();
    ASSERT_TRUE(PumpUntil([] { return g_MainWindow->IsVisible() && g_SharedRunnerBlock->hasFocus == 1; }));
    EXPECT_EQ(g_MainWindow->ClientRect().Width(), 320);
    EXPECT_STREQ(g_MainWindow->Caption(), "Made with Kilnworks");

    Key(XK_a, true);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.keyDown[kKeyA]; }));
    Key(XK_a, false);
    ASSERT_TRUE(PumpUntil([] { return !g_PendingInput.keyDown[kKeyA]; }));
    EXPECT_TRUE(g_PendingInput.keyReleased[kKeyA]);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.keyboardString[0] == 'a'; }));
    IO_StartStep();
    EXPECT_TRUE(IO_KeyPressed(kKeyA) && IO_KeyReleased(kKeyA));
    EXPECT_STREQ(IO_KeyboardString(), "a");
    Key(XK_Control_R, true);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.keyDown[0xA3]; }));
    EXPECT_TRUE(g_PendingInput.keyDown[0x11]);
    Key(XK_Control_R, false);
    ASSERT_TRUE(PumpUntil([] { return !g_PendingInput.keyDown[0xA3]; }));

    int32_t sx = 20, sy = 30;
    g_MainWindow->ClientToScreen(&sx, &sy);
    XTestFakeMotionEvent(x_, -1, sx, sy, CurrentTime);
    XFlush(x_);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.moveX == 20 && g_PendingInput.moveY == 30; }));
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XFlush(x_);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.mouseDown[0]; }));
    EXPECT_EQ(g_MouseCaptureCount, 1);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
    ASSERT_TRUE(PumpUntil([] { return !g_PendingInput.mouseDown[0]; }));
    EXPECT_EQ(g_MouseCaptureCount, 0);
    XTestFakeButtonEvent(x_, 4, True, CurrentTime);
    XTestFakeButtonEvent(x_, 4, False, CurrentTime);
    XFlush(x_);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.wheelUp; }));
}

TEST_F(RunnerWindowX11Test, LosingTheFocusPausesAndAltF4Quits) {
    PresentFirstFrame();
    Window_SetFocus();
    ASSERT_TRUE(PumpUntil([] { return g_MainWindow->HasFocus(); }));

    ::Window other = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(x_, other);
    XSync(x_, False);
    g_PauseEventRequested = false;
    XSetInputFocus(x_, other, RevertToParent, CurrentTime);
    ASSERT_TRUE(PumpUntil([] { return g_SharedRunnerBlock->hasFocus == 0; }));
    EXPECT_TRUE(g_PauseEventRequested);
    XDestroyWindow(x_, other);
    XSync(x_, False);

    Window_SetFocus();
    ASSERT_TRUE(PumpUntil([] { return g_SharedRunnerBlock->hasFocus == 1; }));
    Key(XK_Alt_L, true);
    Key(XK_F4, true);
    Key(XK_F4, false);
    Key(XK_Alt_L, false);
    ASSERT_TRUE(PumpUntil([this] { return quit_; }));
}

TEST_F(RunnerWindowX11Test, AResizeAsksForADisplayResetOnlyOnceTheDeviceExists) {
    PresentFirstFrame();
    ASSERT_TRUE(PumpUntil([] { return g_MainWindow->IsVisible(); }));
    g_DisplayResetCountdown = 0;
    g_RequestedCanvasSize[0] = g_RequestedCanvasSize[1] = 0;
    g_MainWindow->SetClientSize(400, 300);
    ASSERT_TRUE(PumpUntil([] { return g_MainWindow->ClientRect().Width() == 400; }));
    PumpUntil([] { return false; });  // let every size message arrive
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "no graphics device yet";

    g_GraphicsDeviceReady = true;
    g_MainWindow->SetClientSize(480, 360);
    bool recorded = PumpUntil([] { return g_RequestedCanvasSize[0] == 480 && g_RequestedCanvasSize[1] == 360; });
    g_GraphicsDeviceReady = false;
    ASSERT_TRUE(recorded);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
}

// XTest input through SDL, the translator and the window procedure to what the built-ins read
// after the step's latch; the script's own key press takes the same path back.
TEST_F(RunnerWindowX11Test, ServerInputReachesTheBuiltInsAfterTheLatch) {
    PresentFirstFrame();
    Window_SetFocus();
    ASSERT_TRUE(PumpUntil([] { return g_MainWindow->IsVisible() && g_MainWindow->HasFocus(); }));
    Key(XK_a, true);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.keyDown[kKeyA]; }));
    EXPECT_FALSE(Fast_keyboard_check(kKeyA)) << "not before the step latches it";
    IO_StartStep();
    EXPECT_TRUE(Fast_keyboard_check(kKeyA));
    EXPECT_TRUE(Fast_keyboard_check(1));
    Key(XK_a, false);

    // X buttons 8 and 9 are the extra buttons 4 and 5.
    XTestFakeButtonEvent(x_, 8, True, CurrentTime);
    XFlush(x_);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.mouseDown[3]; }));
    IO_StartStep();
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    MouseCheckButtonPressed(result, nullptr, nullptr, 4, 0);
    EXPECT_EQ(RValue_ToReal(&result), 1.0);
    XTestFakeButtonEvent(x_, 8, False, CurrentTime);
    XFlush(x_);

    IO_SynthesiseKey('B', true);
    ASSERT_TRUE(PumpUntil([] { return g_PendingInput.keyDown['B']; }));
    IO_StartStep();
    EXPECT_TRUE(Fast_keyboard_check('B'));
    IO_SynthesiseKey('B', false);
}

} // namespace
