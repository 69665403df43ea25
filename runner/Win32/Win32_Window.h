#pragma once
// The game window and its messages: creation (size, position, styles, cursor table, caption),
// the window procedure that feeds input, focus, activation and sizing into the runner, the
// shared handler the message pump also uses for thread messages, and destruction. Main thread
// only. The window comes from the host window layer, which has a no-window form without a
// display; the procedure is the same in both.
#include <cstdint>

namespace host::window {
class Window;
}

constexpr uint32_t WM_QUIT_MESSAGE = 0x0012;
// WM_SIZE as the window procedure re-sends it to the shared handler.
constexpr uint32_t WM_KW_SIZE = 0x0404;

// Styles (the shared block keeps the ones in use).
constexpr uint32_t kBorderedSizeableStyle = 0x00CF0000;
constexpr uint32_t kBorderedStyle = 0x00CA0000;
constexpr uint32_t kBorderlessStyle = 0x80080000;
constexpr uint32_t kFullscreenStyle = 0x80000000;

// Header info flags read here.
constexpr uint32_t kHeaderStartFullscreen = 0x1;
constexpr uint32_t kHeaderKeepAspect = 0x10;
constexpr uint32_t kHeaderShowCursor = 0x20;
constexpr uint32_t kHeaderSizeable = 0x40;
constexpr uint32_t kHeaderBorderless = 0x4000;

constexpr const char* kDefaultCaption = "Made with Kilnworks";

extern host::window::Window* g_MainWindow;
using CursorHandle = const void*;
extern CursorHandle g_CursorTable[16];
extern CursorHandle g_CurrentCursor;      // null hides the cursor over the client area
extern int32_t g_CurrentCursorKind;       // 0 arrow, -1 none
extern int32_t g_MouseCaptureCount;
extern bool g_ActivationLogging;          // debug_event "DebugActivation"
extern int32_t g_RequestedCanvasSize[2];  // -1 x -1: minimised
extern bool g_GameResizePending;
extern int32_t g_WallpaperOrigin[2];

struct MonitorRect {
    int32_t left, top, right, bottom;
};
// The monitors attached to the desktop in display order, and the primary one's index.
extern MonitorRect g_MonitorRects[16];
extern int32_t g_MonitorCount;
extern int32_t g_PrimaryMonitor;

// Options of the data file that the window reads (the options chunk fills them).
extern bool g_OptionShowCursor;
extern bool g_OptionAllowFullscreenKey;
// The step reads the system's cursor position in place of the last mouse-move message.
extern bool g_OptionSystemCursorPosition;

// The size steps of window creation: a width wider than the screen becomes the screen width
// (the height following with keepAspect), then a height above the available height becomes
// it (the width following with keepAspect). Single precision, truncated.
void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t availableHeight, bool keepAspect);
// The wallpaper area: the union of the monitors (span), the numbered one when it exists, else
// the primary one.
MonitorRect Window_WallpaperArea(const MonitorRect* monitors, int32_t count, int32_t primary, int32_t mode,
                                 int32_t number);

// Creates the window; on failure g_MainWindow stays null.
void Window_CreateMain();
// The window procedure. Every message not handled ends in the default procedure.
intptr_t MainWindowProc(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);
// The shared handler: also gets every message posted to the thread.
void Window_HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void Window_OnKeyDown(uint32_t virtualKey, bool repeat);
void Window_OnKeyUp(uint32_t virtualKey);
void Window_BringToFront();
// The live-wallpaper mouse hook: there is no system-wide hook here, so frames keep coming from
// the main loop; switching on logs as the hook would.
void Window_HookMouse(bool on);
void Window_ArmFrameTimer();
bool Window_Exists();
void Window_SetFocus();
// Destroys the main window (the procedure gets WM_DESTROY).
void Window_Destroy();
