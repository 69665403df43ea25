#include "Win32/Win32_Window.h"

#include <cstdarg>
#include <cstdio>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/Gamepad_DInput.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Splash.h"
#include "host/window/Window.h"

namespace hw = host::window;

hw::Window* g_MainWindow = nullptr;
CursorHandle g_CursorTable[16] = {};
CursorHandle g_CurrentCursor = nullptr;
int32_t g_CurrentCursorKind = -1;
int32_t g_MouseCaptureCount = 0;
bool g_ActivationLogging = false;
int32_t g_RequestedCanvasSize[2] = {-1, -1};
bool g_GameResizePending = false;
int32_t g_WallpaperOrigin[2] = {0, 0};
MonitorRect g_MonitorRects[16] = {};
int32_t g_MonitorCount = 0;
int32_t g_PrimaryMonitor = 0;
bool g_OptionShowCursor = true;
bool g_OptionSystemCursorPosition = false;
bool g_OptionAllowFullscreenKey = true;

namespace {

bool g_MouseHooked = false;

// Lines of the focus and activation log: on the debug console while activation logging is on.
void ActivationLog(const char* format, ...) {
    if (!g_ActivationLogging) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_DebugConsole.Output("%s", text);
}

intptr_t DefaultProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    return hw::DefaultProcedure(hw::Message{window, message, wParam, lParam});
}

intptr_t ProcedureAdapter(void*, const hw::Message& m) { return MainWindowProc(m.window, m.message, m.wParam, m.lParam); }

uint32_t LowWord(uint64_t value) { return uint32_t(value & 0xFFFF); }

void KeyDown(uint64_t wParam, int64_t lParam) {
    uint32_t key = uint32_t(wParam);
    // The input method's process key and 0xF2 come with a real key of their own.
    if (key == hw::kVkProcessKey || key == 0xF2) return;
    bool repeat = (lParam & hw::kKeyWasDown) != 0;
    Window_OnKeyDown(key, repeat);
    if (uint32_t side = hw::ModifierSideKey(key, lParam)) Window_OnKeyDown(side, repeat);
}

void KeyUp(uint64_t wParam, int64_t lParam) {
    uint32_t key = uint32_t(wParam);
    Window_OnKeyUp(key);
    if (uint32_t side = hw::ModifierSideKey(key, lParam)) Window_OnKeyUp(side);
}

int32_t ButtonOf(uint32_t message, uint64_t wParam) {
    switch (message) {
    case hw::kMsgLButtonDown:
    case hw::kMsgLButtonUp:
    case hw::kMsgNcLButtonUp: return 1;
    case hw::kMsgRButtonDown:
    case hw::kMsgRButtonUp:
    case hw::kMsgNcRButtonUp: return 2;
    case hw::kMsgMButtonDown:
    case hw::kMsgMButtonUp:
    case hw::kMsgNcMButtonUp: return 3;
    default: return (wParam & 0x10000) ? 4 : 5;
    }
}

void MouseButtonDown(int32_t button, int64_t lParam) {
    if (!g_Wallpaper && ++g_MouseCaptureCount == 1 && g_MainWindow) g_MainWindow->SetCapture();
    IO_OnMouseButtonDown(button, int32_t(lParam & 0xFFFF), hw::PointY(lParam));
}

void MouseButtonUp(int32_t button, int64_t lParam) {
    if (!g_Wallpaper && g_MouseCaptureCount > 0 && --g_MouseCaptureCount == 0 && g_MainWindow)
        g_MainWindow->ReleaseCapture();
    IO_OnMouseButtonUp(button, int32_t(lParam & 0xFFFF), hw::PointY(lParam));
}

