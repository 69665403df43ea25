#pragma once
// Stand-in for the debug overlay until it lands. UI layers and flex panels live in their own
// units (UILayer/UILayer_Main.h, FlexPanel/FlexPanel_Main.h), included here for the callers.
#include <cstdint>

#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"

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
