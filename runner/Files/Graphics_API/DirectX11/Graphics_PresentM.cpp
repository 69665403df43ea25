#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"

#include <cmath>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/gpu/Capture.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"
#include "host/window/Window.h"

using namespace host::gpu;

int32_t g_PresentInterval = 0;
float g_RefreshRate = 60.0f;
bool g_PresentPacingForbidden = false;
int64_t g_PresentTimeStamp = 0;
int32_t g_PresentedFrames = 0;
bool g_PresentRestart = true, g_PresentDoNotWait = true;
FramePacer g_FramePacer;
VBlankMonitor g_VBlankMonitor;
int64_t g_LastVBlank = -1, g_MeasuredPeriod = 0;

namespace {

constexpr const char* kUnit = "Files/Graphics_API/DirectX11/Graphics_DisplayM";
// The device's frame statistics are in display-clock microseconds, which is the runner clock.
constexpr int64_t kStatisticsFrequency = 1000000;
constexpr int64_t kStatisticsBase = 0;
constexpr int32_t kShowOnceFlag = 0x4000;

// There is no compositor timing to read: its rate stays the default.
float g_CompositionRate = 60.0f;
int32_t g_LastPresentCount = -1;
int64_t g_LastSyncTime = -1;
int32_t g_OverrideLogCounter = 4094;
// Presents so far, for the environment's frame capture.
int64_t g_CaptureCount = 0;
bool g_FirstPresentDone = false;
int32_t g_WindowMonitor = 0;  // display index + 1 seen at the last flip; 0 none yet

void ClearVBlankMonitor() { g_VBlankMonitor = VBlankMonitor{}; }

int64_t Now() { return GetTimeMicroseconds(); }

Result PresentNow(uint32_t interval, uint32_t flags) { return g_SwapChain->present(interval, flags); }

// A present of interval 0 may tear where the display allows it.
uint32_t TearingFlag(uint32_t interval) { return interval == 0 && GR_D3D_PresentMayTear() ? kPresentAllowTearing : 0u; }

// The display the window is on, as a monitor handle (index + 1); 0 without a window.
int32_t WindowMonitor() { return g_MainWindow ? g_MainWindow->DisplayIndex() + 1 : 0; }

void FollowMonitor() {
    int32_t monitor = WindowMonitor();
    if (monitor == 0) return;
    if (g_WindowMonitor == 0) {
        g_WindowMonitor = monitor;
        return;
    }
    if (monitor == g_WindowMonitor) return;
    g_WindowMonitor = monitor;
    g_PresentPacingForbidden = false;
    ClearVBlankMonitor();
    g_DisplayResetCountdown = 1;
    if (g_ActivationLogging) g_DebugConsole.Output("Flip() calling to reset in response to monitor change detection\n");
}

void ReadRefreshRate() {
    if (!g_SwapChain) return;
    Ref<Output> output;
    OutputDesc desc;
    if (succeeded(g_SwapChain->getContainingOutput(&output)) && output && succeeded(output->getDesc(&desc)) &&
        desc.refreshRate != 0)
        g_RefreshRate = float(desc.refreshRate);
}

} // namespace

void Timing_Sleep(int64_t microseconds, bool precise) { SleepMicroseconds(microseconds, precise); }

void GR_ResetFrameStatistics() {
    g_LastPresentCount = -1;
    g_LastSyncTime = -1;
}

void GR_ResetPresentState() {
    g_FramePacer = FramePacer{};
    ClearVBlankMonitor();
    GR_ResetFrameStatistics();
    g_LastVBlank = -1;
    g_MeasuredPeriod = 0;
    g_PresentPacingForbidden = false;
    g_PresentedFrames = 0;
    g_RefreshRate = g_CompositionRate = 60.0f;
    g_OverrideLogCounter = 4094;
    g_FirstPresentDone = false;
    g_WindowMonitor = 0;
    g_PresentRestart = g_PresentDoNotWait = true;
}

