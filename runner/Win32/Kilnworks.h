#pragma once
// The runner's process: entry, the outer run loop (in-process restart), runner initialisation,
// the logged start-up sequence and the restart check. Main thread only.
#include <cstdint>

// Process-wide run state.
extern char* g_CommandLine;   // UTF-8; the process command line, later RestartCheck's text
extern char* g_GameFileName;  // UTF-8 path of the game data file, or null
extern bool g_Running;        // the main loop runs while set
extern bool g_QuitReceived;
extern bool g_RestartRequested;
extern int32_t g_ExitCode;
extern bool g_HighPriority;
extern bool g_TimerPeriodSet;
extern uint32_t g_TimerPeriod;
extern int32_t g_SleepMargin; // ms the frame sleeper keeps for busy waiting; 10 at load

// Replaces g_GameFileName with a copy of `name` (null forgets it).
void Runner_SetGameFileName(const char* name);
void Runner_SetCommandLine(const char* text);

// The process entry: returns the exit code. argv[0] names the executable.
int Runner_Main(int argc, char** argv);

bool InitRunner();
void StartGame();
void RestartCheck();
void Run_ShutdownIO();
// Removes and handles every queued window message (main thread only).
void ProcessMessages();
void SetSchedulerResolution(int32_t periodMs);
int32_t Scheduler_GetResolution();

// "@" relocation of the files in `folder` (the working directory at entry). Only plain files
// move, and only into folders below `folder`: a name with an empty, "." or ".." piece, or one
// that would make a rooted path, stays where it is.
void Runner_RelocateAtFiles(const char* folder);

// The executable's folder with a trailing "/" (from argv[0] or /proc/self/exe).
const char* Runner_ExecutableFolder();
void Runner_SetExecutablePath(const char* path);

// Ends the process with the exit code. Tests install a hook that throws instead (it must not
// return).
[[noreturn]] void Runner_EndProcess(int code);
using EndProcessHook = void (*)(int code);
void Runner_SetEndProcessHook(EndProcessHook hook);

// The last-chance handler of script exceptions: shows the message, sets exit code 1, runs the
// shutdown and ends the process.
class VXKWLException;
[[noreturn]] void Runner_UncaughtException(const VXKWLException& exception);
