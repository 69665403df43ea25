#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Files/Debug/Debug_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"
#include "host/window/Window.h"

using namespace host::gpu;
namespace hw = host::window;

host::gpu::Device* GR_D3D_Device = nullptr;
host::gpu::Context* GR_D3D_Context = nullptr;
host::gpu::SwapChain* g_SwapChain = nullptr;
int32_t g_DeviceGeneration = 0;
int32_t g_MultisampleCount = 0;
bool g_GraphicsDeviceReady = false;
bool g_Sync = true;
int32_t g_ActualDisplayWidth = 0, g_ActualDisplayHeight = 0;
bool g_AllowTearing = true;
bool SingleVertexBuffer = true;
bool NoVertexBuffers = false;
bool ManualVSync = false;
bool g_ForceSwapChainRecreate = false;
int32_t g_DeviceThreads = 0;

namespace {

constexpr const char* kUnit = "Files/Graphics_API/DirectX11/Graphics_DisplayM";
// The device was reset by its driver (the CPU device never answers this).
constexpr Result kErrDeviceReset = static_cast<int32_t>(0x887A0007);
constexpr int32_t kAllStateGroups = kStateDirtyTransform | kStateDirtyStates | kStateDirtyLights;

Ref<Device> g_OwnDevice;  // the device made here (GR_D3D_SetDevice adopts one without owning it)
Texture2D* g_BackBuffer = nullptr;
TargetView* g_BackBufferView = nullptr;
hw::Window* g_SwapWindow = nullptr;
int32_t g_RequestedWidth = 0, g_RequestedHeight = 0;
uint32_t g_FlagsUsed = 0;
bool g_VSyncUsed = false;
bool g_Legacy = false;
// The monitor of the output the swap chain was restricted to: display index + 1, 0 none.
int32_t g_OutputMonitor = 0;
int32_t g_TearingSupported = 0;
int32_t g_MultisampleSupport = 0;
int32_t g_AntialiasLevel = 0;

// Diagnostics shown only while activation logging is on.
template <class... Args>
void ActivationLog(const char* format, Args... args) {
    if (g_ActivationLogging) g_DebugConsole.Output(format, args...);
}
void ActivationLog(const char* text) {
    if (g_ActivationLogging) g_DebugConsole.Output("%s", text);
}

// A monitor handle as the messages print it (a pointer in 16 upper-case hex digits).
unsigned long long MonitorHandle(int32_t monitor) { return static_cast<unsigned long long>(monitor); }

SharedRunnerBlock* Block() { return g_SharedRunnerBlock; }
bool FullscreenWanted() { return Block() && Block()->fullscreen; }
bool ExclusiveWanted() { return FullscreenWanted() && !Block()->borderlessFullscreen; }
SDL_Window* NativeOf(hw::Window* window) { return window ? window->Native() : nullptr; }

template <class T>
void ReleaseInto(T*& object) {
    if (object) object->release();
    object = nullptr;
}

void UnbindTargets() {
    if (GR_D3D_Context) GR_D3D_Context->setRenderTargets(0, nullptr, nullptr);
}

void ForgetBackBuffer() {
    ReleaseInto(g_BackBufferView);
    ReleaseInto(g_BackBuffer);
}

void ReleaseSwapChain() {
    ForgetBackBuffer();
    ReleaseInto(g_SwapChain);
    g_OutputMonitor = 0;
    g_Legacy = false;
    g_VSyncUsed = false;
    g_FlagsUsed = 0;
}

bool InFullscreenState() {
    bool fullscreen = false;
    if (g_SwapChain) g_SwapChain->getFullscreenState(&fullscreen, nullptr);
    return fullscreen;
}

// The monitor (display index + 1) nearest to the centre of the window.
int32_t MonitorOfWindowCentre(const hw::Rect& r) {
    return hw::DisplayFromPoint(r.left + r.Width() / 2, r.top + r.Height() / 2) + 1;
}

bool WindowRect(hw::Rect* out) {
    if (!g_SwapWindow) return false;
    *out = g_SwapWindow->WindowRect();
    return true;
}

void DisplayName(int32_t display, char* out, size_t size) { std::snprintf(out, size, "DISPLAY%d", display + 1); }

// The display-settings fallback: the display overlapping the window most, else the primary one.
void DisplaySettingsFallback(bool haveRect, hw::Rect rect) {
    ActivationLog("Using EnumDisplayDevices fallback to enumerate displays\n");
    if (!haveRect) {
        haveRect = WindowRect(&rect);
        if (!haveRect) ActivationLog("GetWindowRect failed again in fallback - cannot determine overlap, will use primary display\n");
    }
    int32_t best = -1;
    int64_t bestScore = 0;
    for (int32_t i = 0; i < hw::DisplayCount(); ++i) {
        hw::Rect d = hw::DisplayBounds(i);
        char name[32];
        DisplayName(i, name, sizeof name);
        int64_t score = 0;
        if (haveRect) {
            int64_t w = std::min(rect.right, d.right) - std::max(rect.left, d.left);
            int64_t h = std::min(rect.bottom, d.bottom) - std::max(rect.top, d.top);
            score = w > 0 && h > 0 ? w * h : 0;
            ActivationLog("Fallback: Display %s at (%d,%d) size %dx%d has overlap %ld pixels\n", name, d.left, d.top,
                          d.Width(), d.Height(), long(score));
        } else if (i == hw::PrimaryDisplay()) {
            score = INT_MAX;
            g_DebugConsole.Output("Fallback: Display %s is primary display\n", name);
        }
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best >= 0) {
        hw::Rect d = hw::DisplayBounds(best);
        g_ActualDisplayWidth = d.Width();
        g_ActualDisplayHeight = d.Height();
        char name[32];
        DisplayName(best, name, sizeof name);
        ActivationLog("Fallback: Selected display %s at (%d,%d) size %dx%d with overlap %ld pixels\n", name, d.left, d.top,
                      d.Width(), d.Height(), long(bestScore));
        return;
    }
    ActivationLog("EnumDisplayDevices fallback failed - using GetSystemMetrics\n");
    hw::Rect primary = hw::DisplayBounds(hw::PrimaryDisplay());
    g_ActualDisplayWidth = primary.Width();
    g_ActualDisplayHeight = primary.Height();
}

// Chooses the output the swap chain is restricted to and sets the display size.
Ref<Output> ChooseOutput(Adapter* adapter) {
    Ref<Output> chosen;
    hw::Rect rect;
    bool haveRect = WindowRect(&rect);
    bool fallback = true;
    if (!haveRect) {
        g_DebugConsole.Output("GetWindowRect failed with %d - will use EnumDisplayDevices fallback\n", 1400);
    } else {
        int32_t monitor = MonitorOfWindowCentre(rect);
        ActivationLog("Window center at (%ld, %ld), MonitorFromPoint returned HMONITOR: 0x%016llX\n",
                      long(rect.left + rect.Width() / 2), long(rect.top + rect.Height() / 2), MonitorHandle(monitor));
        uint32_t i = 0;
        for (;; ++i) {
            Ref<Output> output;
            if (!adapter || failed(adapter->enumOutputs(i, &output))) break;
            OutputDesc desc;
            if (failed(output->getDesc(&desc)) || desc.monitor + 1 != monitor) continue;
            chosen = output;
            g_ActualDisplayWidth = desc.desktop.right - desc.desktop.left;
            g_ActualDisplayHeight = desc.desktop.bottom - desc.desktop.top;
            ActivationLog("Found matching DXGI output %u (%s) for HMONITOR 0x%016llX\n", i, desc.name, MonitorHandle(monitor));
            fallback = false;
            break;
        }
        if (i == 0) ActivationLog("EnumOutputs returned no outputs - will use EnumDisplayDevices fallback\n");
        else if (!chosen) ActivationLog("Could not find DXGI output matching HMONITOR 0x%016llX - will use EnumDisplayDevices fallback\n",
                                        MonitorHandle(monitor));
    }
    if (fallback) DisplaySettingsFallback(haveRect, rect);
    if (chosen) {
        OutputDesc desc;
        chosen->getDesc(&desc);
        g_OutputMonitor = desc.monitor + 1;
        ActivationLog("Restricting swap chain to output: %s (HMONITOR: 0x%016llX)\n", desc.name, MonitorHandle(g_OutputMonitor));
        return chosen;
    }
    ActivationLog("Could not determine window output, trying first available DXGI output\n");
    if (adapter && succeeded(adapter->enumOutputs(0, &chosen))) {
        OutputDesc desc;
        chosen->getDesc(&desc);
        g_ActualDisplayWidth = desc.desktop.right - desc.desktop.left;
        g_ActualDisplayHeight = desc.desktop.bottom - desc.desktop.top;
        g_OutputMonitor = desc.monitor + 1;
        ActivationLog("Fallback output HMONITOR: 0x%016llX\n", MonitorHandle(g_OutputMonitor));
    } else {
        ActivationLog("No DXGI outputs available - g_ActualDisplayWidth/Height set via fallback methods\n");
    }
    return chosen;
}

// Step 5 of making the swap chain: a new one for the window.
void CreateNewSwapChain(int32_t width, int32_t height, uint32_t screenFlags) {
    UnbindTargets();
    ForgetBackBuffer();
    GR_D3D_Context->flush();
    Ref<Adapter> adapter;
    GR_CheckHRESULT(GR_D3D_Device->getAdapter(&adapter), "pDXGIDevice->GetAdapter", kUnit, 633);
    Ref<Factory> factory;
    GR_CheckHRESULT(createFactory(&factory), "pDXGIAdapter->GetParent", kUnit, 637);
    if (!factory) return;
    AdapterDesc adapterDesc;
    if (adapter) GR_CheckHRESULT(adapter->getDesc(&adapterDesc), "pDXGIAdapter->GetDesc", kUnit, 640);

    if (screenFlags & kScreenLegacySwapChain) {
        g_DebugConsole.Output("DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported when using DXGI_SWAP_EFFECT_DISCARD - frame "
                              "rate may be capped to monitor refresh rate\n");
        g_TearingSupported = 0;
    } else if (!factory->hasTearingQuery()) {
        g_DebugConsole.Output("IDXGIFactory5 not available (Windows 10 1803+ required for tearing support)\n");
        g_TearingSupported = 0;
    } else {
        int32_t supported = 0;
        if (failed(factory->checkTearingSupport(&supported))) supported = 0;
        g_TearingSupported = supported;
        ActivationLog(supported ? "DXGI_FEATURE_PRESENT_ALLOW_TEARING is supported - variable refresh rate displays will work "
                                  "correctly\n"
                                : "DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported - frame rate may be capped to monitor "
                                  "refresh rate\n");
    }

    Ref<Output> output = ChooseOutput(adapter.get());
    ActivationLog("Creating swap chain at %d by %d\n", width, height);
    SDL_Window* native = NativeOf(g_SwapWindow);
    bool exclusive = ExclusiveWanted();
    Ref<SwapChain> made;
    if (factory->hasWindowSwapChains() && !exclusive && !(screenFlags & kScreenLegacySwapChain)) {
        ActivationLog("Using IDXGIFactory2::CreateSwapChainForHwnd (modern API for windowed mode)\n");
        SwapChainDesc desc;
        desc.width = uint32_t(width);
        desc.height = uint32_t(height);
        desc.format = Format::Bgra8Unorm;
        desc.bufferUsage = kBindTarget;
        desc.bufferCount = 2;
        desc.swapEffect = SwapEffect::FlipSequential;
        desc.flags = kSwapAllowModeSwitch;
        if (g_AllowTearing && g_TearingSupported && !g_Sync) {
            ActivationLog("Adding DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING to swap chain flags\n");
            desc.flags |= kSwapAllowTearing;
        }
        Result r = factory->createSwapChainForWindow(GR_D3D_Device, native, desc, output.get(), &made);
        g_Legacy = false;
        if (failed(r)) {
            ActivationLog("CreateSwapChainForHwnd failed with HRESULT 0x%08X, falling back to legacy CreateSwapChain API\n",
                          uint32_t(r));
            SwapChainDescLegacy legacy;
            legacy.width = uint32_t(width);
            legacy.height = uint32_t(height);
            legacy.bufferUsage = kBindTarget;
            legacy.bufferCount = 2;
            legacy.window = native;
            legacy.windowed = true;
            legacy.swapEffect = SwapEffect::FlipSequential;
            legacy.flags = kSwapAllowModeSwitch;
            made = nullptr;
            GR_CheckHRESULT(factory->createSwapChain(GR_D3D_Device, legacy, &made),
                            "pDXGIFactory1->CreateSwapChain (fallback after CreateSwapChainForHwnd failure)", kUnit, 1023);
            if (made && !made->hasNewerInterface()) ActivationLog("Warning: Could not query IDXGISwapChain1 interface\n");
            g_Legacy = true;
            if (made) ActivationLog("Successfully created swap chain using legacy API fallback\n");
        }
        if (Block()) Block()->exclusiveFullscreenActive = 0;
    } else {
        ActivationLog(exclusive ? "Using legacy CreateSwapChain API for exclusive fullscreen mode\n"
                                : "IDXGIFactory2 not available, falling back to legacy CreateSwapChain API\n");
        SwapChainDescLegacy legacy;
        legacy.width = uint32_t(width);
        legacy.height = uint32_t(height);
        legacy.bufferUsage = kBindTarget;
        legacy.bufferCount = (screenFlags & kScreenLegacySwapChain) ? 1 : 2;
        legacy.window = native;
        legacy.windowed = !exclusive;
        legacy.swapEffect = (screenFlags & kScreenLegacySwapChain) ? SwapEffect::Discard : SwapEffect::FlipSequential;
        legacy.flags = kSwapAllowModeSwitch;
        Result r = factory->createSwapChain(GR_D3D_Device, legacy, &made);
        GR_CheckHRESULT(r, "pDXGIFactory->CreateSwapChain (legacy fallback)", kUnit, 1109);
        if (made && !made->hasNewerInterface()) ActivationLog("Warning: Could not query IDXGISwapChain1 interface\n");
        g_Legacy = true;
        uint8_t active = 0;
        if (exclusive) {
            if (!made) {
                ActivationLog("Failed to obtain swap chain interface. Minimizing window...\n");
                if (g_SwapWindow) g_SwapWindow->Minimise();
            } else if (r == kStatusOccluded) {
                ActivationLog("CreateSwapChain returned DXGI_STATUS_OCCLUDED. Attempting SetFullscreenState as fallback...\n");
                Result f = made->setFullscreenState(true, output.get());
                if (succeeded(f)) {
                    ActivationLog("Successfully entered fullscreen via SetFullscreenState\n");
                    active = 1;
                } else {
                    ActivationLog("SetFullscreenState also failed (0x%08X). Minimizing window to force user activation...\n",
                                  uint32_t(f));
                    if (g_SwapWindow) g_SwapWindow->Minimise();
                }
            } else {
                active = 1;
            }
        }
        if (Block()) Block()->exclusiveFullscreenActive = active;
    }
    factory->makeWindowAssociation(native, kAssocNoAltEnter);
    g_SwapChain = made.detach();
    g_VSyncUsed = g_Sync;
    g_FlagsUsed = screenFlags;
}

// Step 3: new buffers of the new size for the existing swap chain; false when the device went.
bool ResizeSwapChain(int32_t width, int32_t height, uint32_t screenFlags) {
    UnbindTargets();
    ForgetBackBuffer();
    ActivationLog("Resizing swap chain to %d by %d...\n", width, height);
    uint32_t flags = kSwapAllowModeSwitch;
    if (!InFullscreenState() && !(screenFlags & kScreenLegacySwapChain) && g_AllowTearing && g_TearingSupported && !g_Sync)
        flags |= kSwapAllowTearing;
    uint32_t count = (screenFlags & kScreenLegacySwapChain) ? 1 : 2;
    g_SwapChain->resizeBuffers(count, uint32_t(width), uint32_t(height), Format::Bgra8Unorm, flags);
    if (ExclusiveWanted()) {
        Result r = g_SwapChain->setFullscreenState(true, nullptr);
        if (succeeded(r) && r != kStatusOccluded) {
            g_DebugConsole.Output("Successfully set fullscreen state during resize\n");
            Block()->exclusiveFullscreenActive = 1;
        } else {
            g_DebugConsole.Output("Couldn't set app to fullscreen (HRESULT: 0x%08X). Will try again later...\n", uint32_t(r));
            Block()->exclusiveFullscreenActive = 0;
        }
    } else {
        g_SwapChain->setFullscreenState(false, nullptr);
        if (Block()) Block()->exclusiveFullscreenActive = 0;
    }
    Result r = g_SwapChain->resizeBuffers(count, uint32_t(width), uint32_t(height), Format::Bgra8Unorm, flags);
    if (r == kErrDeviceRemoved) {
        GR_D3D_RecreateDevice();
        return false;
    }
    GR_CheckHRESULT(r, "", kUnit, 575);
    return true;
}

// Step 7: buffer 0, its view as the only target, the viewport, cleared to black.
void TakeBackBuffer() {
    if (!g_SwapChain) return;
    Ref<Texture2D> buffer;
    GR_CheckHRESULT(g_SwapChain->getBuffer(0, &buffer), "g_SwapChain->GetBuffer", kUnit, 1200);
    if (!buffer) return;
    Ref<TargetView> view;
    GR_CheckHRESULT(GR_D3D_Device->createTargetView(buffer.get(), nullptr, &view), "GR_D3D_Device->CreateRenderTargetView",
                    kUnit, 1203);
    g_BackBuffer = buffer.detach();
    g_BackBufferView = view.detach();
    const TextureDesc& desc = g_BackBuffer->desc();
    Viewport viewport{0, 0, float(desc.width), float(desc.height), 0, 1};
    GR_D3D_Context->setViewports(1, &viewport);
    ActivationLog("Setting viewport to %d by %d\n\n", int(desc.width), int(desc.height));
    if (g_BackBufferView) {
        GR_D3D_Context->setRenderTargets(1, &g_BackBufferView, nullptr);
        const float black[4] = {0, 0, 0, 1};
        GR_D3D_Context->clearTarget(g_BackBufferView, black);
    }
    g_RequestedCanvasSize[0] = g_RequestedCanvasSize[1] = -1;
}

void SetBackBufferSize(int32_t width, int32_t height) {
    g_DisplayWidth = width;
    g_DisplayHeight = height;
}

// The outer rectangle of a client rectangle under a style.
hw::Rect OuterOf(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t style) {
    hw::Rect f = hw::FrameExtents(style);
    return {left - f.left, top - f.top, left + width + f.right, top + height + f.bottom};
}

void MoveWindowTo(const hw::Rect& outer, int32_t x, int32_t y) {
    if (g_SwapWindow) g_SwapWindow->SetWindowRect(x, y, outer.Width(), outer.Height());
}

uint32_t WindowedStyle() { return Block() ? Block()->currentStyle : kBorderedStyle; }

}  // namespace

