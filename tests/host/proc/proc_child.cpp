// Child of the process tests: maps the block named by its first argument and bumps the
// counter at the given offset, or reports why it could not.
//   host_proc_child <descriptor> <size> <counter offset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/proc/SharedMemory.h"

int main(int argc, char** argv) {
  if (argc < 4) return 20;
  int error = 0;
  size_t size = size_t(std::atoi(argv[2]));
  void* view = host::proc::MapInheritedSharedMemory(std::atoi(argv[1]), size, &error);
  if (!view) {
    std::printf("refused %d\n", error);
    return 10;
  }
  auto* counter = reinterpret_cast<uint32_t*>(static_cast<char*>(view) + std::atoi(argv[3]));
  __atomic_add_fetch(counter, 1u, __ATOMIC_RELEASE);
  return 0;
}
