#pragma once
// Stand-in for sockets, the remote debugger link and the wallpaper link until they land.
#include <string>
#include <vector>

extern bool g_GamePaused;

void Network_Process();
void Network_FreeAllSockets();
void Debug_PlatformInit();
void Debug_Tick();
bool Debug_IsWaitingForDebugger();
// Appends a formatted event (cut at 511 characters) to the debugger's queue: at most 4096
// entries, then the overflow flag. Category 1: dialogs and errors.
void Debug_AddEvent(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
struct DebugEvent {
    int category;
    std::string text;
};
// Takes the queued events out (what the debugger link sends); the overflow flag is cleared.
std::vector<DebugEvent> Debug_TakeEvents(bool* overflowed);
bool Debug_IsConnected();
// The message shown to a connected debugger (null: none) and its run state (-1 paused).
void Debug_SetPendingMessage(const char* text);
void Debug_SetRunState(int state);
// Services the link until the debugger resumes the game.
void Debug_WaitWhilePaused();
// The thread that services the link while a modal dialog blocks the main thread.
void Debug_StartModalThread();
void Debug_StopModalThread();
void Debug_ArmBreakpoints();
void Debug_ClearBreakpoints();
void Wallpaper_Start();
void Wallpaper_Process();