void GR_D3D_SetDevice(host::gpu::Device* device) {
    GR_D3D_Device = device;
    GR_D3D_Context = device ? device->immediateContext() : nullptr;
    ++g_DeviceGeneration;
    // Vertical blanks tick on the runner's clock, so a test's virtual clock drives them too.
    static const DisplayClock kRunnerClock = {[](void*) { return GetTimeMicroseconds(); },
                                              [](void*, int64_t us) { Timing_Sleep(us, true); }, nullptr};
    if (device) setDisplayClock(&kRunnerClock);
}

uint32_t GR_D3D_FeatureLevel() { return GR_D3D_Device ? uint32_t(GR_D3D_Device->featureLevel()) : 0; }

void GR_D3D_CreateDevice() {
    GR_ResetDeviceLost();
    static const FeatureLevel kLevels[] = {FeatureLevel::L11_1, FeatureLevel::L11_0, FeatureLevel::L10_1,
                                           FeatureLevel::L10_0, FeatureLevel::L9_3,  FeatureLevel::L9_2,
                                           FeatureLevel::L9_1};
    // There is no hardware driver: the attempt fails and the software device is made.
    Result result = kErrUnsupported;
    Ref<Device> device;
    for (int driver = 0; driver < 2 && failed(result); ++driver) {
        if (driver == 0) continue;
        DeviceOptions options;
        options.threads = g_DeviceThreads;
        result = createDevice(options, kLevels, 7, &device, nullptr);
        if (result == kErrInvalidArg) result = createDevice(options, kLevels + 1, 6, &device, nullptr);
    }
    GR_CheckHRESULT(result, "", kUnit, 304);
    if (failed(result)) return;
    g_DebugConsole.Output("DirectX11: Using warp device\n");
    g_OwnDevice = device;
    GR_D3D_SetDevice(g_OwnDevice.get());
}