int32_t GR_ShowWindowFirstTime(uint32_t swapChainFlags) {
    if (!g_WindowNotYetShown || !g_MainWindow) return 0;
    int32_t times = (swapChainFlags & kShowOnceFlag) ? 1 : 10;
    for (int32_t i = 0; i < times; ++i) {
        g_MainWindow->Show();
        ProcessMessages();
    }
    g_WindowNotYetShown = false;
    return times;
}

// The environment's frame capture (host/gpu/Capture.h): the back buffer of that present as a
// PNG. True on the captured frame.
bool CaptureIfAsked() {
    const host::gpu::FrameCapture& capture = host::gpu::FrameCaptureSetting();
    if (capture.frame == 0 || ++g_CaptureCount != capture.frame) return false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels = GR_ReadBackBuffer(&width, &height);
    if (pixels.empty() || !write_png_to_path(capture.file.c_str(), pixels.data(), width, height))
        g_DebugConsole.Output("Frame capture: could not write %s\n", capture.file.c_str());
    return true;
}

// After the captured frame's present: the window as the display server shows it, when asked.
void CaptureWindowIfAsked() {
    const std::string& file = host::gpu::FrameCaptureSetting().windowFile;
    if (file.empty()) return;
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (!g_MainWindow || !g_MainWindow->ReadShown(&pixels, &width, &height) ||
        !write_png_to_path(file.c_str(), pixels.data(), width, height))
        g_DebugConsole.Output("Frame capture: could not write the window to %s\n", file.c_str());
}

bool Flip() {
    GR_BlitScreenTarget();
    const bool captured = CaptureIfAsked();
    bool presented = GR_Present();
    if (captured) CaptureWindowIfAsked();
    GR_ShowWindowFirstTime(GR_D3D_SwapChainFlags());
    if (presented) {
        if (g_MainWindow) g_MainWindow->NotePresented();  // the first uncloaks the window
        // A parent runner in game_change waits for the first frame, so it is counted once.
        if (!g_FirstPresentDone) SharedRunnerBlock_CountPresentedFrame();
        g_FirstPresentDone = true;
        RunTrace("present");
    }
    FollowMonitor();
    ReadRefreshRate();
    return true;
}

