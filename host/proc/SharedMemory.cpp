#include "host/proc/SharedMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::proc {

namespace {

void SetError(int* error, int code) {
  if (error) *error = code;
}

bool IsMemfd(int fd) {
  char link[64];
  char target[256];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::strncmp(target, "/memfd:", 7) == 0;
}

}  // namespace

int CreateSharedMemory(const char* name, size_t size, int* error) {
  int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    SetError(error, errno);
    return -1;
  }
  if (ftruncate(fd, off_t(size)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    SetError(error, errno);
    close(fd);
    return -1;
  }
  return fd;
}

void* MapSharedMemory(int fd, size_t size, int* error) {
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    SetError(error, errno);
    return nullptr;
  }
  return view;
}

void* MapInheritedSharedMemory(int fd, size_t size, int* error) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    SetError(error, EBADF);
    return nullptr;
  }
  int seals = fcntl(fd, F_GET_SEALS);
  if (!S_ISREG(st.st_mode) || size_t(st.st_size) != size || !IsMemfd(fd) || seals < 0 ||
      !(seals & F_SEAL_SHRINK)) {
    SetError(error, EINVAL);
    return nullptr;
  }
  void* view = MapSharedMemory(fd, size, error);
  if (view) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return view;
}

void UnmapSharedMemory(void* view, size_t size) {
  if (view) munmap(view, size);
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace host::proc