int32_t GR_D3D_InitDisplay(host::window::Window* window, int32_t width, int32_t height, uint32_t screenFlags) {
    SharedRunnerBlock* block = Block();
    bool wanted = g_OwnRunnerBlock ? (screenFlags & kScreenStartFullscreen) != 0 : block && block->fullscreen;
    if (block) {
        if (wanted && !g_Wallpaper) {
            block->fullscreen = 1;
            if (!block->borderlessFullscreen) block->exclusiveFullscreenActive = 1;
            if (g_OwnRunnerBlock) {
                block->windowedWidth = width;
                block->windowedHeight = height;
            }
            g_SwapWindow = window;
            Display_GetMonitorSize(&width, &height);
            SetBackBufferSize(width, height);
            block->clientWidth = width;
            block->clientHeight = height;
        } else {
            block->fullscreen = 0;
            block->exclusiveFullscreenActive = 0;
        }
    }
    g_AntialiasLevel = 0;
    g_PortKeepAspect = (screenFlags & kScreenKeepAspect) != 0;
    g_Sync = (screenFlags & kScreenVSync) != 0;
    GR_D3D_CreateDevice();
    GR_D3D_CreateSwapChain(window, width, height, screenFlags);
    GR_SetMaxTextureSize();
    GR_RecreateBuiltinTargets();
    GR_CreateBuiltinShaders();
    CompiledShaders_RecreateAll();
    g_StateManager.flags = kAllStateGroups;
    g_GraphicsDeviceReady = true;
    GR_SetInterpolation((screenFlags & kScreenInterpolate) != 0);
    g_MultisampleSupport = 0;
    if (GR_D3D_Device) {
        for (uint32_t n = 2; n <= 16; n *= 2) {
            uint32_t levels = 0;
            GR_CheckHRESULT(GR_D3D_Device->checkMultisampleQualityLevels(Format::Rgba8Unorm, n, &levels),
                            "GR_D3D_Device->CheckMultisampleQualityLevels", kUnit, 1778);
            if (levels > 0) g_MultisampleSupport |= int32_t(n);
        }
        for (uint32_t n = 2; n <= 16; n *= 2) {
            uint32_t levels = 0;
            GR_CheckHRESULT(GR_D3D_Device->checkMultisampleQualityLevels(Format::D24UnormS8Uint, n, &levels),
                            "GR_D3D_Device->CheckMultisampleQualityLevels", kUnit, 1788);
            if (levels == 0) g_MultisampleSupport &= ~int32_t(n);
        }
    }
    GraphicsResetM();
    return 1;
}

