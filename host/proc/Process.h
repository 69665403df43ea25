#pragma once
// Child processes: posix_spawn with a working folder and an explicit list of descriptors the
// child inherits, and the wait of a parent for a counter in shared memory or the child's end.
#include <cstdint>
#include <sys/types.h>

namespace host::proc {

struct SpawnOptions {
  const char* workingDirectory = nullptr;  // null: the parent's
  const int* inheritDescriptors = nullptr; // kept open (same numbers) across the exec
  int inheritCount = 0;
  char* const* environment = nullptr;      // null: the parent's environment as it is now
  bool searchPath = false;                 // a path without '/' is looked up on PATH
};

// Starts `path` with `argv` (argv[0] included, null-terminated). 0 and *pid on success, else the
// error code (the child could not be started; nothing is left running).
int Spawn(const char* path, char* const argv[], const SpawnOptions& options, pid_t* pid);

enum class WaitResult { CounterChanged, ChildExited, TimedOut };

// Waits until *counter differs from `seen` or the child ends (reaped; its exit status in
// *exitStatus as waitpid gives it). The counter is read afresh on every pass. A negative
// timeout waits without limit.
WaitResult WaitForCounterOrExit(pid_t pid, const volatile uint32_t* counter, uint32_t seen, int timeoutMs,
                                int* exitStatus);

// Waits for the child's end (no limit); its waitpid status, or -1 when it cannot be waited for.
int WaitForExit(pid_t pid);

// The id of the calling thread (the process id on the main thread).
uint32_t CurrentThreadId();

}  // namespace host::proc
