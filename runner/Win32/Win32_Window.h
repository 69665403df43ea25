#pragma once
// The game window. Until the window layer lands the runner has the no-window form: frames run,
// presents go nowhere, and the message queue carries only the runner's own messages.
#include <cstdint>

constexpr uint32_t WM_QUIT_MESSAGE = 0x0012;

struct WindowMessage {
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    bool toWindow; // false: a thread message
};

bool Window_CreateMain(int32_t width, int32_t height);
bool Window_Exists();
void Window_Destroy();
void Window_SetFocus();
void Window_ArmFrameTimer();
// Queues a message for the pump (WM_QUIT included).
void Window_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam, bool toWindow);
bool Window_PeekMessage(WindowMessage* out);
void Window_DispatchMessage(const WindowMessage& message);
void Window_HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam);