void GR_D3D_CreateSwapChain(host::window::Window* window, int32_t width, int32_t height, uint32_t screenFlags) {
    GR_ResetFrameStatistics();
    g_SwapWindow = window;
    SetBackBufferSize(width, height);
    g_RequestedWidth = width;
    g_RequestedHeight = height;
    if (window && window->IsMinimised()) {
        ActivationLog("Not recreating swapchain as current window is minimised\n");
        return;
    }
    if (width < 1 || height < 1) {
        g_DebugConsole.Output("Not recreating swapchain as requested dimensions (%d) by (%d) are invalid\n", width, height);
        return;
    }
    if (!GR_D3D_Device) return;
    bool recreate = false;
    if (g_SwapChain) {
        recreate = GR_D3D_SwapChainNeedsRecreate(screenFlags) || g_ForceSwapChainRecreate;
        g_ForceSwapChainRecreate = false;
    }
    if (g_SwapChain && !recreate) {
        if (!ResizeSwapChain(width, height, screenFlags)) return;
    } else {
        if (g_SwapChain) {
            ActivationLog("Destroying swap chain for recreation\n");
            if (InFullscreenState()) {
                g_DebugConsole.Output("Exiting fullscreen before destroying swap chain\n");
                g_SwapChain->setFullscreenState(false, nullptr);
            }
            UnbindTargets();
            ForgetBackBuffer();
            GR_D3D_Context->flush();
            ReleaseSwapChain();
        }
        CreateNewSwapChain(width, height, screenFlags);
    }
    TakeBackBuffer();
}

