#pragma once
// Stand-in for the UI layers and the debug overlay until they land.
void UILayer_CreateAll();
void UILayer_DestroyAll();
void UILayer_ClearPending();
void UILayer_Layout();
void DebugOverlay_BeginTiming(const char* zone);
void DebugOverlay_EndTiming(const char* zone);
// The overlay's part in the graphics frame: its frame budget and font at start-up, a fresh
// frame profile at each frame start, its windows drawn before the frame's last flush.
void DebugOverlay_BeginFrame();
void DebugOverlay_Init();
void DebugOverlay_Draw();
