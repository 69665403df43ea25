// Overlay frames on the CPU device with a fixed clock and fixed input, compared byte for byte
// with PNGs: the menu bar, the FPS window after its warm-up with a user view beside it, and the
// FlexPanel window with its preview.
#include <imgui.h>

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
