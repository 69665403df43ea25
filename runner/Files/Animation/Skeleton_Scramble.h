#pragma once
// The scrambling of the texts in the sprite chunk's skeleton block, shared by the loader and the
// data file writer: each byte has a running key added (writing) or subtracted (reading), the key
// starting at the seed and becoming key x (key + 1) after every byte, all modulo 256.
#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonScrambleSeed = 0x6B;

inline void Skeleton_ScrambleBytes(uint8_t* bytes, size_t length, bool unscramble) {
    uint8_t key = kSkeletonScrambleSeed;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = unscramble ? uint8_t(bytes[i] - key) : uint8_t(bytes[i] + key);
        key = uint8_t(key * uint8_t(key + 1));
    }
}