bool GR_D3D_SwapChainNeedsRecreate(uint32_t screenFlags) {
    if (!g_SwapChain) return false;
    if (g_Sync != g_VSyncUsed) {
        g_DebugConsole.Output("VSync setting changed (was: %d, want: %d) - need to recreate swap chain\n", int(g_VSyncUsed),
                              int(g_Sync));
        return true;
    }
    if (screenFlags != g_FlagsUsed) {
        g_DebugConsole.Output("Screen flags changed (was: 0x%08X, want: 0x%08X) - need to recreate swap chain\n", g_FlagsUsed,
                              screenFlags);
        return true;
    }
    bool fullscreen = InFullscreenState(), exclusive = ExclusiveWanted();
    if (fullscreen != exclusive) {
        g_DebugConsole.Output("Fullscreen state changed (was: %d, want: %d) - need to recreate swap chain\n", int(fullscreen),
                              int(exclusive));
        return true;
    }
    bool needLegacy = exclusive || (screenFlags & kScreenLegacySwapChain);
    if (needLegacy != g_Legacy) {
        g_DebugConsole.Output("Swapchain API type changed (was legacy: %d, need legacy: %d) - need to recreate swap chain\n",
                              int(g_Legacy), int(needLegacy));
        return true;
    }
    Ref<Output> output;
    Result r = g_SwapChain->getContainingOutput(&output);
    if (r == kErrNotCurrentlyAvailable) {
        g_DebugConsole.Output("Swap chain output not currently available (window spanning monitors?) - will recreate\n");
        return true;
    }
    if (failed(r)) {
        g_DebugConsole.Output("Warning: GetContainingOutput failed with HRESULT 0x%08X\n", uint32_t(r));
        return false;
    }
    hw::Rect rect;
    return WindowRect(&rect) && MonitorOfWindowCentre(rect) != g_OutputMonitor;
}

