#include "Files/Support/Support_SHA1.h"

#include <cstring>

namespace {
inline uint32_t Rotate(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
} // namespace

void SHA1Context::Reset() {
    m_Hash[0] = 0x67452301;
    m_Hash[1] = 0xEFCDAB89;
    m_Hash[2] = 0x98BADCFE;
    m_Hash[3] = 0x10325476;
    m_Hash[4] = 0xC3D2E1F0;
    m_LengthLow = m_LengthHigh = 0;
    std::memset(m_Block, 0, sizeof m_Block);
    m_BlockFill = 0;
    m_Computed = m_Corrupted = false;
}

void SHA1Context::Update(const void* bytes, uint32_t count) {
    if (count == 0) return;
    if (m_Computed || m_Corrupted) {
        m_Corrupted = true;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        m_Block[m_BlockFill++] = in[i];
        m_LengthLow += 8;
        if (m_LengthLow == 0 && ++m_LengthHigh == 0) {
            m_Corrupted = true;
            return;
        }
        if (m_BlockFill == 64) ProcessBlock();
    }
}

bool SHA1Context::Final() {
    if (m_Corrupted) return false;
    if (m_Computed) return true;
    m_Block[m_BlockFill++] = 0x80;
    if (m_BlockFill > 56) {
        while (m_BlockFill < 64)
            m_Block[m_BlockFill++] = 0;
        ProcessBlock();
    }
    while (m_BlockFill < 56)
        m_Block[m_BlockFill++] = 0;
    for (int i = 0; i < 4; ++i) {
        m_Block[56 + i] = uint8_t(m_LengthHigh >> (24 - 8 * i));
        m_Block[60 + i] = uint8_t(m_LengthLow >> (24 - 8 * i));
    }
    ProcessBlock();
    std::memset(m_Block, 0, sizeof m_Block);
    m_Computed = true;
    return true;
}

void SHA1Context::Digest(uint8_t out[20]) const {
    for (int i = 0; i < 20; ++i)
        out[i] = uint8_t(m_Hash[i / 4] >> (24 - 8 * (i % 4)));
}

void SHA1Context::ProcessBlock() {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = (uint32_t(m_Block[4 * t]) << 24) | (uint32_t(m_Block[4 * t + 1]) << 16) |
               (uint32_t(m_Block[4 * t + 2]) << 8) | uint32_t(m_Block[4 * t + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = Rotate(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = m_Hash[0], b = m_Hash[1], c = m_Hash[2], d = m_Hash[3], e = m_Hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = Rotate(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = temp;
    }
    m_Hash[0] += a;
    m_Hash[1] += b;
    m_Hash[2] += c;
    m_Hash[3] += d;
    m_Hash[4] += e;
    m_BlockFill = 0;
}
