// The overlay core: timing zones, the frame rate, the GUI frame and its input, the key map,
// the gamepad choice and the window chain's masks.
#include <imgui.h>

#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Timing.h"
#include "Files/DebugOverlay/DebugOverlay_Window.h"
#include "Files/DebugOverlay/imgui_impl_KW.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/Room/Room_Draw.h"
#include "runner/Files/DebugOverlay/OverlayFixture.h"

namespace {

TEST_F(OverlayTest, ZonesOpenedBeforeTheFrameStartAreDiscardedAndZeroIsTotal) {
    DebugOverlay_BeginTiming(0xFF804040u, "TimingWait");  // starts a profile of its own
    now += 500;
    DebugOverlay_EndTiming();
    ASSERT_EQ(g_TimingZones.count, 2);
    EXPECT_STREQ(g_TimingZones.zones[1].name, "TimingWait");

    DebugOverlay_NewFrame();
    ASSERT_EQ(g_TimingZones.count, 1);
    EXPECT_STREQ(g_TimingZones.zones[0].name, "Total");
    EXPECT_EQ(g_TimingZones.zones[0].colour, 0xFF000080u);
    EXPECT_EQ(g_TimingZones.frameStart, GetTimeMicroseconds());
    DebugOverlay_BeginTiming(0xFF0000FFu, "Update");
    now += 100;
    DebugOverlay_EndTiming();
    now += 900;
    DebugOverlay_Draw();
    EXPECT_EQ(g_TimingZones.zones[1].end - g_TimingZones.zones[1].start, 100);
    EXPECT_EQ(g_TimingZones.zones[0].end - g_TimingZones.zones[0].start, 1000);
    EXPECT_FLOAT_EQ(g_DebugOverlayFrameRate, 1000.0f);
}

TEST_F(OverlayTest, ZonesPastTheCapAreDroppedAndTheirEndsCloseOuterZonesEarly) {
    DebugOverlay_NewFrame();
    for (int i = 1; i < kTimingZoneMax; ++i) DebugOverlay_BeginTiming(0xFFFFFFFFu, "nested");
    ASSERT_EQ(g_TimingZones.count, kTimingZoneMax);
    DebugOverlay_BeginTiming(0xFFFFFFFFu, "one too many");
    EXPECT_EQ(g_TimingZones.count, kTimingZoneMax);
    now += 7;
    DebugOverlay_EndTiming();  // meant for the dropped zone: ends the innermost recorded one
    EXPECT_EQ(g_TimingZones.zones[kTimingZoneMax - 1].end, GetTimeMicroseconds());
    EXPECT_EQ(g_TimingZones.zones[kTimingZoneMax - 1].end - g_TimingZones.zones[kTimingZoneMax - 1].start, 7);
    EXPECT_EQ(g_TimingZones.depth, kTimingZoneMax - 1);
    DebugOverlay_Draw();
    EXPECT_EQ(g_TimingZones.depth, 0);
    DebugOverlay_EndTiming();  // nothing open: nothing happens
    EXPECT_EQ(g_TimingZones.depth, 0);
}

TEST_F(OverlayTest, FrameRateMovesWhileHiddenAndTheGuiGetsNoNewInput) {
    Frame(20000);
    EXPECT_FLOAT_EQ(g_DebugOverlayFrameRate, 50.0f);
    // The GUI frame begun while hidden stays open: the next frame feeds it nothing.
    ASSERT_TRUE(DebugOverlay_GuiFrameBegun());
    const int guiFrame = ImGui::GetFrameCount();
    g_FrameInput.mouseX = 123;
    Frame(40000);
    EXPECT_FLOAT_EQ(g_DebugOverlayFrameRate, 25.0f);
    EXPECT_EQ(ImGui::GetFrameCount(), guiFrame);
    EXPECT_NE(ImGui::GetIO().MousePos.x, 123.0f);
}

TEST_F(OverlayTest, ScaleTwoHalvesTheDisplayAndTheMouse) {
    g_DebugOverlayMask = kDebugOverlayShown;
    g_DebugOverlayScale = 2.0f;
    DebugOverlay_RenderGuiFrame();
    g_FrameInput.mouseX = 100;
    g_FrameInput.mouseY = 50;
    DebugOverlay_NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.DisplaySize.x, 320.0f);
    EXPECT_EQ(io.DisplaySize.y, 240.0f);
    EXPECT_EQ(io.MousePos.x, 50.0f);
    EXPECT_EQ(io.MousePos.y, 25.0f);
    now += 1000;
    DebugOverlay_Draw();
    EXPECT_FALSE(DebugOverlay_GuiFrameBegun()) << "a shown overlay renders its frame";
    EXPECT_EQ(ImGui::GetDrawData()->FramebufferScale.x, 2.0f);
}