void GraphicsResetM() {
    g_PresentPacingForbidden = false;
    SharedRunnerBlock* block = Block();
    int32_t* R = g_RequestedCanvasSize;
    ActivationLog("GraphicsResetM called with %d %d\n", R[0], R[1]);
    bool fullscreen = block && block->fullscreen;
    bool haveR = R[0] != -1 || R[1] != -1;
    bool styleChange;
    if (!fullscreen && block && block->windowedWidth != -1) {
        styleChange = true;
        if (!haveR) {
            R[0] = block->windowedWidth;
            R[1] = block->windowedHeight;
            haveR = true;
        }
        block->windowedWidth = block->windowedHeight = -1;
    } else {
        styleChange = block && block->exclusiveFullscreenActive;
    }
    bool stay = fullscreen && styleChange;
    int32_t B[2] = {g_DisplayWidth, g_DisplayHeight};
    bool same = !(haveR && !stay) || (R[0] == B[0] && R[1] == B[1]) || stay;
    if (!fullscreen) {
        if (styleChange && g_SwapWindow) g_SwapWindow->SetStyle(WindowedStyle() | hw::kStyleVisible);
        if (haveR && !stay) {
            B[0] = R[0];
            B[1] = R[1];
            ActivationLog("GraphicsResetM(2) setting width to %d height to %d\n", B[0], B[1]);
            g_DefaultWindowedSize[0] = R[0];
            g_DefaultWindowedSize[1] = R[1];
        }
        if (!same) {
            int32_t w = haveR ? R[0] : g_DefaultWindowedSize[0], h = haveR ? R[1] : g_DefaultWindowedSize[1];
            if (block) {
                block->clientWidth = w;
                block->clientHeight = h;
            }
            B[0] = w;
            B[1] = h;
            ActivationLog("GraphicsResetM(3) setting width to %d height to %d\n", B[0], B[1]);
        }
        GR_D3D_CreateSwapChain(g_SwapWindow, B[0], B[1], g_FlagsUsed);
        B[0] = g_DisplayWidth;
        B[1] = g_DisplayHeight;
        if (g_SwapWindow) {
            hw::Rect window = g_SwapWindow->WindowRect();
            bool haveP = g_RequestedWindowPosition[0] != -1 || g_RequestedWindowPosition[1] != -1;
            if (!g_CentreWindowAfterReset) {
                hw::Rect outer = OuterOf(window.left, window.top, B[0], B[1], WindowedStyle());
                int32_t x = haveP ? g_RequestedWindowPosition[0] : window.left;
                int32_t y = haveP ? g_RequestedWindowPosition[1] : window.top;
                ActivationLog("GraphicsResetM setting windowrect to %d %d %d %d pos to %d %d\n", outer.left, outer.top,
                              outer.right, outer.bottom, x, y);
                MoveWindowTo(outer, x, y);
            } else {
                g_DebugConsole.Output("Resizing window...");
                DisplayRect m = Display_GetMonitorRect();
                int32_t cx = m.left + (m.right - m.left - B[0] + 1) / 2, cy = m.top + (m.bottom - m.top - B[1] + 1) / 2;
                hw::Rect outer = OuterOf(cx, cy, B[0], B[1], WindowedStyle());
                int32_t x = haveP ? g_RequestedWindowPosition[0] : outer.left;
                int32_t y = haveP ? g_RequestedWindowPosition[1] : outer.top;
                MoveWindowTo(outer, x, y);
                ActivationLog("GraphicsResetM2 setting windowrect to %d %d %d %d pos to %d %d\n", outer.left, outer.top,
                              outer.right, outer.bottom, x, y);
            }
            Window_EnsureOnDisplay();
        }
    } else {
        if (!stay) {
            if (g_WindowNotYetShown && !g_Wallpaper && g_SwapWindow) {
                g_SwapWindow->Show();
                g_WindowNotYetShown = false;
                ProcessMessages();
            }
            if (g_SwapWindow) g_SwapWindow->SetStyle(kFullscreenStyle | hw::kStyleVisible);
            Display_GetMonitorSize(&B[0], &B[1]);
            if (block) {
                block->clientWidth = B[0];
                block->clientHeight = B[1];
            }
            ActivationLog("GraphicsResetM setting width to %d height to %d\n", B[0], B[1]);
            g_ActualDisplayWidth = B[0];
            g_ActualDisplayHeight = B[1];
            g_CentreWindowAfterReset = g_CentreWindowAfterReset || (block && block->borderlessFullscreen);
        }
        if (haveR && !stay) {
            g_DefaultWindowedSize[0] = R[0];
            g_DefaultWindowedSize[1] = R[1];
        }
        if (g_CentreWindowAfterReset && g_SwapWindow) {
            g_DebugConsole.Output("Resizing fullscreen window...");
            DisplayRect m = Display_GetMonitorRect();
            int32_t cx = m.left + (m.right - m.left - B[0] + 1) / 2, cy = m.top + (m.bottom - m.top - B[1] + 1) / 2;
            hw::Rect outer = OuterOf(cx, cy, B[0], B[1], 0);
            MoveWindowTo(outer, outer.left, outer.top);
            ActivationLog("GraphicsResetM3 setting windowrect to %d %d %d %d pos to %d %d\n", outer.left, outer.top,
                          outer.right, outer.bottom, outer.left, outer.top);
        }
        GR_D3D_CreateSwapChain(g_SwapWindow, B[0], B[1], g_FlagsUsed);
        B[0] = g_DisplayWidth;
        B[1] = g_DisplayHeight;
    }
    GR_RecreateScreenTarget();
    GR_SetViewArea(B[0], B[1]);
    GR_ClearTarget(0, 1.0f, 0, 7);
    g_RequestedWindowPosition[0] = g_RequestedWindowPosition[1] = -1;
    g_CentreWindowAfterReset = false;
    R[0] = R[1] = -1;
    g_GameResizePending = false;
}

