#pragma once
// MD5 (RFC 1321) in the incremental init / update / final form; callers keep the context on
// their stack and read the digest from it.
#include <cstdint>

struct MD5Context {
    uint32_t bits[2];  // bit count of the input so far, low word first
    uint32_t state[4]; // A, B, C, D
    uint8_t block[64];
    uint8_t digest[16]; // filled by MD5Final
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* bytes, uint32_t length);
// Pads, transforms and copies the state into the context's digest (little-endian words).
void MD5Final(MD5Context* context);
