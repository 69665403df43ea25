#pragma once
// Crash reports: the filter run on a fatal signal (script call stack, report file, exit code
// 1), the C runtime's error hook and the end of the game after a fatal error.
#include <cstdint>

namespace host::crash {
struct CrashInfo;
}

// Installs CrashFilter for the fatal signals when minidumps are on (g_MinidumpsOn, set by
// -minidump, -fullminidump and -headless); -fullminidump also lifts the core-file limit.
void CrashFilter_Install();
// Prints the report lines, writes the report file when minidumps are on, prints the
// exception line and ends the process with exit code 1. Never throws: it runs inside the
// signal handler.
[[noreturn]] void CrashFilter(const host::crash::CrashInfo& info);
// Writes "<folder>/<uuid>.dmp" in the -minidumpdir folder or the save prefix (the working
// folder when that is not made). Null info: a report of the calling place with no signal.
void CreateMiniDump(const host::crash::CrashInfo* info);
// Prints "Error type %d at %s line %d in %s" and ends the process with exit code 1.
[[noreturn]] void RuntimeErrorHook(int errorType, const char* file, int line, const char* module);
// Shuts the audio down and posts the quit message, so that the main loop ends.
void QuitAfterFatalError();
// Formats wide text onto standard output as UTF-8.
void PrintWide(const wchar_t* format, ...);
// The refresh rate of the current display mode in Hz; 0 when it cannot be told.
float Display_GetFrequency();

// Seams filled by their owners. Each must be async-signal-safe: walk memory and call emit.
// The script call stack, one text per call, innermost first. The default walks the
// StackTraceRecord list (until the debugger's call-stack built-in exists) as "name (line n)".
using CrashScriptStackWalker = void (*)(void (*emit)(void* context, const char* text), void* context);
extern CrashScriptStackWalker g_CrashScriptStackWalker;
// The name of the code unit executing, or null (default: the innermost record's name).
extern const char* (*g_CrashCurrentCodeName)();
// Audio_Quit, once the audio engine exists.
extern void (*g_CrashAudioQuit)();
