#pragma once
// Stand-in for sockets, the remote debugger link and the wallpaper link until they land.
extern bool g_GamePaused;

void Network_Process();
void Network_FreeAllSockets();
void Debug_PlatformInit();
void Debug_Tick();
bool Debug_IsWaitingForDebugger();
void Debug_AddEvent(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_ArmBreakpoints();
void Debug_ClearBreakpoints();
void Wallpaper_Start();
void Wallpaper_Process();
