#include "Files/Graphics_API/Graphics_Window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"

#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

int32_t g_DisplayWidth = 0, g_DisplayHeight = 0;
int32_t g_DefaultWindowedSize[2] = {-1, -1};
int32_t g_RequestedWindowPosition[2] = {-1, -1};
bool g_CentreWindowAfterReset = false;
bool g_WindowNotYetShown = true;

namespace hw = host::window;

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

bool DisplayResetPending() { return g_DisplayResetCountdown != 0; }
void RequestDisplayReset() { g_DisplayResetCountdown = 1; }

// The height of the caption of a style: what its frame adds on top beyond the bottom border.
int32_t CaptionHeight(uint32_t style) {
    hw::Rect f = hw::FrameExtents(style);
    return f.top - f.bottom;
}

int32_t CaptionOfWindowedStyle() {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    return block && block->currentStyle == block->borderedStyle ? CaptionHeight(block->currentStyle) : 0;
}

// The outer rectangle that keeps the client area in place under `style`: for a popup the
// client's screen rectangle; for a framed style the client size grown by the frame at the
// window's top-left. A non-null `size` replaces the client size.
hw::Rect RectKeepingClient(hw::Window* window, uint32_t style, const int32_t* size) {
    hw::Rect outer = window->WindowRect(), client = window->ClientRect();
    int32_t width = size ? size[0] : client.Width(), height = size ? size[1] : client.Height();
    hw::Rect f = hw::FrameExtents(style);
    if (f.left == 0 && f.top == 0 && f.right == 0 && f.bottom == 0) {
        int32_t caption = CaptionHeight(window->Style());
        int32_t left = outer.left + (outer.Width() - client.Width()) / 2;
        int32_t top = outer.top + (outer.Height() - client.Height() - caption) / 2 + caption;
        return {left, top, left + width, top + height};
    }
    return {outer.left, outer.top, outer.left + width + f.left + f.right, outer.top + height + f.top + f.bottom};
}

// Restyles the window and places it: the display reset that follows fits the swap chain.
void ApplyStyleAndRect(hw::Window* window, uint32_t style, const hw::Rect& rect) {
    RequestDisplayReset();
    window->SetStyle(style | hw::kStyleVisible);
    window->SetWindowRect(rect.left, rect.top, rect.Width(), rect.Height());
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

void Window_EnableBorderlessFullscreen(bool on) {
    if (g_SharedRunnerBlock) g_SharedRunnerBlock->borderlessFullscreen = on ? 1 : 0;
}

void Window_SetFullscreen(bool on) {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    if (!block || Window_GetFullscreen() == on) return;
    hw::Window* window = g_MainWindow;
    if (on && window) {
        hw::Rect client = window->ClientRect();
        block->windowedWidth = client.Width();
        block->windowedHeight = client.Height();
    }
    block->fullscreen = on ? 1 : 0;
    if (!block->borderlessFullscreen || !window) {
        RequestDisplayReset();
        return;
    }
    uint32_t style = on ? block->borderlessStyle : block->currentStyle;
    const int32_t saved[2] = {block->windowedWidth, block->windowedHeight};
    bool restoreSize = !on && saved[0] > 0 && saved[1] > 0;
    ApplyStyleAndRect(window, style, RectKeepingClient(window, style, restoreSize ? saved : nullptr));
}

bool Window_GetShowBorder() {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    return block && block->currentStyle == block->borderedStyle;
}

void Window_SetShowBorder(bool show) {
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    if (!block) return;
    uint32_t style = show ? block->borderedStyle : block->borderlessStyle;
    if (style == block->currentStyle) return;
    hw::Window* window = g_MainWindow;
    hw::Rect rect = window ? RectKeepingClient(window, style, nullptr) : hw::Rect{};
    block->currentStyle = style;
    if (Window_GetFullscreen()) return;
    if (window) ApplyStyleAndRect(window, style, rect);
    else RequestDisplayReset();
}

void Window_Minimise() {
    if (g_MainWindow) g_MainWindow->Minimise();
}

void Window_Restore() {
    if (g_MainWindow) g_MainWindow->Restore();
}

// The window procedure applies the limits when the user resizes; the window layer needs them
// ahead of that.
static void SetLimit(int32_t SharedRunnerBlock::*field, int32_t value) {
    if (!g_SharedRunnerBlock) return;
    g_SharedRunnerBlock->*field = value;
    if (g_MainWindow) g_MainWindow->UpdateSizeLimits();
}

void Window_SetMinWidth(int32_t value) { SetLimit(&SharedRunnerBlock::minWidth, value); }
void Window_SetMaxWidth(int32_t value) { SetLimit(&SharedRunnerBlock::maxWidth, value); }
void Window_SetMinHeight(int32_t value) { SetLimit(&SharedRunnerBlock::minHeight, value); }
void Window_SetMaxHeight(int32_t value) { SetLimit(&SharedRunnerBlock::maxHeight, value); }

void Window_SetCaption(const char* utf8, bool force) {
    std::string text = utf8 ? utf8 : "";
    if (!force && text == g_Caption) return;
    g_Caption = text;
    if (g_MainWindow) g_MainWindow->SetCaption(g_Caption.c_str());
}

const char* Window_GetCaption() { return g_Caption.c_str(); }

// The window layer's client query cannot fail; a runner without a window (its creation failed,
// or a test of the back end) draws at the display window size, so that size is the answer.
int32_t Window_GetWidth() { return g_MainWindow ? g_MainWindow->ClientRect().Width() : g_DisplayWidth; }

int32_t Window_GetHeight() { return g_MainWindow ? g_MainWindow->ClientRect().Height() : g_DisplayHeight; }

void Window_SetPosition(int32_t x, int32_t y) {
    hw::Window* window = g_MainWindow;
    if (Window_GetFullscreen() || g_Wallpaper || !window) return;
    int32_t caption = CaptionOfWindowedStyle();
    hw::Rect outer = window->WindowRect(), client = window->ClientRect();
    int32_t left = x - (outer.Width() - client.Width()) / 2;
    int32_t top = y - ((outer.Height() - client.Height() - caption) / 2 + caption);
    if (DisplayResetPending()) {
        g_RequestedWindowPosition[0] = left;
        g_RequestedWindowPosition[1] = top;
        return;
    }
    window->SetWindowRect(left, top, outer.Width(), outer.Height());
}

void Window_SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    if (Window_GetWidth() == width && Window_GetHeight() == height) return;
    g_GameResizePending = true;
    g_RequestedCanvasSize[0] = width;
    g_RequestedCanvasSize[1] = height;
    if (Window_GetFullscreen()) return;
    RequestDisplayReset();
    GR_ApplyRequestedWindowSize();
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
}

