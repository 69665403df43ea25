// Overlay frames on the CPU device with a fixed clock and fixed input, compared byte for byte
// with PNGs: the menu bar, the FPS window after its warm-up with a user view beside it, and the
// FlexPanel window with its preview; and the stage textures an overlay frame leaves bound.
#include <imgui.h>

#include <algorithm>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Variable.h"
#include "Files/DebugOverlay/DbgRef.h"
#include "Files/DebugOverlay/DebugOverlay_FlexPanelWindow.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Window.h"
#include "Files/DebugOverlay/DebugView_Controls.h"
#include "Files/DebugOverlay/DebugView_Main.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MainThread.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

class OverlayGolden : public GoldenScene {
protected:
    static inline int64_t now = 0;

    void SetUp() override {
        GoldenScene::SetUp();
        MarkMainThread();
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
        g_WindowHeight = 560;
        Target(800, 560, eSurfaceFormat_RGBA8, false);
        DebugOverlay_InitGraphics();
        DebugOverlay_EnsureContext();
        ImGui::GetIO().IniFilename = nullptr;  // no window placement carried over from other runs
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

// The FPS window after its five warm-up draws, with its timing bar and plot, and a user view
// holding a watch, a check box, a slider, a drop-down and a text.
TEST_F(OverlayGolden, FpsWindowAndAUserView) {
    GC_CreateGlobalObject(16);
    auto* holder = new VXObjectBase(OBJECT_KIND_STRUCT);
    GC_AddToKeepAlive(holder);
    auto set = [&](const char* name, double value) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, value);
        Variable_SetOnObject(holder, Variable_SlotForName(name), ARRAY_INDEX_NONE, &v);
        return DbgRef_Create(name, holder, Variable_SlotForName(name), ARRAY_INDEX_NONE);
    };
    DBGView* view = DebugView_Create("Tuning", true, 20, 340, 400, 200);
    DebugView_AddSection("Player", true);
    DebugView_AddWatch(nullptr, set("hp", 42));
    DebugView_AddCheckBox("God mode", set("god", 1));
    DebugView_AddSlider("Speed", set("speed", 2.5), 0, 10, -1);
    DebugView_AddDropDown("Weapon", set("weapon", 5), "sword,bow:5,staff");
    DebugView_AddText("Fixed text", -1);

    g_DebugOverlayMask |= kDebugOverlayShown | kDebugWindowFPS;  // the view made the DebugView entry open
    for (int i = 0; i < 8; ++i) {
        GR_ClearTarget(0xFF302010u, 1.0f, 0, 1);
        DebugOverlay_NewFrame();
        DebugOverlay_BeginTiming(0xFF0000FFu, "Update");
        now += 4000;
        DebugOverlay_EndTiming();
        DebugOverlay_BeginTiming(0xFF00FFFFu, "Draw");
        now += 6000;
        DebugOverlay_EndTiming();
        now += 6666;
        DebugOverlay_Draw();
    }
    ExpectFrame("overlay_fps_and_view");
    DebugView_Delete(view);
    g_DebugOverlayMask = 0;
}

// The overlay leaves bound on each stage what was bound before it drew. A surface sampled by
// the last draw (as the present's copy samples the screen target) and then made the target
// loses its binding but stays recorded on stage 0; bound again while it is the target, its
// slot would stay empty while the back end took it for bound, and the next draw of it (the
// next present) would show nothing.
TEST_F(OverlayGolden, DrawingLeavesTheStageTexturesAsTheyWere) {
    struct QuadVertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    auto drawQuad = [&](D3DTexture* texture) {
        auto* q = static_cast<QuadVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, texture, 24, 4));
        ASSERT_NE(q, nullptr);
        const float w = float(width), h = float(height);
        q[0] = {0, 0, 0xFFFFFFFFu, 0, 0, 0};
        q[1] = {1, 0, 0xFFFFFFFFu, w, 0, 0};
        q[2] = {0, 1, 0xFFFFFFFFu, 0, h, 0};
        q[3] = {1, 1, 0xFFFFFFFFu, w, h, 0};
        GR_Batch_Flush();
    };
    D3DTexture* surface = D3DTexture_Alloc(width, height, 0, kCreateTarget, eSurfaceFormat_RGBA8);
    GR_SetRenderTarget(0, surface, nullptr);
    GR_ClearTarget(0xFF2050C0u, 1.0f, 0, 1);
    const uint32_t held = ReadPixel(surface, 400, 300);
    GR_SetRenderTarget(0, frame, nullptr);
    drawQuad(surface);
    GR_SetRenderTarget(0, surface, nullptr);

    D3DTexture* before[8];
    std::copy(g_StageTextures, g_StageTextures + 8, before);
    g_DebugOverlayMask = kDebugOverlayShown;
    DebugOverlay_NewFrame();
    now += 16666;
    DebugOverlay_Draw();
    for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(g_StageTextures[stage], before[stage]) << "stage " << stage;
    // The same around the screen-space drawing the overlay's state brackets.
    DebugOverlay_PushRenderState();
    DebugOverlay_PopRenderState();
    for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(g_StageTextures[stage], before[stage]) << "stage " << stage;

    GR_SetRenderTarget(0, frame, nullptr);
    GR_ClearTarget(0xFF000000u, 1.0f, 0, 1);
    drawQuad(surface);
    EXPECT_EQ(ReadPixel(frame, 400, 300), held) << "the surface is drawn again with what it holds";
    GR_UnbindTexture(surface);
    D3DTexture_Free(surface);
}

TEST_F(OverlayGolden, FlexPanelWindowShowsOkAndItsPreview) {
    g_DebugOverlayMask = kDebugOverlayShown | kDebugWindowFlexPanel;
    g_WindowWidth = 800;
    for (int i = 0; i < 3; ++i) Frame();
    KWDebugWindowBase* w = g_DebugWindows;
    while (w && std::string(w->name) != "FlexPanel") w = w->next;
    ASSERT_NE(w, nullptr);
    auto* flex = static_cast<KWFlexPanelView*>(w);
    EXPECT_FALSE(flex->hasMessage) << flex->message;
    int32_t ew = 0, eh = 0;
    flex->Extent(&ew, &eh);
    EXPECT_EQ(ew, 240) << "the root's padding of 10 around a 230 x 455 column";
    EXPECT_EQ(eh, 465);
    ExpectFrame("overlay_flexpanel");
}

}  // namespace
