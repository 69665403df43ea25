// Overlay frames on the CPU device with a fixed clock and fixed input, compared byte for byte
// with PNGs: the menu bar drawn over a frame.
#include <imgui.h>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

class OverlayGolden : public GoldenScene {
protected:
    static inline int64_t now = 0;

    void SetUp() override {
        GoldenScene::SetUp();
        now = 0;
        static const VirtualClock kClock{[](void*) { return now; }, [](void*, int64_t us) { now += us; }, nullptr};
        Timing_SetVirtualClock(&kClock);
        std::memset(&g_FrameInput, 0, sizeof g_FrameInput);
        delta_time = 16666;
        g_DebugOverlayScale = 1.0f;
        g_DebugOverlayAlpha = 0.8f;
        g_DebugOverlayMinimised = 0;
        g_DebugOverlayMask = 0;
        g_WindowWidth = 800;
        g_WindowHeight = 320;
        Target(800, 320, eSurfaceFormat_RGBA8, false);
        DebugOverlay_InitGraphics();
        // A GUI frame left open by an earlier test is closed unseen.
        DebugOverlay_RenderGuiFrame();
        GR_Batch_Flush();
    }
    void TearDown() override {
        DebugOverlay_RenderGuiFrame();
        DebugOverlay_Shutdown();
        g_DebugOverlayMask = 0;
        Timing_SetVirtualClock(nullptr);
        GoldenScene::TearDown();
    }
    // One overlay frame over a dark background.
    void Frame() {
        GR_ClearTarget(0xFF302010u, 1.0f, 0, 1);
        DebugOverlay_NewFrame();
        now += 16666;
        DebugOverlay_Draw();
    }
};

TEST_F(OverlayGolden, MenuBar) {
    g_DebugOverlayMask = kDebugOverlayShown;
    for (int i = 0; i < 3; ++i) Frame();
    ExpectFrame("overlay_menu_bar");
}

}  // namespace