void Window_Center() {
    hw::Window* window = g_MainWindow;
    if (Window_GetFullscreen() || g_Wallpaper || !window) return;
    hw::Rect outer = window->WindowRect();
    window->SetWindowRect((Display_GetWidth() - outer.Width()) / 2, (Display_GetHeight() - outer.Height()) / 2,
                          outer.Width(), outer.Height());
    if (DisplayResetPending()) g_CentreWindowAfterReset = true;
}

int32_t Window_GetWindowedWidth() { return g_DefaultWindowedSize[0]; }
int32_t Window_GetWindowedHeight() { return g_DefaultWindowedSize[1]; }

int32_t Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<double>& out) {
    out.clear();
    int32_t count = 0;
    for (int d = 0; d < hw::DisplayCount(); ++d) {
        hw::Rect r = hw::DisplayBounds(d);
        if (r.Width() <= 0 || r.Height() <= 0) continue;  // not attached to the desktop
        int32_t left = std::max(x1, r.left), top = std::max(y1, r.top);
        int32_t right = std::min(x2, r.right), bottom = std::min(y2, r.bottom);
        if (left < right && top < bottom) out.insert(out.end(), {double(left), double(top), double(right), double(bottom)});
        else out.insert(out.end(), 4, 0.0);
        out.insert(out.end(), {double(r.left), double(r.top), double(r.right), double(r.bottom)});
        ++count;
    }
    return count;
}

void Window_EnsureOnDisplay() {
    if (!g_SharedRunnerBlock) return;
    int32_t x = Window_GetX(), y = Window_GetY();
    int32_t width = g_SharedRunnerBlock->clientWidth, height = g_SharedRunnerBlock->clientHeight;
    std::vector<double> list;
    int32_t count = Window_GetVisibleRects(x, y, x + width, y + height, list);
    std::vector<DisplayRect> displays(static_cast<size_t>(count));
    for (size_t i = 0; i < displays.size(); ++i) {
        const double* d = &list[i * 8 + 4];
        displays[i] = {int32_t(d[0]), int32_t(d[1]), int32_t(d[2]), int32_t(d[3])};
    }
    if (Display_PickForRect(x, y, width, height, displays.data(), count, false) >= 0) return;
    int32_t nearest = Display_PickForRect(x, y, width, height, displays.data(), count, true);
    if (nearest < 0) return;
    const DisplayRect& d = displays[size_t(nearest)];
    if (x + width <= d.left) x = d.left;
    else if (x >= d.right) x = d.right - width;
    if (y + height <= d.top) y = d.top;
    else if (y >= d.bottom) y = d.bottom - height;
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
}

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
