// The game window in the window layer's no-window form: creation, and the window procedure's
// effects on input, focus, sizing and the message queue, with input posted as the translator
// would receive it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/TestFiles.h"
#include "FirstFrame.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

namespace hw = host::window;

namespace {

// Virtual-key codes of letters are their upper-case character codes.
constexpr int kKeyA = 'A';
constexpr int kKeyQ = 'Q';

using testsupport::Captured;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        unsetenv(kRunnerBlockVariable);
        hw::Initialise(hw::Backend::NoWindow);
        SharedRunnerBlock_Init();
        IO_Init();
        IO_LatchPending();  // the first step's latch, after which messages accumulate
        g_WindowWidth = 800;
        g_WindowHeight = 600;
        g_WindowFlags = kHeaderSizeable | kHeaderShowCursor;
        g_GraphicsDeviceReady = false;
        g_GameResizePending = false;
        g_DisplayResetCountdown = 0;
        g_RequestedCanvasSize[0] = g_RequestedCanvasSize[1] = 0;
        g_OptionAllowFullscreenKey = true;
        g_ActivationLogging = false;
        Captured([] { Window_CreateMain(); });
        ASSERT_NE(g_MainWindow, nullptr);
        Pump();
    }
    void TearDown() override {
        Window_Destroy();
        hw::Shutdown();
        SharedRunnerBlock_Release();
        g_GraphicsDeviceReady = false;
    }

    // Dispatches every queued window message; answers whether a quit came.
    bool Pump() {
        bool quit = false;
        hw::Message m;
        while (hw::PeekMessage(&m)) {
            if (m.message == hw::kMsgQuit) quit = true;
            else if (m.window) hw::DispatchMessage(m);
            else Window_HandleMessage(m.message, m.wParam, m.lParam);
        }
        return quit;
    }
    intptr_t Send(uint32_t message, uint64_t wParam, int64_t lParam) {
        return MainWindowProc(g_MainWindow->Handle(), message, wParam, lParam);
    }
    void Key(uint32_t vk, bool down, bool repeat = false) {
        hw::InputEvent e;
        e.kind = hw::InputEvent::Key;
        e.window = g_MainWindow->Handle();
        e.virtualKey = vk;
        e.down = down;
        e.repeat = repeat;
        hw::PostInput(e);
        Pump();
    }
    void Button(int button, bool down, int x = 10, int y = 20) {
        hw::InputEvent e;
        e.kind = hw::InputEvent::MouseButton;
        e.window = g_MainWindow->Handle();
        e.button = button;
        e.down = down;
        e.x = x;
        e.y = y;
        hw::PostInput(e);
        Pump();
    }
};

TEST_F(WindowTest, CreationFillsTheBlockAndTheWindowShowsWithItsFirstFrame) {
    const SharedRunnerBlock* block = g_SharedRunnerBlock;
    EXPECT_EQ(block->clientWidth, 800);
    EXPECT_EQ(block->clientHeight, 600);
    EXPECT_EQ(block->borderedStyle, kBorderedSizeableStyle);
    EXPECT_EQ(block->borderlessStyle, kBorderlessStyle);
    EXPECT_EQ(block->currentStyle, kBorderedSizeableStyle);
    EXPECT_EQ(block->createStyle, kBorderedSizeableStyle);
    // Centred on the 1920 x 1080 no-window display.
    EXPECT_EQ(block->windowX, 560);
    EXPECT_EQ(block->windowY, 240);
    EXPECT_EQ(block->windowHandle, g_MainWindow->Handle());
    EXPECT_STREQ(g_MainWindow->Caption(), "Made with Kilnworks");
    EXPECT_EQ(g_CurrentCursorKind, 0);
    EXPECT_NE(g_CurrentCursor, nullptr);
    EXPECT_EQ(g_CursorTable[1], nullptr);
    EXPECT_EQ(g_CursorTable[15], nullptr);
    EXPECT_NE(g_CursorTable[14], nullptr);
    EXPECT_EQ(g_DisplayWidth, 800);

    EXPECT_FALSE(g_MainWindow->IsVisible()) << "cloaked until the first frame";
    uint32_t before = block->presentedFrames;
    PresentFirstFrame();
    EXPECT_TRUE(g_MainWindow->IsVisible());
    EXPECT_EQ(block->presentedFrames, before + 1);
    End_Frame(false);
    EXPECT_EQ(block->presentedFrames, before + 1) << "only presented frames count";
}