void GR_BlitScreenTarget() {
    if (!GR_D3D_Device || !g_ScreenTarget || !GR_D3D_BackBufferView()) return;
    GR_PushRenderTarget();
    for (int32_t slot = 0; slot < 4; ++slot) GR_SetRenderTarget(slot, nullptr, nullptr);
    float saved[3][16];
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int32_t m = 0; m < 3; ++m) {
        GR_GetMatrix(m, saved[m]);
        GR_SetMatrix(m, identity);
    }
    StateValues& v = g_StateManager.values;
    v.blend.enable = 0;
    StateManager_Save();
    v.blend.writeMask = 15;
    v.alphaTestEnable = 0;
    v.rasterizer.cull = 0;
    v.depthStencil.depthEnable = 0;
    g_StateManager.mirrorDepthTest = false;
    g_StateManager.mirrorCull = 0;
    g_StateManager.flags |= kStateDirtyStates;
    GR_SetViewport(0, 0, GR_D3D_RequestedWidth(), GR_D3D_RequestedHeight());
    struct BlitVertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    if (auto* q = static_cast<BlitVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, g_ScreenTarget, 24, 4))) {
        q[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
        q[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
        q[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
        q[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
    }
    GR_Batch_Flush();
    for (int32_t m = 0; m < 3; ++m) GR_SetMatrix(m, saved[m]);
    StateManager_Restore();
    v.blend.enable = 1;
    g_StateManager.flags |= kStateDirtyBlend;
    GR_SetViewport(0, 0, GR_D3D_BackBufferWidth(), GR_D3D_BackBufferHeight());
    GR_PopRenderTarget();
}

bool GR_Present() {
    g_FramePacer.pacingWait = 0;
    if (g_DisplayResetCountdown == 1 || !g_SwapChain) return false;
    uint32_t flags = (g_PresentRestart ? kPresentRestart : 0u) | (g_PresentDoNotWait ? kPresentDoNotWait : 0u);
    if (g_TimingMethod == 2) {
        if (g_Sync) {
            Ref<Output> output;
            if (succeeded(g_SwapChain->getContainingOutput(&output)) && output) {
                output->waitForVerticalBlank();
                HandleDeviceLost(PresentNow(0, 0));
                return true;
            }
            g_DebugConsole.Output("Failed to get containing output\n");
        }
        HandleDeviceLost(PresentNow(0, TearingFlag(0)));
        return true;
    }
    Result result;
    if ((g_TimingMethod == 1 || g_TimingMethod == 3) && !g_PresentPacingForbidden) {
        int64_t t0 = Now();
        bool late = g_TimingMethod == 1 ? GR_PaceFrameBySleep() : GR_PaceFrameByVBlank();
        g_FramePacer.pacingWait = Now() - t0;
        uint32_t interval = g_Sync ? 1 : 0;
        if (late && (g_PresentInterval == 0 || (g_AllowSoftVSync && !g_Sync))) {
            interval = 0;
            // Logged for the first late frame, then for every 4096th.
            if (g_Sync && ((++g_OverrideLogCounter & 0xFFF) == 0xFFF))
                g_DebugConsole.Output("Sync overridden g_SyncInterval %d overflow %d g_AllowSoftVSync %d g_Sync %d\n",
                                      g_PresentInterval, int(late), int(g_AllowSoftVSync), int(g_Sync));
        }
        result = PresentNow(interval, flags | TearingFlag(interval));
    } else {
        result = g_Sync ? PresentNow(1, flags) : PresentNow(0, flags | TearingFlag(0));
    }
    ++g_PresentedFrames;
    HandleDeviceLost(result);
    return true;
}

bool GR_PaceFrameBySleep() {
    if (g_TimingMethod == 2) return true;
    if (g_TimingMethod == 3) return GR_PaceFrameByVBlank();
    FramePacer& p = g_FramePacer;
    p.previous = p.last;
    int64_t now = Now();
    if (p.last == -1) p.last = now;
    // Without a game speed there is no deadline to keep.
    if (g_TargetFPS <= 0) {
        p.last = now;
        return true;
    }
    double fps = double(float(g_TargetFPS));
    if (std::fabs(fps - g_CompositionRate) < 1.0) fps = g_CompositionRate;
    double period = 1000000.0 / fps;
    int64_t whole = int64_t(period);
    int64_t deadline = p.previous + p.drift + whole;
    bool late;
    if (g_DisplayResetCountdown == 1) {
        late = false;
    } else if (!g_FrameLimited) {
        late = true;
    } else if (now >= deadline) {
        late = true;
        ++p.pacedFrames;
    } else {
        Timing_Sleep(deadline - now, true);
        ++p.pacedFrames;
        late = false;
    }
    p.fraction += period - double(whole);
    if (p.fraction >= 1.0) {
        p.fraction -= 1.0;
        p.drift += 1;
    }
    now = Now();
    p.last = now;
    if (p.previous != -1) {
        int64_t limit = int64_t(1000000.0f / g_RefreshRate);
        int64_t drift = p.previous + p.drift + whole - now;
        p.drift = drift > limit ? limit : drift < -limit ? -limit : drift;
    }
    return late;
}

bool GR_PaceFrameByVBlank() {
    FramePacer& p = g_FramePacer;
    double rp = 1000000.0 / double(g_RefreshRate);
    int64_t now = Now();
    if (p.last == -1) p.last = now;
    p.previous = p.last;
    if (g_TargetFPS <= 0) {
        p.last = now;
        return true;
    }
    int64_t whole = int64_t(1000000.0 / double(g_TargetFPS));
    int64_t target = p.last + p.drift + whole;
    // Steer the target an eighth of its error towards the middle between two vblanks.
    int64_t correction = 0;
    double snapped = 0;
    if (g_PresentInterval > 0 && g_LastVBlank != -1) {
        double d = double(target - g_LastVBlank);
        int64_t k = int64_t(d / rp);
        snapped = double(g_LastVBlank) + double(k) * rp;
        double r = d - double(k) * rp;
        correction = int64_t((rp / 2 - r) * 0.125);
        target += correction;
    }
    bool late;
    if (g_DisplayResetCountdown == 1) {
        late = false;
    } else if (!g_FrameLimited) {
        late = true;
    } else {
        int64_t margin = int64_t(rp * 0.1);
        int32_t n = int32_t(double(target - margin - now) / rp);
        if (n == 0 && snapped > 0 && double(now) < snapped - double(margin)) n = 1;
        GR_WaitForVBlanks(n);
        now = Now();
        if (now >= target) {
            late = true;
            ++p.pacedFrames;
        } else {
            int64_t budget = target - now < 1000000 ? target - now : 1000000;
            int64_t rest = Run_IdleWork(budget);
            if (rest > 0) Timing_Sleep(rest, true);
            ++p.pacedFrames;
            late = false;
        }
    }
    now = Now();
    p.last = now;
    if (p.previous != -1) {
        int64_t drift = p.previous + p.drift + correction + whole - now;
        p.drift = drift > whole ? whole : drift < -whole ? -whole : drift;
    }
    return late;
}

void GR_WaitForVBlanks(int32_t count) {
    if (count <= 0 || !GR_D3D_Device) return;
    Ref<Adapter> adapter;
    Result r = GR_D3D_Device->getAdapter(&adapter);
    GR_CheckHRESULT(r, "pDXGIDevice->GetAdapter", kUnit, 2365);
    Ref<Output> output;
    if (succeeded(r)) r = g_SwapChain ? g_SwapChain->getContainingOutput(&output) : kErrInvalidCall;
    if (failed(r) || !output) {
        g_DebugConsole.Output("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        ClearVBlankMonitor();
        g_PresentPacingForbidden = true;
        return;
    }
    double limit = 1.1 * 1000000.0 / double(g_RefreshRate);
    VBlankMonitor& m = g_VBlankMonitor;
    for (int32_t i = 0; i < count; ++i) {
        int64_t t0 = Now();
        Result waited = output->waitForVerticalBlank();
        int64_t t = Now() - t0;
        if (failed(waited)) {
            g_DebugConsole.Output("Error 0x%08x waiting for vblank\n", uint32_t(waited));
            ++m.overLong;
        }
        if (m.readIndex == (m.writeIndex + 1) % kVBlankSamples) {
            if (double(m.samples[m.readIndex]) > limit) --m.overLong;
            m.readIndex = (m.readIndex + 1) % kVBlankSamples;
        }
        m.samples[m.writeIndex] = t;
        if (double(t) > limit) ++m.overLong;
        m.writeIndex = (m.writeIndex + 1) % kVBlankSamples;
        if (m.overLong >= 10) {
            g_DebugConsole.Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
            g_PresentPacingForbidden = true;
            ClearVBlankMonitor();
            return;
        }
    }
}

int64_t Display_GetVSyncFrameDelta() {
    if (g_TimingMethod != 3 || g_PresentPacingForbidden || !g_SwapChain) return -1;
    uint32_t count = 0;
    int64_t syncTime = 0;
    if (failed(g_SwapChain->getFrameStatistics(&count, &syncTime))) return -1;
    if (int32_t(count) != g_LastPresentCount && syncTime > g_LastSyncTime) {
        if (g_LastSyncTime == -1) {
            g_MeasuredPeriod = g_TargetFPS > 0 ? int64_t(1000000.0 / double(g_TargetFPS)) : 0;
        } else {
            if (kStatisticsFrequency <= 0 || syncTime <= 0) return -1;
            g_MeasuredPeriod = (syncTime - g_LastSyncTime) * 1000000 / kStatisticsFrequency /
                               (int64_t(count) - int64_t(g_LastPresentCount));
            g_LastVBlank = (syncTime - kStatisticsBase) * 1000000 / kStatisticsFrequency;
        }
        g_LastPresentCount = int32_t(count);
        g_LastSyncTime = syncTime;
    }
    return g_PresentInterval > 0 ? g_MeasuredPeriod : -1;
}