// True when a touch slot took the message.
bool PointerMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    int32_t id = int32_t(LowWord(wParam));
    int32_t x = hw::PointX(lParam), y = hw::PointY(lParam);
    if (g_MainWindow) g_MainWindow->ScreenToClient(&x, &y);
    int slot = -1;
    for (int i = 0; i < kPointerSlots && slot < 0; ++i) {
        const PointerSlot& p = g_InputStateBlock[i];
        if (message == hw::kMsgPointerDown ? p.state >= 0 : p.pointerId == id) slot = i;
    }
    if (slot < 0) return false;
    PointerSlot& p = g_InputStateBlock[slot];
    p.x = x;
    p.y = y;
    bool down = true;
    if (message == hw::kMsgPointerDown) {
        p.pointerId = id;
        p.state = kPointerPressed;
    } else if (message == hw::kMsgPointerUpdate) {
        p.state = kPointerMoved;
    } else {
        p.pointerId = -1;
        p.state = 0;
        down = false;
    }
    if (slot < kMouseDevices) {
        g_FrameInput.deviceX[slot] = x;
        g_FrameInput.deviceY[slot] = y;
        g_PendingInput.touchMask[slot] = down ? kTouchDown : 0;
    }
    return true;
}

void FreeDownPointers() {
    for (PointerSlot& p : g_InputStateBlock) {
        if (p.state & 2) {
            p.pointerId = -1;
            p.state = 0;
        }
    }
}

void KwSize(uint64_t wParam, int64_t lParam) {
    if (!g_GraphicsDeviceReady) return;
    int32_t width = int32_t(lParam & 0xFFFF), height = int32_t((lParam >> 16) & 0xFFFF);
    if (Window_GetFullscreen()) {
        ActivationLog("KW_Size missed setting canvas width height to %d by %d wParam %d User request %d\n", width, height,
                      int(wParam), int(g_GameResizePending));
        return;
    }
    if (!(g_WindowFlags & kHeaderSizeable) || g_GameResizePending) return;
    if (width != 0 && height != 0) {
        g_RequestedCanvasSize[0] = width;
        g_RequestedCanvasSize[1] = height;
        ActivationLog("KW_Size setting canvas width height to %d by %d\n", width, height);
    } else {
        g_RequestedCanvasSize[0] = g_RequestedCanvasSize[1] = -1;
    }
    g_DisplayResetCountdown = 1;
}

void NcActivate(uint64_t wParam) {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    if (!block) return;
    if (wParam == 1 && block->hasFocus == 0) {
        ActivationLog("WM_NCACTIVATE when we don't have focus, forcing focus\n");
        block->hasFocus = 1;
        if (g_MainWindow) g_MainWindow->Focus();
    } else {
        ActivationLog("WM_NCACTIVATE when we do already have focus\n");
    }
    if (block->fullscreen && !block->borderlessFullscreen && !block->exclusiveFullscreenActive) {
        ActivationLog("Trying to reset display as we're not in fullscreen but should be\n");
        if (g_MainWindow && g_MainWindow->IsMinimised()) {
            ActivationLog("Restoring minimized window before retrying fullscreen\n");
            g_MainWindow->Restore();
        }
        g_DisplayResetCountdown = 1;
    }
}

void GetMinMaxInfo(int64_t lParam) {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    auto* info = reinterpret_cast<hw::MinMaxInfo*>(static_cast<intptr_t>(lParam));
    if (!block || !info || block->clientWidth < 1) return;
    int32_t frameWidth = block->windowWidth - block->clientWidth;
    int32_t frameHeight = block->windowHeight - block->clientHeight;
    if (block->minWidth > 0) info->minTrackWidth = block->minWidth + frameWidth;
    if (block->minHeight > 0) info->minTrackHeight = block->minHeight + frameHeight;
    if (block->maxHeight > 0) info->maxTrackHeight = block->maxHeight + frameHeight;
    if (block->maxWidth > 0) info->maxTrackWidth = block->maxWidth + frameWidth;
}

void SetFocusByte(uint8_t value) {
    if (g_SharedRunnerBlock) g_SharedRunnerBlock->hasFocus = value;
}

