#pragma once
// The device, its immediate context and the swap chain of the game window: creation, the
// display reset (resize, full screen, monitor changes), recovery after device removal and
// shutdown, and the size of the display the window is on. Every device re-creation raises the
// generation (GPU objects made for an older one are stale and rebuilt on next use). Main
// thread only.
#include <cstdint>

namespace host::gpu {
class TargetView;
class Device;
class Context;
class SwapChain;
}  // namespace host::gpu
namespace host::window {
class Window;
}

extern host::gpu::Device* GR_D3D_Device;
extern host::gpu::Context* GR_D3D_Context;
extern host::gpu::SwapChain* g_SwapChain;
extern int32_t g_DeviceGeneration;
// Samples per pixel asked of colour and depth targets; 0 or 1 mean none.
extern int32_t g_MultisampleCount;
// Device objects exist; window-size messages are ignored until then.
extern bool g_GraphicsDeviceReady;
// Vsync wanted (screen flags bit 1, display_reset).
extern bool g_Sync;
// The size of the display the window is on.
extern int32_t g_ActualDisplayWidth, g_ActualDisplayHeight;
// Setting "WinAllowTearingOn/Off"; a change also forces the next swap chain to be re-made.
extern bool g_AllowTearing;
extern bool g_ForceSwapChainRecreate;
// Rasteriser threads of the CPU device made next (including the caller); 0 = one per core.
extern int32_t g_DeviceThreads;
// Vertex-buffer and vsync methods of the back end: -multivb clears the first, -novb sets the
// second, -manualvsync the third; options.ini may set them when the command line did not.
extern bool SingleVertexBuffer;
extern bool NoVertexBuffers;
extern bool ManualVSync;

// Screen flags of the data file header read here.
constexpr uint32_t kScreenStartFullscreen = 0x1;
constexpr uint32_t kScreenVSync = 0x2;
constexpr uint32_t kScreenInterpolate = 0x8;
constexpr uint32_t kScreenKeepAspect = 0x10;
constexpr uint32_t kScreenLegacySwapChain = 0x40000;

// Adopts a device made elsewhere (or none) as the current one, raising the generation; the
// caller keeps its reference for as long as the device is current (tests of device objects).
void GR_D3D_SetDevice(host::gpu::Device* device);
// The current device's feature level as its number (0xB000 for 11_0), 0 without a device.
uint32_t GR_D3D_FeatureLevel();

void GR_D3D_CreateDevice();
int32_t GR_D3D_InitDisplay(host::window::Window* window, int32_t width, int32_t height, uint32_t screenFlags);
void GR_D3D_CreateSwapChain(host::window::Window* window, int32_t width, int32_t height, uint32_t screenFlags);
bool GR_D3D_SwapChainNeedsRecreate(uint32_t screenFlags);
void GraphicsResetM();
// The frame loop's reset at the start of a frame while one is requested; true.
bool GR_ResetGraphics();
void GR_ApplyRequestedWindowSize();
// Reacts to the result of a present.
void HandleDeviceLost(int32_t result);
void GR_D3D_RecreateDevice();
void GR_D3D_Shutdown();

// The swap chain's state, for the present path and tests.
// The back buffer's render-target view (no depth view goes with it); null without one.
host::gpu::TargetView* GR_D3D_BackBufferView();
int32_t GR_D3D_BackBufferWidth();
int32_t GR_D3D_BackBufferHeight();
bool GR_D3D_SwapChainIsLegacy();
// The screen flags the swap chain was made with.
uint32_t GR_D3D_SwapChainFlags();
// The swap-chain size last asked for.
int32_t GR_D3D_RequestedWidth();
int32_t GR_D3D_RequestedHeight();
// A present with sync interval 0 may tear: allowed, supported, and not exclusive full screen.
bool GR_D3D_PresentMayTear();
int32_t GR_D3D_MultisampleSupport();
int32_t GR_D3D_AntialiasLevel();

int32_t Display_GetWidth();
int32_t Display_GetHeight();
struct DisplayRect {
    int32_t left, top, right, bottom;
};
DisplayRect Display_GetMonitorRect();
void Display_GetMonitorSize(int32_t* width, int32_t* height);
int32_t Display_MouseGetX();
int32_t Display_MouseGetY();
void Display_MouseSet(int32_t x, int32_t y);
void Display_SetResetAA(int32_t level);
void Display_SetResetVSync(bool on);
bool GR_ShadersSupported();
void GR_PostInitHook();
void Window_PrepareForDialog();
void GR_ShutdownHook();