TEST_F(WindowTest, HiddenCursorWithoutTheHeaderFlagAndBorderlessStyle) {
    Window_Destroy();
    g_WindowFlags = kHeaderBorderless;
    Captured([] { Window_CreateMain(); });
    ASSERT_NE(g_MainWindow, nullptr);
    EXPECT_EQ(g_CurrentCursor, nullptr);
    EXPECT_EQ(g_CurrentCursorKind, -1);
    EXPECT_EQ(g_SharedRunnerBlock->currentStyle, kBorderlessStyle);
    EXPECT_EQ(g_SharedRunnerBlock->borderedStyle, kBorderedStyle);
}

TEST(WindowSize, WideWindowsAreFittedToTheScreen) {
    struct Case {
        int32_t w, h;
        bool keep;
        int32_t wantW, wantH;
    } cases[] = {
        // 4000 x 3000 on 1920 x 1080 with 31 pixels of frame: 1920 x 1440, then scaled again.
        {4000, 3000, true, int32_t(1049.0f / 1440.0f * 1920.0f), 1049},
        {4000, 3000, false, 1920, 1049},
        {800, 600, true, 800, 600},
        {1000, 2000, true, int32_t(1049.0f / 2000.0f * 1000.0f), 1049},
    };
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        Window_FitToScreen(&w, &h, 1920, 1080 - 31, c.keep);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
    }
}

TEST(WindowSize, WallpaperAreaIsTheNumberedMonitorThePrimaryOneOrTheUnion) {
    const MonitorRect monitors[2] = {{0, 0, 1920, 1080}, {1920, -200, 3200, 824}};
    MonitorRect r = Window_WallpaperArea(monitors, 2, 0, 1, 5);
    EXPECT_EQ(r.right, 1920) << "a number past the list takes the primary monitor";
    r = Window_WallpaperArea(monitors, 2, 0, 1, 1);
    EXPECT_EQ(r.left, 1920);
    r = Window_WallpaperArea(monitors, 2, 1, 0, 0);
    EXPECT_EQ(r.left, 1920) << "mode 0 is the primary monitor";
    r = Window_WallpaperArea(monitors, 2, 0, 2, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, -200);
    EXPECT_EQ(r.right, 3200);
    EXPECT_EQ(r.bottom, 1080);
}

TEST_F(WindowTest, ModifierKeysReportTheGenericAndTheSideKey) {
    hw::InputEvent e;
    e.kind = hw::InputEvent::Key;
    e.window = g_MainWindow->Handle();
    e.virtualKey = hw::kVkRMenu;  // right Alt: extended
    e.down = true;
    hw::PostInput(e);
    Pump();
    EXPECT_TRUE(g_PendingInput.keyDown[0x12]);
    EXPECT_TRUE(g_PendingInput.keyDown[0xA5]);
    EXPECT_FALSE(g_PendingInput.keyDown[0xA4]);
    e.down = false;
    hw::PostInput(e);
    Pump();
    EXPECT_FALSE(g_PendingInput.keyDown[0x12]);
    EXPECT_FALSE(g_PendingInput.keyDown[0xA5]);

    Key(hw::kVkLControl, true);
    EXPECT_TRUE(g_PendingInput.keyDown[0x11]);
    EXPECT_TRUE(g_PendingInput.keyDown[0xA2]);
    EXPECT_FALSE(g_PendingInput.keyDown[0xA3]);
    Key(hw::kVkLControl, false);

    Key(hw::kVkLShift, true);
    EXPECT_TRUE(g_PendingInput.keyDown[0x10]);
    EXPECT_FALSE(g_PendingInput.keyDown[0xA0]) << "shift is not split";
    Key(hw::kVkLShift, false);
}

