// Presenting and pacing frames on a virtual clock: sleeping to deadlines, late frames, vertical
// blank waits and their fallback, the measured period, the blit onto the back buffer and the
// window shown with the first frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BackBuffer.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"
#include "host/gpu/TestHooks.h"
#include "host/window/Window.h"
#include "tests/common/TestFiles.h"

using namespace host::gpu;
namespace hw = host::window;
using testsupport::Captured;

namespace {

// Microseconds; every sleep may overrun by `overrun` (a display whose vblank waits misbehave).
struct Clock {
    int64_t now = 0, overrun = 0;
};
int64_t ClockNow(void* c) { return static_cast<Clock*>(c)->now; }
void ClockSleep(void* c, int64_t us) {
    auto* clock = static_cast<Clock*>(c);
    clock->now += us + clock->overrun;
}

class Present : public ::testing::Test {
protected:
    SharedRunnerBlock block{};
    hw::Window* window = nullptr;
    Clock clock;

    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        VirtualClock v{ClockNow, ClockSleep, &clock};
        Timing_SetVirtualClock(&v);
        hw::Initialise(hw::Backend::NoWindow);
        hw::SetNoWindowDisplay(1920, 1080, 60, 96.0f);
        SharedRunnerBlock_SetDefaults(&block);
        g_SharedRunnerBlock = &block;
        g_OwnRunnerBlock = 1;
        hw::CreateParams params;
        params.width = 64;
        params.height = 32;
        window = hw::Window::Create(params);
        ASSERT_NE(window, nullptr);
        window->SetWindowRect(100, 100, 64, 32);
        g_MainWindow = window;
        Captured([&] { ASSERT_EQ(GR_D3D_InitDisplay(window, 64, 32, kScreenVSync), 1); });
        GR_ResetPresentState();
        g_DisplayResetCountdown = 0;
        g_Sync = true;
        g_TimingMethod = 1;
        g_TargetFPS = 60;
        g_FrameLimited = true;
        g_PresentInterval = 1;
    }
    void TearDown() override {
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        GR_D3D_Shutdown();
        g_MainWindow = nullptr;
        if (window) window->Destroy();
        hw::Shutdown();
        resetTestHooks();
        g_SharedRunnerBlock = nullptr;
        g_ActivationLogging = false;
        g_WindowNotYetShown = true;
        g_DisplayWidth = g_DisplayHeight = 0;
        g_DisplayResetCountdown = 0;
        g_TimingMethod = 1;
        g_PresentInterval = 0;
        GR_ResetPresentState();
        Timing_SetVirtualClock(nullptr);
    }
    static uint32_t LastInterval() {
        uint32_t interval = 99;
        lastPresent(&interval, nullptr);
        return interval;
    }
    static uint32_t BackBufferPixel(int x, int y) {
        uint32_t width = 0;
        std::vector<uint32_t> pixels = ReadBackBuffer(&width);
        return pixels[size_t(y) * width + size_t(x)];
    }
    static uint32_t ReadPixelOf(D3DTexture* texture) {
        uint8_t* px = D3DTexture_ReadPixels(texture, 0, 0, 1, 1);
        uint32_t out = 0;
        if (px) std::memcpy(&out, px, 4);
        MemoryManager_Free(px);
        return out;
    }
    static uint32_t Presents() {
        uint32_t count = 0;
        int64_t sync = 0;
        g_SwapChain->getFrameStatistics(&count, &sync);
        return count;
    }
};

TEST_F(Present, Method1SleepsToDeadlinesCarryingTheFractionAsDrift) {
    GR_Present();  // the first frame has no deadline yet
    int64_t last = g_FramePacer.last;
    std::vector<int64_t> periods;
    for (int i = 0; i < 6; ++i) {
        clock.now += 5000;  // the frame's work
        EXPECT_TRUE(GR_Present());
        periods.push_back(g_FramePacer.last - last);
        last = g_FramePacer.last;
    }
    // 16,666.67 us a frame: the remainder adds a microsecond on two frames of every three.
    EXPECT_EQ(periods, (std::vector<int64_t>{16666, 16667, 16667, 16666, 16667, 16667}));
    EXPECT_EQ(LastInterval(), 1u);
    EXPECT_EQ(g_FramePacer.pacingWait, 16667 - 5000);
    EXPECT_EQ(g_PresentedFrames, 7);
}

