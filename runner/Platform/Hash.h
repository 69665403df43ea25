#pragma once
// Hash functions of the runtime's open-addressing maps.
#include <cstdint>

inline uint32_t IntKeyHash(int32_t k) { return 1u - static_cast<uint32_t>(k) * 1640531535u; }
inline bool IntKeyEquals(int32_t a, int32_t b) { return a == b; }
// Pointers are 64-byte-ish apart, so the low bits carry nothing; kept to 32 bits.
inline uint32_t PointerKeyHash(const void* p) {
    int64_t shifted = static_cast<int64_t>(reinterpret_cast<intptr_t>(p)) >> 6;
    return static_cast<uint32_t>(shifted * 7 + 1);
}
inline bool PointerKeyEquals(const void* a, const void* b) { return a == b; }