// Surfaces do not survive a reset: their targets would keep the old size, so every record goes
// (old ids stop existing) and the application surface is made again by the next draw pass.
bool GR_ResetGraphics() {
    Surface_FreeAllTargets();
    GraphicsResetM();
    GR_ClearTarget(0, 1.0f, 0, 7);
    g_RenderStateManager.ApplyAll();
    return true;
}

void GR_ApplyRequestedWindowSize() {
    SharedRunnerBlock* block = Block();
    if (block && (block->fullscreen || block->exclusiveFullscreenActive)) return;
    int32_t* R = g_RequestedCanvasSize;
    if ((R[0] == -1 && R[1] == -1) || !g_SwapWindow) return;
    hw::Rect window = g_SwapWindow->WindowRect();
    hw::Rect outer = OuterOf(window.left, window.top, R[0], R[1], WindowedStyle());
    MoveWindowTo(outer, window.left, window.top);
    GR_SetViewArea(R[0], R[1]);
}

void HandleDeviceLost(int32_t result) {
    switch (result) {
    case kErrDeviceRemoved:
    case kErrDeviceReset: GR_D3D_RecreateDevice(); return;
    case kErrInvalidCall:
        ActivationLog("HandleDeviceLost calling to CreateSwapChain at size %d %d focus %d\n", g_RequestedWidth,
                      g_RequestedHeight, Block() ? int(Block()->hasFocus) : 0);
        GR_D3D_CreateSwapChain(g_SwapWindow, g_RequestedWidth, g_RequestedHeight, g_FlagsUsed);
        GR_RecreateScreenTarget();
        return;
    case kErrWasStillDrawing: return;  // the frame was not shown
    default: GR_CheckHRESULT(result, "", kUnit, 2823);
    }
}