void ListMonitors() {
    g_MonitorCount = 0;
    g_PrimaryMonitor = 0;
    int count = hw::DisplayCount();
    for (int d = 0; d < count && g_MonitorCount < 16; ++d) {
        hw::Rect r = hw::DisplayBounds(d);
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        if (d == hw::PrimaryDisplay()) g_PrimaryMonitor = g_MonitorCount;
        g_MonitorRects[g_MonitorCount++] = MonitorRect{r.left, r.top, r.right, r.bottom};
    }
}

void FillCursorTable() {
    using C = hw::SystemCursor;
    const C kinds[16] = {C::Arrow,    C::Arrow,  C::Cross, C::IBeam, C::SizeNESW,    C::SizeNS, C::SizeNWSE, C::SizeWE,
                         C::UpArrow,  C::Wait,   C::Hand,  C::No,    C::AppStarting, C::Help,   C::SizeAll,  C::Arrow};
    for (int i = 0; i < 16; ++i) g_CursorTable[i] = (i == 1 || i == 15) ? nullptr : hw::LoadSystemCursor(kinds[i]);
}

} // namespace

void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t availableHeight, bool keepAspect) {
    if (*width > screenWidth) {
        if (keepAspect) *height = int32_t(float(screenWidth) / float(*width) * float(*height));
        *width = screenWidth;
    }
    if (*height > availableHeight) {
        if (keepAspect) *width = int32_t(float(availableHeight) / float(*height) * float(*width));
        *height = availableHeight;
    }
}

MonitorRect Window_WallpaperArea(const MonitorRect* monitors, int32_t count, int32_t primary, int32_t mode,
                                 int32_t number) {
    if (count <= 0) return MonitorRect{0, 0, 0, 0};
    if (mode == 2) {
        MonitorRect all = monitors[0];
        for (int32_t i = 1; i < count; ++i) {
            if (monitors[i].left < all.left) all.left = monitors[i].left;
            if (monitors[i].top < all.top) all.top = monitors[i].top;
            if (monitors[i].right > all.right) all.right = monitors[i].right;
            if (monitors[i].bottom > all.bottom) all.bottom = monitors[i].bottom;
        }
        return all;
    }
    if (mode == 1 && number >= 0 && number < count) return monitors[number];
    return monitors[primary >= 0 && primary < count ? primary : 0];
}

