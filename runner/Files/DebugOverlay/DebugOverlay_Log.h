#pragma once
// The overlay's log: every line printed on a runner console, kept for the Log window. Printing
// may happen on any thread, so the text is only touched under its lock.
#include <cstddef>
#include <string>

class Mutex;

// The most the log keeps; older whole lines are dropped from the front beyond it.
extern const size_t g_DebugOverlayLogLimit;
// Guards g_DebugOverlayLog ("g_ImGuiTextMutex").
Mutex& DebugOverlay_LogMutex();
// The log text; read or change it only while holding DebugOverlay_LogMutex().
extern std::string g_DebugOverlayLog;

// The console output hook: appends a formatted message, then trims the front to the limit.
void DebugOverlay_AppendLog(const char* text);
// Empties the log (the Log window's "Clear").
void DebugOverlay_ClearLog();
// A copy of the whole log, taken under the lock.
std::string DebugOverlay_CopyLog();