// Lets go of the device and of everything made on it.
static void ReleaseDeviceAndObjects() {
    UnbindTargets();
    if (GR_D3D_Context) GR_D3D_Context->flush();
    Surface_FreeAllTargets();
    GR_D3D_SetDevice(nullptr);
    g_OwnDevice = nullptr;
    GR_FreeBuiltinTargets();
    GR_Batch_FreeRing();
    CompiledShaders_ReleaseAll();
    GR_FlushAllTextures(true);
    StateManager_ReleaseObjects();
}

void GR_D3D_RecreateDevice() {
    ReleaseSwapChain();
    ReleaseDeviceAndObjects();
    g_GraphicsDeviceReady = false;
    GR_D3D_CreateDevice();
    GR_D3D_CreateSwapChain(g_SwapWindow, g_RequestedWidth, g_RequestedHeight, g_FlagsUsed);
    GR_RecreateBuiltinTargets();
    GR_CreateBuiltinShaders();
    CompiledShaders_RecreateAll();
    g_StateManager.flags = kAllStateGroups;
    g_GraphicsDeviceReady = true;
}

void GR_D3D_Shutdown() {
    DebugOverlay_Shutdown();
    GR_FreeBuiltinTargets();
    GR_Batch_FreeRing();
    StateManager_ReleaseObjects();
    if (g_SwapChain) ReleaseSwapChain();
    if (GR_D3D_Context && GR_D3D_Device) ReleaseDeviceAndObjects();
    g_GraphicsDeviceReady = false;
    g_SwapWindow = nullptr;  // the window may go before the next display is made
}

host::gpu::TargetView* GR_D3D_BackBufferView() { return g_BackBufferView; }

int32_t GR_D3D_BackBufferWidth() { return g_DisplayWidth; }
int32_t GR_D3D_BackBufferHeight() { return g_DisplayHeight; }
bool GR_D3D_SwapChainIsLegacy() { return g_Legacy; }
uint32_t GR_D3D_SwapChainFlags() { return g_FlagsUsed; }
int32_t GR_D3D_RequestedWidth() { return g_RequestedWidth; }
int32_t GR_D3D_RequestedHeight() { return g_RequestedHeight; }
bool GR_D3D_PresentMayTear() { return g_AllowTearing && g_TearingSupported && !InFullscreenState(); }
int32_t GR_D3D_MultisampleSupport() { return g_MultisampleSupport; }
int32_t GR_D3D_AntialiasLevel() { return g_AntialiasLevel; }

int32_t Display_GetWidth() { return g_ActualDisplayWidth; }
int32_t Display_GetHeight() { return g_ActualDisplayHeight; }

DisplayRect Display_GetMonitorRect() {
    hw::Window* window = g_SwapWindow ? g_SwapWindow : g_MainWindow;
    hw::Rect r = hw::DisplayBounds(window ? window->DisplayIndex() : hw::PrimaryDisplay());
    if (r.Width() <= 0 || r.Height() <= 0) {
        hw::Rect primary = hw::DisplayBounds(hw::PrimaryDisplay());
        return {0, 0, primary.Width(), primary.Height()};
    }
    return {r.left, r.top, r.right, r.bottom};
}

void Display_GetMonitorSize(int32_t* width, int32_t* height) {
    DisplayRect r = Display_GetMonitorRect();
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

int32_t Display_MouseGetX() {
    int32_t x = 0, y = 0;
    hw::GetCursorPos(&x, &y);
    return x;
}

int32_t Display_MouseGetY() {
    int32_t x = 0, y = 0;
    hw::GetCursorPos(&x, &y);
    return y;
}

void Display_MouseSet(int32_t x, int32_t y) {
    if (Block() && Block()->hasFocus) hw::SetCursorPos(x, y);
}

void Display_SetResetAA(int32_t level) { g_AntialiasLevel = level != 0 && (level & g_MultisampleSupport) != 0 ? level : 0; }
void Display_SetResetVSync(bool on) { g_Sync = on; }
bool GR_ShadersSupported() { return true; }
void GR_PostInitHook() {}
void Window_PrepareForDialog() {}
void GR_ShutdownHook() {}
