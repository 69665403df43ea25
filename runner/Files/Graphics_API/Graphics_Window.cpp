#include "Files/Graphics_API/Graphics_Window.h"

#include <string>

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
