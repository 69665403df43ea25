#pragma once
// Stand-in for the UI layers and the debug overlay until they land.
void UILayer_CreateAll();
void UILayer_DestroyAll();
void UILayer_ClearPending();
void UILayer_Layout();
void DebugOverlay_BeginTiming(const char* zone);
void DebugOverlay_EndTiming(const char* zone);
