#include "Files/Networking/Network_Main.h"

#include "Files/Run/Run_Trace.h"
#include "Win32/Win32_Utilities.h"

bool g_GamePaused = false;

void Network_Process() { RunTrace("Network_Process"); }
void Network_FreeAllSockets() {}
void Debug_PlatformInit() {}
// The debugger's per-frame work: for now only the instance pick.
void Debug_Tick() { Debug_PickInstance(); }
bool Debug_IsWaitingForDebugger() { return false; }
void Debug_AddEvent(int, const char*, ...) {}
void Debug_ArmBreakpoints() {}
void Debug_ClearBreakpoints() {}
void Wallpaper_Start() {}
void Wallpaper_Process() {}
