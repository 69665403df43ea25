#include "Files/Graphics_API/Graphics_Window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"

#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

int32_t g_DisplayWidth = 0, g_DisplayHeight = 0;
int32_t g_DefaultWindowedSize[2] = {-1, -1};
int32_t g_RequestedWindowPosition[2] = {-1, -1};
bool g_CentreWindowAfterReset = false;
bool g_WindowNotYetShown = true;

namespace {
std::string g_Caption;
int32_t g_CursorConstant = 0;
uint32_t g_WindowColour = 0xFF000000u;

// The client area's top-left corner in screen coordinates (0, 0 without a window).
void ClientOrigin(int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (g_MainWindow) g_MainWindow->ClientToScreen(x, y);
}

// The cursor table's entry for a constant; -1 for one without a shape of its own.
int32_t CursorEntry(int32_t constant) {
    switch (constant) {
    case 0: case -2: return 0;
    case -1: case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12: case -21: return 10;
    case -13: case -14: case -15: case -16: case -17: case -18: return 11;
    case -19: return 12;
    case -22: return 14;
    default: return -1;
    }
}

// Makes the stored constant's shape current: none while the mouse is locked.
void ApplyCursor() {
    int32_t entry = g_FrameInput.mouseLocked ? 1 : CursorEntry(g_CursorConstant);
    if (entry < 0) return;
    g_CurrentCursor = g_CursorTable[entry];
    g_CurrentCursorKind = entry == 1 ? -1 : g_CursorConstant;
    if (g_OptionShowCursor) host::window::SetCursor(g_CurrentCursor);
}

// The gap between two rectangles: 0 when they touch or overlap.
double Gap(const DisplayRect& a, const DisplayRect& b) {
    double dx = std::max({0, b.left - a.right, a.left - b.right});
    double dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return std::sqrt(dx * dx + dy * dy);
}
}

bool Window_GetFullscreen() { return g_SharedRunnerBlock && g_SharedRunnerBlock->fullscreen != 0; }

bool Window_GetBorderlessFullscreen() { return g_SharedRunnerBlock && g_SharedRunnerBlock->borderlessFullscreen != 0; }

void Window_SetFullscreen(bool on) {
    if (!g_SharedRunnerBlock || Window_GetFullscreen() == on) return;
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    host::window::Window* window = g_MainWindow;
    if (on) {
        if (window) {
            host::window::Rect client = window->ClientRect();
            block->windowedWidth = client.Width();
            block->windowedHeight = client.Height();
            window->SetStyle(kFullscreenStyle);
            window->SetFullscreen(host::window::FullscreenMode::Desktop);
        }
        block->fullscreen = 1;
        return;
    }
    block->fullscreen = 0;
    if (!window) return;
    window->SetFullscreen(host::window::FullscreenMode::Off);
    window->SetStyle(block->currentStyle);
    if (block->windowedWidth > 0 && block->windowedHeight > 0)
        window->SetClientSize(block->windowedWidth, block->windowedHeight);
}

void Window_SetCaption(const char* utf8, bool force) {
    std::string text = utf8 ? utf8 : "";
    if (!force && text == g_Caption) return;
    g_Caption = text;
    if (g_MainWindow) g_MainWindow->SetCaption(g_Caption.c_str());
}

const char* Window_GetCaption() { return g_Caption.c_str(); }

int32_t Window_GetWidth() { return g_MainWindow ? g_MainWindow->ClientRect().Width() : g_DisplayWidth; }

int32_t Window_GetHeight() { return g_MainWindow ? g_MainWindow->ClientRect().Height() : g_DisplayHeight; }

void Window_SetSize(int32_t width, int32_t height) {
    g_RequestedCanvasSize[0] = width;
    g_RequestedCanvasSize[1] = height;
    g_GameResizePending = true;
    if (g_MainWindow) g_MainWindow->SetClientSize(width, height);
}

void Window_EnsureOnDisplay() {}

void Window_MouseSet(int32_t x, int32_t y) {
    host::window::Window* window = g_MainWindow;
    if (!window || !window->HasFocus()) return;
    window->ClientToScreen(&x, &y);
    host::window::SetCursorPos(x, y);
}

int32_t Window_GetX() {
    int32_t x, y;
    ClientOrigin(&x, &y);
    return x;
}

int32_t Window_GetY() {
    int32_t x, y;
    ClientOrigin(&x, &y);
    return y;
}

void Window_SetColour(uint32_t colour) { g_WindowColour = colour | 0xFF000000u; }
uint32_t Window_GetColour() { return g_WindowColour & 0xFFFFFFu; }

void Window_SetCursor(int32_t constant) {
    g_CursorConstant = constant;
    ApplyCursor();
}

int32_t Window_GetCursor() { return g_CursorConstant; }

void Window_MouseSetLocked(bool on) {
    if ((g_FrameInput.mouseLocked != 0) == on) return;
    g_FrameInput.lockSkipSteps = 10;
    g_FrameInput.mouseLocked = on ? 1 : 0;
    ApplyCursor();
}

bool Window_MouseGetLocked() { return g_FrameInput.mouseLocked != 0; }
int32_t Window_MouseGetDeltaX() { return g_FrameInput.mouseDeltaX; }
int32_t Window_MouseGetDeltaY() { return g_FrameInput.mouseDeltaY; }
int32_t Window_MouseGetX() { return g_FrameInput.deviceX[0]; }
int32_t Window_MouseGetY() { return g_FrameInput.deviceY[0]; }

int32_t Display_PickForRect(int32_t x, int32_t y, int32_t width, int32_t height, const DisplayRect* displays,
                            int32_t count, bool nearest) {
    const DisplayRect rect{x, y, x + width, y + height};
    int32_t best = -1, closest = -1;
    int64_t bestArea = 0;
    double closestGap = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const DisplayRect& d = displays[i];
        int64_t w = int64_t(std::min(rect.right, d.right)) - std::max(rect.left, d.left);
        int64_t h = int64_t(std::min(rect.bottom, d.bottom)) - std::max(rect.top, d.top);
        if (w > 0 && h > 0) {
            if (best < 0 || w * h > bestArea) {
                best = i;
                bestArea = w * h;
            }
        } else {
            double gap = Gap(rect, d);
            if (closest < 0 || gap < closestGap) {
                closest = i;
                closestGap = gap;
            }
        }
    }
    if (best >= 0) return best;
    return nearest ? closest : -1;
}
