#include "host/shell/Shell.h"

#include <cerrno>
#include <thread>

#include "host/proc/Process.h"

namespace host::shell {

int OpenWithDesktop(const char* target) {
  if (!target) return EINVAL;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(target), nullptr};
  host::proc::SpawnOptions options;
  options.searchPath = true;
  pid_t pid = -1;
  int rc = host::proc::Spawn(program, argv, options, &pid);
  if (rc != 0) return rc;
  // The opener may stay until the browser closes; the caller must not block on it, and its
  // end must still be collected so that no zombie is left behind.
  std::thread([pid] { host::proc::WaitForExit(pid); }).detach();
  return 0;
}

}  // namespace host::shell
