#pragma once
// The game window in the window layer's no-window form, with input sent through the window
// procedure as the translator delivers it, and the step's latch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "common/TestFiles.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

// Opens and closes the window around a test; the senders work between the two.
struct InputWindow {
    static void Open() {
        MarkMainThread();
        MemoryManager_Startup();
        unsetenv(kRunnerBlockVariable);
        host::window::Initialise(host::window::Backend::NoWindow);
        SharedRunnerBlock_Init();
        g_WindowWidth = 320;
        g_WindowHeight = 240;
        g_WindowFlags = 0;
        testsupport::Captured([] { Window_CreateMain(); });
        ASSERT_NE(g_MainWindow, nullptr);
        g_MainWindow->Focus();
    }
    static void Close() {
        testsupport::Captured([] { IO_Shutdown(); });
        Window_Destroy();
        host::window::Shutdown();
        SharedRunnerBlock_Release();
        g_InputRecord = g_InputPlayback = false;
    }

    // One frame's input: the main loop's copy of the pointer table, then the step's latch.
    static void Step() {
        std::memcpy(g_InputStatePrevious, g_InputStateBlock, sizeof g_InputStateBlock);
        IO_StartStep();
    }

    static intptr_t Send(uint32_t message, uint64_t wParam, int64_t lParam) {
        return MainWindowProc(g_MainWindow->Handle(), message, wParam, lParam);
    }
    static void KeyDown(uint32_t vk) { Send(host::window::kMsgKeyDown, vk, host::window::kKeyRepeatCountOne); }
    static void KeyUp(uint32_t vk) {
        Send(host::window::kMsgKeyUp, vk,
             host::window::kKeyRepeatCountOne | host::window::kKeyWasDown | host::window::kKeyReleased);
    }
    static void Char(uint32_t c) { Send(host::window::kMsgChar, c, 1); }
    static void MouseMove(int x, int y) { Send(host::window::kMsgMouseMove, 0, host::window::PackPoint(x, y)); }
    static void LeftButton(bool down, int x, int y) {
        Send(down ? host::window::kMsgLButtonDown : host::window::kMsgLButtonUp, 0, host::window::PackPoint(x, y));
    }
    static void RightButton(bool down, int x, int y) {
        Send(down ? host::window::kMsgRButtonDown : host::window::kMsgRButtonUp, 0, host::window::PackPoint(x, y));
    }
    // One notch: +1 away from the user, -1 towards.
    static void Wheel(int notches) {
        Send(host::window::kMsgMouseWheel, uint64_t(uint16_t(int16_t(notches * 120))) << 16, 0);
    }
    // A touch in client pixels; pointer messages carry screen positions.
    static void Pointer(uint32_t message, int id, int x, int y) {
        int32_t sx = x, sy = y;
        g_MainWindow->ClientToScreen(&sx, &sy);
        Send(message, uint64_t(id), host::window::PackPoint(sx, sy));
    }
};

class InputWindowTest : public ::testing::Test, protected InputWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};
