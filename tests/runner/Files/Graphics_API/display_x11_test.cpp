// With a display (Xvfb), presented frames reach the game window's SDL surface. Skipped when
// Xvfb is not installed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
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
    window->Show();
    ASSERT_EQ(GR_D3D_InitDisplay(window, 320, 240, 0), 1);
    GR_ClearTarget(0xFF2040C0u, 1.0f, 0, 1);
    ASSERT_EQ(g_SwapChain->present(0, 0), host::gpu::kOk);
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
    window->Destroy();
    hw::Shutdown();
    g_SharedRunnerBlock = nullptr;
}
