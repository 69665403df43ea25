#pragma once
// Stand-in for the UI layers and the debug overlay until they land.
#include <cstdint>

void UILayer_CreateAll();
void UILayer_DestroyAll();
void UILayer_ClearPending();
void UILayer_Layout();
// Lays the UI layers of a region (2 view space, 4 screen space) out over a rectangle.
void UILayer_LayoutAll(float x0, float y0, float x1, float y1, int32_t region);
// The overlay's frame counter, advanced by its per-frame step; the camera cache stamps with it.
int64_t DebugOverlay_FrameNumber();
void DebugOverlay_BeginTiming(const char* zone);
void DebugOverlay_EndTiming(const char* zone);
// The overlay's part in the graphics frame: its frame budget and font at start-up, a fresh
// frame profile at each frame start, its windows drawn before the frame's last flush.
void DebugOverlay_BeginFrame();
void DebugOverlay_Init();
void DebugOverlay_Draw();
// Whether the open overlay takes the keyboard, or has the mouse over it: never until it lands.
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();
// Saves and sets, then restores, the render states overlay drawing needs: alpha blending on,
// no alpha test, no culling, no depth test or write. Pairs do not nest; the pop draws what was
// queued in between.
void DebugOverlay_PushRenderState();
void DebugOverlay_PopRenderState();
// The overlay's settings that show_debug_overlay and show_debug_log write and the overlay reads
// each frame. The open-window mask is g_DebugOverlayMask (bit 30 shown, bit 1 FPS, bit 2 Log).
extern uint32_t g_DebugOverlayCollapsedMask; // same bits: a set bit starts that window collapsed
extern float g_DebugOverlayScale;            // 0.5 .. 4
extern float g_DebugOverlayAlpha;            // 0 .. 1
extern bool g_DebugOverlayGamepadInput;      // gamepads feed the overlay's interface
extern int32_t g_DebugOverlayGamepadIndex;   // -1: all gamepads
// Registers the flexpanel_* built-ins in their fixed order.
void FlexPanel_RegisterFunctions();