TEST_F(WindowTest, KeysCharactersAndRepeats) {
    Key('A', true);
    EXPECT_TRUE(g_PendingInput.keyDown[kKeyA]);
    EXPECT_TRUE(g_PendingInput.keyPressed[kKeyA]);
    EXPECT_EQ(g_PendingInput.lastKey, 'A');
    g_PendingInput.keyPressed[kKeyA] = false;
    Key('A', true, true);
    EXPECT_FALSE(g_PendingInput.keyPressed[kKeyA]) << "an auto-repeat is no new press";
    Key('A', false);
    EXPECT_FALSE(g_PendingInput.keyDown[kKeyA]);
    EXPECT_TRUE(g_PendingInput.keyReleased[kKeyA]);

    // The translator makes Backspace's and Return's characters from the key-downs.
    hw::InputEvent text;
    text.kind = hw::InputEvent::Text;
    text.window = g_MainWindow->Handle();
    text.text = "h\xC3\xA9!";
    hw::PostInput(text);
    Pump();
    Key(hw::kVkBack, true);
    Key(hw::kVkBack, false);
    IO_LatchPending();
    EXPECT_STREQ(IO_KeyboardString(), "h\xC3\xA9");
    EXPECT_EQ(g_PendingInput.lastChar, 8);

    // The input method's process key is dropped on the way down, passed on the way up.
    g_PendingInput.keyDown[hw::kVkProcessKey] = false;
    EXPECT_EQ(Send(hw::kMsgKeyDown, hw::kVkProcessKey, 1), 0);
    EXPECT_FALSE(g_PendingInput.keyDown[hw::kVkProcessKey]);
    g_PendingInput.keyDown[hw::kVkProcessKey] = true;
    Send(hw::kMsgKeyUp, hw::kVkProcessKey, 1);
    EXPECT_FALSE(g_PendingInput.keyDown[hw::kVkProcessKey]);
}

TEST_F(WindowTest, AltF4ClosesAndCloseLogsGameEndAndQuits) {
    Key(hw::kVkMenu, true);
    std::string out = Captured([&] {
        hw::InputEvent e;
        e.kind = hw::InputEvent::Key;
        e.window = g_MainWindow->Handle();
        e.virtualKey = hw::kVkF4;
        e.down = true;
        hw::PostInput(e);
        EXPECT_TRUE(Pump());
    });
    EXPECT_NE(out.find("###game_end###254\n"), std::string::npos) << out;
    EXPECT_FALSE(g_PendingInput.keyDown[hw::kVkF4]) << "Alt+F4 goes to the default procedure";
    Key(hw::kVkMenu, false);
    EXPECT_EQ(Captured([&] { EXPECT_EQ(Send(hw::kMsgClose, 0, 0), 0); }), "###game_end###254\n");
    EXPECT_TRUE(Pump());
}

