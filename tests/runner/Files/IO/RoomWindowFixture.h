#pragma once
// A shown 640 x 480 main window of the no-window form over an application surface and shared
// block of the same size, no views: window points are room points. For the step's mouse and
// gesture phases.
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

struct RoomWindow {
    SharedRunnerBlock block{};
    host::window::Window* window = nullptr;

    void Open() {
        host::window::Initialise(host::window::Backend::NoWindow);
        SharedRunnerBlock_SetDefaults(&block);
        block.clientWidth = 640;
        block.clientHeight = 480;
        g_SharedRunnerBlock = &block;
        g_DisplayWidth = 640;
        g_DisplayHeight = 480;
        g_ApplicationSurfaceWidth = 640;
        g_ApplicationSurfaceHeight = 480;
        Port_InitAll();
        host::window::CreateParams params;
        params.width = 640;
        params.height = 480;
        window = host::window::Window::Create(params);
        window->Show();
        g_MainWindow = window;
    }
    void Close() {
        g_MainWindow = nullptr;
        host::window::Shutdown();
        g_SharedRunnerBlock = nullptr;
        g_DisplayWidth = g_DisplayHeight = 0;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
    }
};
