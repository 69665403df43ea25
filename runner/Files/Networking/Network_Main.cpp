#include "Files/Networking/Network_Main.h"

#include <cstdarg>
#include <cstdio>

#include "Files/Run/Run_Trace.h"
#include "Win32/Win32_Utilities.h"

bool g_GamePaused = false;

void Network_Process() { RunTrace("Network_Process"); }
void Network_FreeAllSockets() {}
void Debug_PlatformInit() {}
// The debugger's per-frame work: for now only the instance pick.
void Debug_Tick() { Debug_PickInstance(); }
bool Debug_IsWaitingForDebugger() { return false; }
namespace {
constexpr size_t kDebugEventLimit = 4096;
std::vector<DebugEvent> g_DebugEvents;
bool g_DebugEventsOverflowed = false;
}  // namespace

void Debug_AddEvent(int category, const char* format, ...) {
    if (g_DebugEvents.size() >= kDebugEventLimit) {
        g_DebugEventsOverflowed = true;
        return;
    }
    char text[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    g_DebugEvents.push_back({category, text});
}

std::vector<DebugEvent> Debug_TakeEvents(bool* overflowed) {
    if (overflowed) *overflowed = g_DebugEventsOverflowed;
    g_DebugEventsOverflowed = false;
    std::vector<DebugEvent> taken;
    taken.swap(g_DebugEvents);
    return taken;
}

// No debugger link exists yet.
bool Debug_IsConnected() { return false; }
void Debug_SetPendingMessage(const char*) {}
void Debug_SetRunState(int) {}
void Debug_WaitWhilePaused() {}
void Debug_StartModalThread() {}
void Debug_StopModalThread() {}
void Debug_ArmBreakpoints() {}
void Debug_ClearBreakpoints() {}
void Wallpaper_Start() {}
void Wallpaper_Process() {}
