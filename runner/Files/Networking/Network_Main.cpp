#include "Files/Networking/Network_Main.h"

#include "Files/Run/Run_Trace.h"

bool g_GamePaused = false;

void Network_Process() { RunTrace("Network_Process"); }
void Network_FreeAllSockets() {}
void Debug_PlatformInit() {}
void Debug_Tick() {}
bool Debug_IsWaitingForDebugger() { return false; }
void Debug_AddEvent(int, const char*, ...) {}
void Debug_ArmBreakpoints() {}
void Debug_ClearBreakpoints() {}
void Wallpaper_Start() {}
void Wallpaper_Process() {}
