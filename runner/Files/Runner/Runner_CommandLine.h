#pragma once
// The command line: switches into runner settings, and the parameter list that
// parameter_count and parameter_string report.
#include <cstdint>

constexpr int kCommandLineTokenBytes = 4096; // a token holds at most 4095 bytes
constexpr int kCommandLineMaxParameters = 100;

// Prints the banner to g_OutputConsole, applies the per-parse resets, then (for a non-null
// text) empties the parameter list and reads the switches. A token longer than 4095 bytes is
// cut there (the rest of it is skipped); tokens past the 100th are left out of the parameter
// list but still act as switches and arguments.
void ParseCommandLine(const char* text);
int32_t GetParameterCount();
// A new copy (MemoryManager_Strdup) of entry `index`, or null outside the list.
char* GetParameterString(int32_t index);

// Settings written by the switches. Reset at every parse: the first six and the overlay mask.
extern bool g_CodeExecutionEnabled; // cleared by -oldexec
extern bool g_DebugMode;            // the debug byte (-debug, options.ini "Debug")
extern bool g_NoExtensionCalls;     // -ext
extern bool g_InputRecord;          // -record
extern bool g_InputPlayback;        // -playback
extern bool g_NoAudio;              // -noaudio
extern bool g_InAWindow;            // -inawindow
extern uint32_t g_DebugOverlayMask;

extern bool g_Trace;             // -trace, options.ini "Trace"
extern bool g_MinidumpsOn;       // -minidump, -fullminidump, -headless
extern bool g_FullMinidump;      // -fullminidump
extern char* g_MinidumpDir;      // -minidumpdir
extern char* g_ExitFile;         // -exit
extern char* g_InputFileName;    // -record / -playback
extern bool g_SleepMarginFromCommandLine;
extern bool g_NoVertexBuffersFromCommandLine;    // -novb
extern bool g_MultiVertexBuffersFromCommandLine; // -multivb
extern bool g_ManualVSyncFromCommandLine;        // -manualvsync
enum MonitorChoice : int32_t { MONITOR_DEFAULT = 0, MONITOR_MAIN = 1, MONITOR_SPAN = 2, MONITOR_INDEX = 3 };
extern int32_t g_MonitorChoice;
extern int32_t g_MonitorIndex;
extern char* g_ProfileDumpFile;  // -profiledump
extern int32_t g_ProfileDumpSeconds;
extern bool g_Headless;
extern bool g_NetworkDebug;
extern bool g_Wallpaper;
extern bool g_JsonErrors;
extern bool g_NoDirectInput;

// Decimal text: leading blanks, an optional sign and digits; no digits reads as 0.
int32_t CommandLine_ReadDecimal(const char* text);