TEST_F(Present, ALateFrameWithoutASyncIntervalPresentsAtOnceAndLogsEvery4096th) {
    g_PresentInterval = 0;
    GR_Present();
    int lines = 0;
    for (int i = 0; i < 4097; ++i) {
        clock.now += 40000;  // always past the deadline
        std::string log = Captured([] { GR_Present(); });
        EXPECT_EQ(LastInterval(), 0u);
        if (log.empty()) continue;
        EXPECT_EQ(log, "Sync overridden g_SyncInterval 0 overflow 1 g_AllowSoftVSync 1 g_Sync 1\n");
        EXPECT_TRUE(i == 0 || i == 4096) << i;
        ++lines;
    }
    EXPECT_EQ(lines, 2);
    // With a sync interval the late frame keeps its vsync.
    g_PresentInterval = 1;
    clock.now += 40000;
    EXPECT_TRUE(Captured([] { GR_Present(); }).empty());
    EXPECT_EQ(LastInterval(), 1u);
}

TEST_F(Present, Method2WithVsyncWaitsForEachTick) {
    g_TimingMethod = 2;
    clock.now = 1000;
    std::vector<int64_t> times;
    std::string log = Captured([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(GR_Present());
            times.push_back(clock.now);
            EXPECT_EQ(LastInterval(), 0u);
        }
    });
    EXPECT_EQ(times, (std::vector<int64_t>{16666, 33333, 50000}));
    EXPECT_EQ(log, "");
    EXPECT_EQ(g_PresentedFrames, 0) << "method 2 presents are not counted";
}

TEST_F(Present, Method3WaitsWholeVblanksAndMeasuresTheTickPeriod) {
    g_TimingMethod = 3;
    GR_Present();
    EXPECT_EQ(Display_GetVSyncFrameDelta(), 16666) << "the first measurement is the game speed's period";
    for (int i = 0; i < 4; ++i) {
        clock.now += 3000;
        int64_t before = clock.now;
        EXPECT_TRUE(GR_Present());
        EXPECT_GT(clock.now, before);
        int64_t delta = Display_GetVSyncFrameDelta();
        EXPECT_TRUE(delta == 16666 || delta == 16667) << delta;
    }
    EXPECT_GE(g_LastVBlank, 0);
    // Without a sync interval there is nothing to measure against.
    g_PresentInterval = 0;
    EXPECT_EQ(Display_GetVSyncFrameDelta(), -1);
    g_TimingMethod = 1;
    g_PresentInterval = 1;
    EXPECT_EQ(Display_GetVSyncFrameDelta(), -1);
}