void Window_CreateMain() {
    // A headless run never opens a window on a display, even when one is there.
    hw::Initialise(g_Headless ? hw::Backend::NoWindow : hw::Backend::Auto);
    Gamepad_CreateDInputSlots();
    g_MainWindow = nullptr;
    g_MouseCaptureCount = 0;
    g_WallpaperOrigin[0] = g_WallpaperOrigin[1] = 0;
    // No desktop worker window exists here: a wallpaper is a top-level window over its area.
    if (g_Wallpaper) ListMonitors();

    hw::Rect screen = hw::DisplayBounds(hw::PrimaryDisplay());
    int32_t screenWidth = screen.Width(), screenHeight = screen.Height();
    if (!g_SharedRunnerBlock) SharedRunnerBlock_Init();
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    uint32_t flags = g_WindowFlags;
    int32_t x = 0, y = 0, outerWidth = 0, outerHeight = 0;

    if (g_OwnRunnerBlock) {
        if (g_Wallpaper) {
            int32_t mode = g_MonitorChoice == MONITOR_SPAN ? 2 : g_MonitorChoice == MONITOR_INDEX ? 1 : 0;
            MonitorRect area = Window_WallpaperArea(g_MonitorRects, g_MonitorCount, g_PrimaryMonitor, mode, g_MonitorIndex);
            g_WallpaperOrigin[0] = area.left;
            g_WallpaperOrigin[1] = area.top;
            g_WindowWidth = area.right - area.left;
            g_WindowHeight = area.bottom - area.top;
            screenWidth = g_WindowWidth;
            screenHeight = g_WindowHeight;
        }
        int32_t width = g_WindowWidth, height = g_WindowHeight;
        uint32_t bordered = (flags & kHeaderSizeable) ? kBorderedSizeableStyle : kBorderedStyle;
        hw::Rect frame = hw::FrameExtents(bordered);
        bool borderless = (flags & kHeaderBorderless) || g_Wallpaper;
        int32_t available = borderless ? screenHeight : screenHeight - (frame.top + frame.bottom);
        Window_FitToScreen(&width, &height, screenWidth, available, (flags & kHeaderKeepAspect) != 0);
        block->clientWidth = block->windowWidth = width;
        block->clientHeight = block->windowHeight = height;
        block->borderedStyle = bordered;
        block->borderlessStyle = kBorderlessStyle;
        block->currentStyle = borderless ? kBorderlessStyle : bordered;
        if ((flags & kHeaderStartFullscreen) || g_Wallpaper) {
            block->windowedWidth = g_WindowWidth;
            block->windowedHeight = g_WindowHeight;
            block->createStyle = kFullscreenStyle;
        } else {
            block->createStyle = block->currentStyle;
        }
        g_DisplayWidth = g_WindowWidth;
        g_DisplayHeight = g_WindowHeight;
    } else {
        block->windowWidth = block->clientWidth;
        block->windowHeight = block->clientHeight;
        g_DisplayWidth = g_WindowWidth = block->clientWidth;
        g_DisplayHeight = g_WindowHeight = block->clientHeight;
    }

    // The runner carries no icon resources here: the window keeps the desktop's default icon.

    hw::Rect frame = hw::FrameExtents(block->createStyle);
    if (g_OwnRunnerBlock) {
        g_SilentConsole.Output("AdjustWindowRectEx\n");
        outerWidth = block->clientWidth + frame.left + frame.right;
        outerHeight = block->clientHeight + frame.top + frame.bottom;
        x = (screenWidth - outerWidth) / 2 + g_WallpaperOrigin[0];
        y = (screenHeight - outerHeight) / 2 + g_WallpaperOrigin[1];
        block->windowWidth = outerWidth;
        block->windowHeight = outerHeight;
        block->windowX = x;
        block->windowY = y;
    } else {
        outerWidth = block->clientWidth + frame.left + frame.right;
        outerHeight = block->clientHeight + frame.top + frame.bottom;
        x = block->windowX - frame.left;
        y = block->windowY - frame.top;
        block->windowWidth = outerWidth;
        block->windowHeight = outerHeight;
    }

    g_SilentConsole.Output("RegisterClassEx\n");
    g_SilentConsole.Output("CreateWindowEx\n");
    hw::CreateParams params;
    params.title = "";
    params.x = x;
    params.y = y;
    params.width = outerWidth;
    params.height = outerHeight;
    params.style = block->createStyle;
    params.layered = g_Wallpaper;
    params.procedure = ProcedureAdapter;
    hw::Window* window = hw::Window::Create(params);
    if (!window) {
        g_OutputConsole.Output("Failed to create mainwindow\n");
        return;
    }
    g_MainWindow = window;
    // Shown now but kept off screen until its first frame is presented.
    window->SetCloaked(true);
    if (!g_OwnRunnerBlock && block->placement.length == sizeof(WindowPlacementRecord)) {
        const WindowPlacementRecord& p = block->placement;
        window->SetPlacement(hw::Placement{p.showCommand, {p.normalLeft, p.normalTop, p.normalRight, p.normalBottom}});
    }
    window->Show();
    block->windowHandle = window->Handle();
    Window_SetCaption(kDefaultCaption, true);

    if ((flags & kHeaderShowCursor) && g_OptionShowCursor) {
        g_CurrentCursor = hw::LoadSystemCursor(hw::SystemCursor::Arrow);
        g_CurrentCursorKind = 0;
    } else {
        g_CurrentCursor = nullptr;
        g_CurrentCursorKind = -1;
    }
    hw::SetCursor(g_CurrentCursor);
    FillCursorTable();
}

