#pragma once
// Small shared services: pointer keys for maps from compiled functions to their records, and
// the release of a memory-manager block held through a pointer variable.
#include <cstdint>

#include "Platform/MemoryManager.h"

inline uint32_t Hash_Pointer(const void* key) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) >> 8) + 1;
}
inline bool Hash_ComparePointer(const void* a, const void* b) { return a == b; }
// Frees the block the variable holds; the variable itself is left as it was.
template <typename T> inline void FreeOwnedPointer(T* const& pointer) {
    if (pointer) MemoryManager_Free(const_cast<void*>(static_cast<const void*>(pointer)));
}
