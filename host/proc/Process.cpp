#include "host/proc/Process.h"

#include <cerrno>
#include <ctime>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host::proc {

int Spawn(const char* path, char* const argv[], const SpawnOptions& options, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) return rc;
  // dup2 onto the same number clears close-on-exec in the child only.
  for (int i = 0; i < options.inheritCount && rc == 0; ++i)
    rc = posix_spawn_file_actions_adddup2(&actions, options.inheritDescriptors[i], options.inheritDescriptors[i]);
  if (rc == 0 && options.workingDirectory)
    rc = posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory);
  pid_t child = -1;
  if (rc == 0)
    rc = (options.searchPath ? posix_spawnp : posix_spawn)(&child, path, &actions, nullptr, argv,
                                                           options.environment ? options.environment : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == 0 && pid) *pid = child;
  return rc;
}

WaitResult WaitForCounterOrExit(pid_t pid, const volatile uint32_t* counter, uint32_t seen, int timeoutMs,
                                int* exitStatus) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (__atomic_load_n(counter, __ATOMIC_ACQUIRE) != seen) return WaitResult::CounterChanged;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) {
      if (exitStatus) *exitStatus = r == pid ? status : -1;
      // A frame presented just before the end still counts.
      if (__atomic_load_n(counter, __ATOMIC_ACQUIRE) != seen) return WaitResult::CounterChanged;
      return WaitResult::ChildExited;
    }
    if (timeoutMs >= 0) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      int64_t elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsedMs >= timeoutMs) return WaitResult::TimedOut;
    }
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

int WaitForExit(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return -1;
  }
}

uint32_t CurrentThreadId() { return uint32_t(syscall(SYS_gettid)); }

}  // namespace host::proc