intptr_t MainWindowProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case hw::kMsgDestroy:
        hw::PostQuitMessage(0);
        break;
    case hw::kMsgSize:
        Window_HandleMessage(WM_KW_SIZE, wParam, lParam);
        break;
    case hw::kMsgActivate:
        Window_HandleMessage(message, wParam, lParam);
        if (g_MainWindow && !Window_GetBorderlessFullscreen() && Window_GetFullscreen()) {
            if (LowWord(wParam) != 0)
                g_MainWindow->Restore();
            else
                g_MainWindow->Minimise();
        }
        break;
    case hw::kMsgSetFocus:
        ActivationLog("WM_SETFOCUS setting focus to true\n");
        SetFocusByte(1);
        break;
    case hw::kMsgKillFocus:
        ActivationLog("WM_KILLFOCUS setting focus to false\n");
        SetFocusByte(0);
        FreeDownPointers();
        break;
    case hw::kMsgClose:
        Window_HandleMessage(message, wParam, lParam);
        return 0;
    case hw::kMsgEraseBackground:
        return 1;
    case hw::kMsgActivateApp: {
        bool focus = g_SharedRunnerBlock && g_SharedRunnerBlock->hasFocus;
        ActivationLog(focus ? "WM_ACTIVATEAPP when we do already have focus, setting it to %d\n"
                            : "WM_ACTIVATEAPP when we don't have focus, setting it to %d\n",
                      int(wParam != 0));
        Window_HandleMessage(message, wParam, lParam);
        SetFocusByte(wParam != 0 ? 1 : 0);
        break;
    }
    case hw::kMsgSetCursor:
        if ((lParam & 0xFFFF) != hw::kHitClient) break;
        hw::SetCursor(g_OptionShowCursor ? g_CurrentCursor : nullptr);
        return 1;
    case hw::kMsgGetMinMaxInfo:
        GetMinMaxInfo(lParam);
        break;
    case hw::kMsgNcActivate:
        NcActivate(wParam);
        break;
    case hw::kMsgSysKeyDown:
        if (wParam == hw::kVkF4) break;  // Alt+F4: the default procedure closes the window
        KeyDown(wParam, lParam);
        return 0;
    case hw::kMsgKeyDown:
        KeyDown(wParam, lParam);
        return 0;
    case hw::kMsgKeyUp:
    case hw::kMsgSysKeyUp:
        KeyUp(wParam, lParam);
        return 0;
    case hw::kMsgChar:
        Window_HandleMessage(message, wParam, lParam);
        return 0;
    case hw::kMsgSysCommand:
        if (wParam != hw::kSysCommandKeyMenu || lParam != 13) break;
        if (g_OptionAllowFullscreenKey) {
            ActivationLog("Toggle fullscreen\n");
            Window_SetFullscreen(!Window_GetFullscreen());
        }
        return 0;  // Alt+Enter never beeps
    case hw::kMsgMenuChar:
        return 0x10000;
    case hw::kMsgMouseMove:
    case hw::kMsgDeviceChange:
        Window_HandleMessage(message, wParam, lParam);
        break;
    case hw::kMsgLButtonDown:
    case hw::kMsgRButtonDown:
    case hw::kMsgMButtonDown:
    case hw::kMsgXButtonDown:
        MouseButtonDown(ButtonOf(message, wParam), lParam);
        break;
    case hw::kMsgLButtonUp:
    case hw::kMsgRButtonUp:
    case hw::kMsgMButtonUp:
    case hw::kMsgXButtonUp:
    case hw::kMsgNcLButtonUp:
    case hw::kMsgNcRButtonUp:
    case hw::kMsgNcMButtonUp:
    case hw::kMsgNcXButtonUp:
        MouseButtonUp(ButtonOf(message, wParam), lParam);
        break;
    case hw::kMsgMouseWheel:
        if (int16_t(uint16_t(wParam >> 16)) == 0) return 1;
        Window_HandleMessage(message, wParam, lParam);
        return 0;
    case hw::kMsgSizing:
    case hw::kMsgExitSizeMove:
        return 0;
    case hw::kMsgCaptureChanged:
        if (uint64_t(lParam) != window) g_MouseCaptureCount = 0;
        break;
    case hw::kMsgPointerDown:
    case hw::kMsgPointerUpdate:
    case hw::kMsgPointerUp:
        if (PointerMessage(message, wParam, lParam)) return 0;
        break;
    case hw::kMsgImeNotify:
        if (wParam == hw::kImeOpenCandidate) Window_SetFullscreen(false);
        break;
    case hw::kMsgDpiChanged:
        ActivationLog("WM_DPICHANGED  %d %d\n", int(LowWord(wParam)), int(LowWord(wParam >> 16)));
        break;
    default: break;
    }
    return DefaultProc(window, message, wParam, lParam);
}