TEST_F(WindowTest, AltEnterTogglesFullscreenOnlyWhenAllowedAndNeverBeeps) {
    EXPECT_EQ(Send(hw::kMsgSysCommand, hw::kSysCommandKeyMenu, 13), 0);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(g_DisplayResetCountdown, 1) << "the reset makes the exclusive full screen";
    EXPECT_EQ(g_SharedRunnerBlock->windowedWidth, 800);
    EXPECT_EQ(Send(hw::kMsgSysCommand, hw::kSysCommandKeyMenu, 13), 0);
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(g_MainWindow->ClientRect().Width(), 800);

    g_OptionAllowFullscreenKey = false;
    EXPECT_EQ(Send(hw::kMsgSysCommand, hw::kSysCommandKeyMenu, 13), 0);
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(Send(hw::kMsgMenuChar, 0, 0), 0x10000);

    // The input method's candidate window leaves fullscreen.
    g_OptionAllowFullscreenKey = true;
    Send(hw::kMsgSysCommand, hw::kSysCommandKeyMenu, 13);
    Send(hw::kMsgImeNotify, hw::kImeOpenCandidate, 0);
    EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(WindowTest, ButtonsCaptureTheMouseUntilTheLastIsReleased) {
    Button(1, true, 30, 40);
    Button(2, true);  // the layer numbers the middle button 2
    EXPECT_EQ(g_MouseCaptureCount, 2);
    EXPECT_TRUE(g_MainWindow->HasCapture());
    EXPECT_TRUE(g_PendingInput.mouseDown[0]);
    EXPECT_TRUE(g_PendingInput.mouseDown[2]) << "the middle button is button 3";
    EXPECT_EQ(g_InputStateBlock[0].state, kPointerPressed) << "the left button is touch slot 0";
    EXPECT_EQ(g_InputStateBlock[0].x, 30);
    Button(1, false);
    EXPECT_EQ(g_MouseCaptureCount, 1);
    EXPECT_TRUE(g_MainWindow->HasCapture());
    EXPECT_EQ(g_InputStateBlock[0].state, 0);
    Send(hw::kMsgCaptureChanged, 0, int64_t(g_MainWindow->Handle()));
    EXPECT_EQ(g_MouseCaptureCount, 1) << "the capture went to this window";
    Send(hw::kMsgCaptureChanged, 0, 0x999);
    EXPECT_EQ(g_MouseCaptureCount, 0);
    Button(2, false);
    EXPECT_EQ(g_MouseCaptureCount, 0);

    Button(5, true);
    EXPECT_TRUE(g_PendingInput.mouseDown[4]) << "X button 2";
    Button(5, false);

    // y is taken signed, x unsigned.
    Send(hw::kMsgRButtonDown, 0, hw::PackPoint(-2, -3));
    EXPECT_EQ(g_PendingInput.mouseLastButton, 2);
}

TEST_F(WindowTest, WheelMovesAndAZeroDeltaChangesNothing) {
    EXPECT_EQ(Send(hw::kMsgMouseWheel, 0, hw::PackPoint(5, 5)), 1);
    EXPECT_FALSE(g_PendingInput.wheelUp || g_PendingInput.wheelDown);
    EXPECT_EQ(Send(hw::kMsgMouseWheel, uint64_t(240) << 16, hw::PackPoint(5, 5)), 0);
    EXPECT_TRUE(g_PendingInput.wheelUp);
    EXPECT_FLOAT_EQ(g_PendingInput.wheelDeltaY, 2.0f);
    Send(hw::kMsgMouseWheel, uint64_t(uint16_t(-120)) << 16, 0);
    EXPECT_TRUE(g_PendingInput.wheelDown);
    EXPECT_FLOAT_EQ(g_PendingInput.wheelDeltaY, -1.0f);

    hw::InputEvent move;
    move.kind = hw::InputEvent::MouseMove;
    move.window = g_MainWindow->Handle();
    move.x = 123;
    move.y = 45;
    hw::PostInput(move);
    Pump();
    EXPECT_EQ(g_PendingInput.moveX, 123);
    EXPECT_EQ(g_PendingInput.moveY, 45);
}

TEST_F(WindowTest, PointersTakeFreeSlotsAndLosingFocusFreesThoseDown) {
    int32_t sx = 0, sy = 0;
    g_MainWindow->ClientToScreen(&sx, &sy);
    auto point = [&](int x, int y) { return hw::PackPoint(sx + x, sy + y); };
    EXPECT_EQ(Send(hw::kMsgPointerDown, 7, point(10, 11)), 0);
    EXPECT_EQ(g_InputStateBlock[0].pointerId, 7);
    EXPECT_EQ(g_InputStateBlock[0].x, 10) << "client coordinates";
    EXPECT_EQ(g_InputStateBlock[0].state, kPointerPressed);
    EXPECT_EQ(g_PendingInput.touchMask[0], 1u);
    Send(hw::kMsgPointerDown, 8, point(1, 1));
    Send(hw::kMsgPointerUpdate, 8, point(2, 3));
    EXPECT_EQ(g_InputStateBlock[1].state, kPointerMoved);
    EXPECT_EQ(g_FrameInput.deviceY[1], 3);
    Send(hw::kMsgPointerUp, 8, point(4, 4));
    EXPECT_EQ(g_InputStateBlock[1].pointerId, -1);
    EXPECT_EQ(g_InputStateBlock[1].state, 0);
    EXPECT_EQ(g_PendingInput.touchMask[1], 0u);

    PointerSlot before[3];
    std::memcpy(before, g_InputStateBlock, sizeof before);
    Send(hw::kMsgPointerUp, 99, point(0, 0));
    EXPECT_EQ(std::memcmp(before, g_InputStateBlock, sizeof before), 0) << "an unknown id changes no slot";

    Send(hw::kMsgKillFocus, 0, 0);
    EXPECT_EQ(g_InputStateBlock[0].pointerId, -1);
    EXPECT_EQ(g_InputStateBlock[0].state, 0);
    EXPECT_EQ(g_SharedRunnerBlock->hasFocus, 0);
}

TEST_F(WindowTest, ClientPositionAndWindowColour) {
    int32_t x = 0, y = 0;
    g_MainWindow->ClientToScreen(&x, &y);
    EXPECT_EQ(Window_GetX(), x);
    EXPECT_EQ(Window_GetY(), y);
    Window_SetColour(0x12345678u);
    EXPECT_EQ(Window_GetColour(), 0x345678u);
    Window_SetColour(0);
}

TEST_F(WindowTest, CursorConstantsAndTheMouseLock) {
    Window_SetCursor(-3);
    EXPECT_EQ(g_CurrentCursor, g_CursorTable[2]);
    EXPECT_NE(g_CurrentCursor, nullptr);
    EXPECT_EQ(hw::CurrentCursor(), g_CursorTable[2]);
    Window_SetCursor(-20);  // no shape of its own: the cross stays
    EXPECT_EQ(g_CurrentCursor, g_CursorTable[2]);
    EXPECT_EQ(Window_GetCursor(), -20);
    Window_SetCursor(-1);
    EXPECT_EQ(g_CurrentCursor, nullptr);
    Window_SetCursor(-21);
    EXPECT_EQ(g_CurrentCursor, g_CursorTable[10]);

    Window_MouseSetLocked(true);
    EXPECT_TRUE(Window_MouseGetLocked());
    EXPECT_EQ(g_CurrentCursor, nullptr) << "a locked mouse shows no cursor";
    Window_SetCursor(-3);
    EXPECT_EQ(g_CurrentCursor, nullptr);
    g_FrameInput.lockSkipSteps = 3;
    Window_MouseSetLocked(true);
    EXPECT_EQ(g_FrameInput.lockSkipSteps, 3) << "an unchanged lock changes nothing";
    Window_MouseSetLocked(false);
    EXPECT_EQ(g_FrameInput.lockSkipSteps, 10);
    EXPECT_EQ(g_CurrentCursor, g_CursorTable[2]) << "unlocking brings the stored shape back";
    Window_SetCursor(0);
}

TEST_F(WindowTest, FocusAndActivationFollowTheWindowLayer) {
    g_ActivationLogging = true;
    Key('Q', true);
    g_SharedRunnerBlock->hasFocus = 0;
    std::string log = Captured([&] {
        g_MainWindow->Focus();
        Pump();
    });
    EXPECT_EQ(g_SharedRunnerBlock->hasFocus, 1);
    EXPECT_NE(log.find("WM_SETFOCUS setting focus to true\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WM_ACTIVATEAPP when we don't have focus, setting it to 1\n"), std::string::npos) << log;
    EXPECT_FALSE(g_PendingInput.keyDown[kKeyQ]) << "activating the application clears the keys";

    g_PauseEventRequested = false;
    log = Captured([&] {
        Send(hw::kMsgActivate, hw::kActivateInactive, 0);
    });
    EXPECT_TRUE(g_PauseEventRequested);
    EXPECT_NE(log.find("WM_ACTIVATE called with wParam 0 raising pause event\n"), std::string::npos) << log;
    g_PauseEventRequested = false;
    Send(hw::kMsgActivate, hw::kActivateInactive, 0x55);
    EXPECT_FALSE(g_PauseEventRequested) << "another window of the process takes over";

    g_SharedRunnerBlock->hasFocus = 0;
    log = Captured([&] { Send(hw::kMsgNcActivate, 1, 0); });
    EXPECT_EQ(g_SharedRunnerBlock->hasFocus, 1);
    EXPECT_NE(log.find("WM_NCACTIVATE when we don't have focus, forcing focus\n"), std::string::npos) << log;

    g_ActivationLogging = false;
    EXPECT_EQ(Captured([&] { Send(hw::kMsgNcActivate, 1, 0); }), "") << "logging is off";
}

TEST_F(WindowTest, SizeMessagesActOnlyOnceTheDeviceExists) {
    g_MainWindow->SetClientSize(1000, 700);
    Pump();
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "no graphics device yet";
    EXPECT_EQ(g_RequestedCanvasSize[0], 0);

    g_GraphicsDeviceReady = true;
    g_MainWindow->SetClientSize(1024, 768);
    Pump();
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_EQ(g_RequestedCanvasSize[0], 1024);
    EXPECT_EQ(g_RequestedCanvasSize[1], 768);

    g_DisplayResetCountdown = 0;
    g_MainWindow->Minimise();
    Pump();
    EXPECT_EQ(g_RequestedCanvasSize[0], -1);
    EXPECT_EQ(g_RequestedCanvasSize[1], -1);
    EXPECT_EQ(g_DisplayResetCountdown, 1);

    g_DisplayResetCountdown = 0;
    g_GameResizePending = true;
    Send(hw::kMsgSize, 0, hw::PackPoint(640, 480));
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "the game's own resize";
    g_GameResizePending = false;
    g_WindowFlags = 0;
    Send(hw::kMsgSize, 0, hw::PackPoint(640, 480));
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "not a sizeable window";
}

TEST_F(WindowTest, SizeLimitsOfTheBlockBecomeTrackingLimits) {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    block->windowWidth = block->clientWidth + 16;
    block->windowHeight = block->clientHeight + 39;
    block->minWidth = 200;
    block->maxHeight = 900;
    hw::MinMaxInfo info;
    Send(hw::kMsgGetMinMaxInfo, 0, int64_t(reinterpret_cast<intptr_t>(&info)));
    EXPECT_EQ(info.minTrackWidth, 216);
    EXPECT_EQ(info.maxTrackHeight, 939);
    EXPECT_EQ(info.minTrackHeight, 0);
    EXPECT_EQ(info.maxTrackWidth, 0);
    EXPECT_EQ(Send(hw::kMsgEraseBackground, 0, 0), 1);
    EXPECT_EQ(Send(hw::kMsgSizing, 0, 0), 0);
}

// Device changes poll the pads (their own tests cover what a poll finds), with and without
// DirectInput; destroying the window posts the quit.
TEST_F(WindowTest, DeviceChangesPollThePadsAndDestroyPostsTheQuit) {
    g_NoDirectInput = true;
    Send(hw::kMsgDeviceChange, hw::kDeviceNodesChanged, 0);
    g_NoDirectInput = false;
    Send(hw::kMsgDeviceChange, hw::kDeviceNodesChanged, 0);

    Window_Destroy();
    EXPECT_FALSE(Window_Exists());
    EXPECT_TRUE(Pump());
}

} // namespace
