#include "Win32/Win32_Window.h"

#include <deque>

namespace {
bool g_WindowExists = false;
std::deque<WindowMessage> g_Messages;
} // namespace

bool Window_CreateMain(int32_t, int32_t) {
    g_WindowExists = false;
    g_Messages.clear();
    return true;
}

bool Window_Exists() { return g_WindowExists; }
void Window_Destroy() { g_WindowExists = false; }
void Window_SetFocus() {}
void Window_ArmFrameTimer() {}

void Window_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam, bool toWindow) {
    g_Messages.push_back(WindowMessage{message, wParam, lParam, toWindow});
}

bool Window_PeekMessage(WindowMessage* out) {
    if (g_Messages.empty()) return false;
    *out = g_Messages.front();
    g_Messages.pop_front();
    return true;
}

void Window_DispatchMessage(const WindowMessage&) {}
void Window_HandleMessage(uint32_t, uint64_t, int64_t) {}