TEST_F(OverlayTest, KeysAndModifiersFollowTheRunnersKeyState) {
    DebugOverlay_RenderGuiFrame();
    g_FrameInput.keyDown[17] = 1;  // Ctrl
    g_FrameInput.keyDown['C'] = 1;
    DebugOverlay_NewFrame();
    EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
    EXPECT_TRUE(ImGui::GetIO().KeysDown['C']);
    DebugOverlay_Draw();
    DebugOverlay_RenderGuiFrame();
    // Every key released: the modifier is released too.
    std::memset(g_FrameInput.keyDown, 0, sizeof g_FrameInput.keyDown);
    DebugOverlay_NewFrame();
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    EXPECT_FALSE(ImGui::GetIO().KeysDown['C']);
    DebugOverlay_Draw();
}

TEST(OverlayKeyMap, VirtualKeysWithAGuiKeyMapToThemselves) {
    const std::vector<int32_t> mapped = {8,   9,   13,  19,  27,  32,  33,  34,  35,  36,  37,  40,  44,  45,
                                         46,  48,  57,  65,  90,  91,  92,  96,  105, 106, 107, 109, 110, 111,
                                         112, 123, 160, 165, 186, 192, 219, 222};
    for (int32_t vk : mapped) EXPECT_EQ(DebugOverlay_KeyFromVirtualKey(vk), vk) << vk;
    for (int32_t vk : {0, 1, 7, 10, 16, 17, 18, 20, 47, 58, 64, 93, 108, 124, 159, 166, 185, 193, 218, 223, 255})
        EXPECT_EQ(DebugOverlay_KeyFromVirtualKey(vk), -1) << vk;
}

TEST_F(OverlayTest, APadIndexWithNoConnectedPadFeedsNoGamepad) {
    GamepadDevice pad0(16, 4), pad1(16, 4);
    pad0.connected = true;
    GamepadDevice* slots[] = {&pad0, &pad1};
    GamepadDevice** savedSlots = g_GamepadSlots;
    int32_t savedCount = g_GamepadCount;
    g_GamepadSlots = slots;
    g_GamepadCount = 2;
    int32_t pad = -5;
    g_DebugOverlayGamepadIndex = 2;
    EXPECT_EQ(DebugOverlay_ChooseGamepad(&pad), nullptr);
    g_DebugOverlayGamepadIndex = 1;
    EXPECT_EQ(DebugOverlay_ChooseGamepad(&pad), nullptr) << "slot 1 is not connected";
    g_DebugOverlayGamepadIndex = -1;
    EXPECT_EQ(DebugOverlay_ChooseGamepad(&pad), &pad0);
    EXPECT_EQ(pad, 0);
    // Without the gamepad library nothing qualifies and the capability is cleared.
    DebugOverlay_RenderGuiFrame();
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
    DebugOverlay_NewFrame();
    EXPECT_FALSE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad);
    DebugOverlay_Draw();
    pad0.connected = false;
    g_GamepadSlots = savedSlots;
    g_GamepadCount = savedCount;
}

TEST_F(OverlayTest, WindowsAreChainedInMenuOrderAndMirrorTheMasks) {
    std::vector<std::string> names;
    for (KWDebugWindowBase* w = g_DebugWindows; w; w = w->next) names.push_back(w->name);
    EXPECT_EQ(names, (std::vector<std::string>{"FPS", "Log", "Audio", "Memory", "Texture Groups", "Texture",
                                               "FlexPanel", "DebugView"}));
    KWDebugWindowBase* log = g_DebugWindows->next;
    g_DebugOverlayMask = kDebugOverlayShown | kDebugWindowLog;
    log->SyncOpen();
    EXPECT_TRUE(log->open);
    log->open = false;  // its close button
    log->StoreOpen();
    EXPECT_EQ(g_DebugOverlayMask, kDebugOverlayShown);
    g_DebugOverlayMask = 0;
    log->open = true;
    log->StoreOpen();
    EXPECT_EQ(g_DebugOverlayMask, kDebugWindowLog) << "storing never shows the overlay";
}

TEST_F(OverlayTest, CaptureQueriesAreFalseWhileHidden) {
    ImGui::GetIO().WantCaptureKeyboard = true;
    ImGui::GetIO().WantCaptureMouse = true;
    EXPECT_FALSE(DebugOverlay_WantsKeyboard());
    EXPECT_FALSE(DebugOverlay_WantsMouse());
    g_DebugOverlayMask = kDebugOverlayShown;
    EXPECT_TRUE(DebugOverlay_WantsKeyboard());
    EXPECT_TRUE(DebugOverlay_WantsMouse());
}

TEST_F(OverlayTest, TheFrameStartAdvancesTheCameraCacheCounterAndTakesTheClearTime) {
    int64_t before = DebugOverlay_FrameNumber();
    g_DrawClearTime = 321;
    Frame(10);
    EXPECT_EQ(DebugOverlay_FrameNumber(), before + 1);
    EXPECT_EQ(g_DebugOverlayClearTime, 321);
    EXPECT_EQ(g_DrawClearTime, 0);
}

}  // namespace