void Window_HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case hw::kMsgActivate:
        if (LowWord(wParam) == 0 && lParam == 0) {
            ActivationLog("WM_ACTIVATE called with wParam %d raising pause event\n", int(wParam));
            RequestPauseEvent();
        } else {
            ActivationLog("WM_ACTIVATE called with wParam %d being ignored\n", int(wParam));
        }
        break;
    case hw::kMsgClose:
        g_OutputConsole.Output("###game_end###254\n");
        hw::PostQuitMessage(0);
        break;
    case hw::kMsgActivateApp:
        IO_ResetKeyboard();
        IO_MouseResetDevice(0);
        break;
    case hw::kMsgChar:
        IO_OnChar(uint32_t(wParam));
        break;
    case hw::kMsgMouseMove:
        g_PendingInput.moveX = hw::PointX(lParam);
        g_PendingInput.moveY = hw::PointY(lParam);
        break;
    case hw::kMsgMouseWheel: {
        int32_t delta = int16_t(uint16_t(wParam >> 16));
        g_PendingInput.wheelDeltaX = 0.0f;
        g_PendingInput.wheelDeltaY = float(delta) / 120.0f;
        bool handled = false;
        if (delta > 0) IO_OnMouseWheelUp(&handled);
        if (delta < 0) IO_OnMouseWheelDown(&handled);
        break;
    }
    case hw::kMsgDeviceChange:
        Joystick_PollLegacy();
        XInput_PollDevices();
        if (!g_NoDirectInput) DInput_PollDevices();
        break;
    case WM_KW_SIZE:
        KwSize(wParam, lParam);
        break;
    default: break;
    }
}

void Window_OnKeyDown(uint32_t virtualKey, bool repeat) { IO_OnKeyDown(virtualKey, repeat); }

void Window_OnKeyUp(uint32_t virtualKey) { IO_OnKeyUp(virtualKey); }

void Window_BringToFront() {
    if (!g_MainWindow) return;
    g_MainWindow->Show();
    g_MainWindow->Raise();
}

void Window_HookMouse(bool on) {
    if (on && !g_MouseHooked) {
        g_OutputConsole.Output("#######!!!!!####### Hooking Mouse Input\n");
        g_MouseHooked = true;
    } else if (!on) {
        g_MouseHooked = false;
    }
}

// Frames come from the main loop: there is no hook that would need a timer to pace them.
void Window_ArmFrameTimer() {}

bool Window_Exists() { return g_MainWindow != nullptr; }

void Window_SetFocus() {
    if (g_MainWindow) g_MainWindow->Focus();
}

void Window_Destroy() {
    g_MouseHooked = false;
    hw::Window* window = g_MainWindow;
    g_MainWindow = nullptr;
    if (window) window->Destroy();
}
