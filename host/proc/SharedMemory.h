#pragma once
// Shared memory blocks as memfd descriptors. A block is sized once and sealed against growing
// and shrinking, so a mapping of it can never fault past its end. The descriptor is closed on
// exec unless it is passed to a child on purpose (Spawn's inherit list).
#include <cstddef>

namespace host::proc {

// A new block of `size` zero bytes; the descriptor, or -1 with errno-style code in *error.
int CreateSharedMemory(const char* name, size_t size, int* error);

// Maps a block handed over by a parent. The descriptor must be open, be a memfd, hold exactly
// `size` bytes and be sealed against shrinking; anything else is refused with an error code
// (EBADF: not an open descriptor, EINVAL: not a sealed memfd of that size) and no mapping is
// made. On success the descriptor is marked close-on-exec again.
void* MapInheritedSharedMemory(int fd, size_t size, int* error);

// Maps a block made by CreateSharedMemory; null with *error on failure.
void* MapSharedMemory(int fd, size_t size, int* error);
void UnmapSharedMemory(void* view, size_t size);
void CloseDescriptor(int fd);

}  // namespace host::proc
