#pragma once
// SHA-1 (FIPS 180-1) in the context form of RFC 3174.
#include <cstdint>

class SHA1Context {
  public:
    SHA1Context() { Reset(); }
    void Reset();
    // Nothing for a count of 0; after Final, or once corrupted, it only marks the context
    // corrupted. A message longer than 2^64 - 1 bits marks it corrupted too.
    void Update(const void* bytes, uint32_t count);
    // False when corrupted; true when already computed; else pads, processes and marks the
    // context computed. The digest is the five hash words, each big-endian.
    bool Final();
    void Digest(uint8_t out[20]) const;

    uint32_t m_Hash[5];
    uint32_t m_LengthLow;
    uint32_t m_LengthHigh;
    uint8_t m_Block[64];
    int32_t m_BlockFill;
    bool m_Computed;
    bool m_Corrupted;

  private:
    void ProcessBlock();
};
