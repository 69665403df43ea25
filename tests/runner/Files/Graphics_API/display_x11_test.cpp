// With a display (Xvfb), a frame drawn into the screen target reaches the game window's SDL
// surface, and the window, kept off screen until then, shows with it. Skipped when Xvfb is not
// installed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "common/VirtualDisplay.h"
#include "host/gpu/Display.h"
#include "host/window/Window.h"

namespace hw = host::window;

TEST(DisplayOnXvfb, FramesReachTheWindow) {
    testsupport::VirtualDisplay display;
    if (!display.Start()) GTEST_SKIP() << "Xvfb is not installed";
    setenv("DISPLAY", display.Name().c_str(), 1);
    unsetenv("KILNWORKS_NO_WINDOW");
    unsetenv("SDL_VIDEODRIVER");
    MarkMainThread();
    MemoryManager_Startup();
    ASSERT_EQ(hw::Initialise(hw::Backend::Sdl), hw::Backend::Sdl);
    SharedRunnerBlock block{};
    SharedRunnerBlock_SetDefaults(&block);
    g_SharedRunnerBlock = &block;
    g_OwnRunnerBlock = 1;
    hw::CreateParams params;
    params.width = 320;
    params.height = 240;
    hw::Window* window = hw::Window::Create(params);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Native(), nullptr);
    window->SetCloaked(true);
    window->Show();
    g_MainWindow = window;
    ASSERT_EQ(GR_D3D_InitDisplay(window, 320, 240, 0), 1);
    GR_ResetPresentState();
    g_DisplayResetCountdown = 0;
    EXPECT_FALSE(window->IsVisible());
    ASSERT_TRUE(Start_Frame());
    GR_ClearTarget(0xFF2040C0u, 1.0f, 0, 1);
    ASSERT_TRUE(End_Frame(true));
    EXPECT_TRUE(window->IsVisible());
    SDL_Surface* surface = SDL_GetWindowSurface(window->Native());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(SDL_LockSurface(surface), 0);
    uint32_t pixel = static_cast<const uint32_t*>(surface->pixels)[0];
    SDL_UnlockSurface(surface);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    EXPECT_EQ(r, 0xC0);
    EXPECT_EQ(g, 0x40);
    EXPECT_EQ(b, 0x20);
    GR_D3D_Shutdown();
    g_MainWindow = nullptr;
    window->Destroy();
    hw::Shutdown();
    g_SharedRunnerBlock = nullptr;
}
