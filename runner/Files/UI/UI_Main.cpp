#include "Files/UI/UI_Main.h"

void UILayer_CreateAll() {}
void UILayer_DestroyAll() {}
void UILayer_ClearPending() {}
void UILayer_Layout() {}
void DebugOverlay_BeginTiming(const char*) {}
void DebugOverlay_EndTiming(const char*) {}
void DebugOverlay_BeginFrame() {}
void DebugOverlay_Init() {}
void DebugOverlay_Draw() {}