TEST_F(Present, OverlongVblankWaitsRevertToSleepTimingUntilTheMonitorChanges) {
    g_TimingMethod = 3;
    Flip();  // records the window's monitor
    clock.overrun = 20000;  // each wait misses a vblank: two periods
    std::string log = Captured([] { GR_WaitForVBlanks(9); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(g_VBlankMonitor.overLong, 9);
    log = Captured([] { GR_WaitForVBlanks(5); });
    EXPECT_EQ(log, "Vsync wait times out of bounds - reverting to sleep based timing\n");
    EXPECT_TRUE(g_PresentPacingForbidden);
    EXPECT_EQ(g_VBlankMonitor.overLong, 0);
    EXPECT_EQ(Display_GetVSyncFrameDelta(), -1);
    clock.overrun = 0;

    // On another monitor vblank timing comes back, and the display is reset for it.
    hw::AddNoWindowDisplay({1920, 0, 3840, 1080});
    window->SetWindowRect(2400, 100, 64, 32);
    g_ActivationLogging = true;
    log = Captured([] { Flip(); });
    EXPECT_EQ(log, "Flip() calling to reset in response to monitor change detection\n");
    EXPECT_FALSE(g_PresentPacingForbidden);
    EXPECT_EQ(g_DisplayResetCountdown, 1);
}

TEST_F(Present, AFailedContainingOutputRevertsToSleepTiming) {
    setContainingOutput(kErrNotCurrentlyAvailable);
    std::string log = Captured([] { GR_WaitForVBlanks(1); });
    EXPECT_EQ(log, "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    EXPECT_TRUE(g_PresentPacingForbidden);
    // Method 2 goes on without its vblank wait.
    g_TimingMethod = 2;
    int64_t before = clock.now;
    log = Captured([] { GR_Present(); });
    EXPECT_EQ(log, "Failed to get containing output\n");
    EXPECT_EQ(clock.now, before);
}

TEST_F(Present, AnUnpresentedFramePacesByMethod) {
    const struct {
        int32_t method;
        bool waits;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        GR_ResetPresentState();
        g_TimingMethod = c.method;
        EXPECT_TRUE(End_Frame(false));
        clock.now += 1000;
        int64_t before = clock.now;
        EXPECT_TRUE(End_Frame(false));
        EXPECT_EQ(clock.now > before, c.waits) << c.method;
        EXPECT_EQ(g_PresentTime, 0);
    }
    EXPECT_EQ(Presents(), 0u);
}

TEST_F(Present, NothingIsPresentedWhileAResetIsPending) {
    g_DisplayResetCountdown = 1;
    int64_t before = clock.now;
    EXPECT_FALSE(GR_Present());
    EXPECT_EQ(clock.now, before);
    EXPECT_EQ(Presents(), 0u);
    uint32_t shown = block.presentedFrames;
    Flip();
    EXPECT_EQ(block.presentedFrames, shown) << "not counted before a frame is shown";
}

TEST_F(Present, TheFirstFrameShowsTheWindowAndIsCountedOnce) {
    uint32_t shown = block.presentedFrames;
    for (int i = 0; i < 3; ++i) Flip();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(block.presentedFrames, shown + 1);
    EXPECT_FALSE(g_WindowNotYetShown);
    g_WindowNotYetShown = true;
    EXPECT_EQ(GR_ShowWindowFirstTime(0x4000), 1);
    EXPECT_EQ(GR_ShowWindowFirstTime(0x4000), 0);
    g_WindowNotYetShown = true;
    EXPECT_EQ(GR_ShowWindowFirstTime(0), 10);
}

TEST_F(Present, TheBlitCopiesTheScreenTargetOntoTheBackBuffer) {
    ASSERT_NE(g_ScreenTarget, nullptr);
    Start_Frame();
    GR_ClearTarget(0xFF0000FFu, 1.0f, 0, 1);  // red
    GR_SetViewport(0, 0, 32, 32);
    GR_ClearTarget(0xFFFF0000u, 1.0f, 0, 1);  // blue, drawn over the left half
    GR_SetViewport(0, 0, 64, 32);
    GR_EndFrame();
    Flip();
    // The back buffer is B8G8R8A8: the words read 0xAARRGGBB (blue left, red right).
    EXPECT_EQ(BackBufferPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(BackBufferPixel(31, 31), 0xFF0000FFu);
    EXPECT_EQ(BackBufferPixel(32, 0), 0xFFFF0000u);
    EXPECT_EQ(BackBufferPixel(63, 31), 0xFFFF0000u);

    // The back buffer has no depth buffer: a depth-only clear of it changes nothing.
    GR_SetRenderTarget(0, nullptr, nullptr);
    GR_ClearTarget(0xFF00FF00u, 0.0f, 0, 2);
    EXPECT_EQ(BackBufferPixel(0, 0), 0xFF0000FFu);

    // Reading back a pixel of the screen target gives 0xAABBGGRR.
    RValue value;
    RValue_InitReal(&value, -1);
    EXPECT_TRUE(Draw_GetPixelExt(40, 10, &value));
    EXPECT_EQ(value.real, double(0xFF0000FFu));
    EXPECT_TRUE(Draw_GetPixelExt(10, 10, &value));
    EXPECT_EQ(value.real, double(0xFFFF0000u));
}

} // namespace

namespace {

// Initialisation makes the white texture for untextured drawing; shutdown frees it with the
// device. Nothing at initialisation forbids pacing by the present any more.
TEST_F(Present, InitialisationMakesTheWhiteTextureAndShutdownReleasesIt) {
    GR_D3D_Shutdown();
    g_WhiteTexture = WhiteTexture{};
    g_PresentPacingForbidden = false;
    Captured([] { ASSERT_TRUE(GR_D3D_Init(64, 32, kScreenVSync)); });
    EXPECT_FALSE(g_PresentPacingForbidden);
    ASSERT_GE(g_WhiteTexture.id, 0);
    ASSERT_NE(g_WhiteTexture.record, nullptr);
    D3DTexture* white = g_WhiteTexture.record->texture;
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->width, 1);
    EXPECT_EQ(ReadPixelOf(white), 0xFFFFFFFFu);
    GR_ReleaseAll();
    EXPECT_EQ(g_WhiteTexture.id, -1);
    EXPECT_EQ(GR_D3D_Device, nullptr);
    EXPECT_EQ(g_SwapChain, nullptr);
}

} // namespace
