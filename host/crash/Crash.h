#pragma once
// Fatal-signal handling: SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT are caught on an alternate
// stack and handed to one handler, which may write a report file and must end the process.
// Everything reachable from the handler has to be async-signal-safe: no allocation, no locks,
// no stdio; use the SafeWriter helpers.
#include <cstdint>

namespace host::crash {

struct CrashInfo {
  int signal = 0;
  int code = 0;                // si_code
  const void* address = nullptr;  // the faulting address (si_addr)
  const void* context = nullptr;  // the ucontext_t of the faulting thread
  uint32_t threadId = 0;
};

// Called on the faulting thread; must not return (end with _exit). Installing again replaces it.
using Handler = void (*)(const CrashInfo& info);
// Writes extra text into the open report (the script call stack); must be async-signal-safe.
using ReportHook = void (*)(int fd);

// Installs the handler for the five fatal signals with an alternate stack for the calling
// thread. `fullMemory` also lifts the core-file size limit. False when a signal could not be
// hooked (the message is printed on standard error).
bool Install(Handler handler, bool fullMemory);
// Restores the previous handlers and releases the calling thread's alternate stack.
void Uninstall();
// Gives the calling thread its own alternate stack, so that its stack overflow is reported too.
// The stack is released when the thread ends (the main thread's when the process exits).
void PrepareThread();

void SetReportHook(ReportHook hook);

// A version-4 UUID text (36 characters and a NUL) from getrandom; async-signal-safe.
void MakeUuid(char out[37]);

// Writes "<folder>/<uuid>.dmp" (folder created when missing; an empty folder means the working
// folder): signal, address, registers, native backtrace, the report hook's text and
// /proc/self/maps. The file's path goes into pathOut. Returns 0, or the error code of the
// file creation. Async-signal-safe.
int WriteReport(const char* folder, const char* uuid, const CrashInfo& info, bool fullMemory, char* pathOut,
                int pathSize);

// Builds "<folder><uuid>.dmp" when the folder ends in '/' or '\', else "<folder>/<uuid>.dmp",
// and "<uuid>.dmp" for an empty or null folder. False when it does not fit.
bool ReportPath(const char* folder, const char* uuid, char* out, int size);

}  // namespace host::crash
