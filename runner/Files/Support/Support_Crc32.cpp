#include "Files/Support/Support_Crc32.h"

#include <array>

namespace {
// Computed at compile time, so the table exists before any caller can need it.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeTable();
} // namespace

void Crc32InitTable() {}

uint32_t Crc32String(const char* text) {
    uint32_t crc = 0xFFFFFFFFu;
    if (!text) return crc;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = kCrcTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Crc32Block(const void* bytes, int32_t length) { return Crc32Update(0xFFFFFFFFu, bytes, length); }

uint32_t Crc32Update(uint32_t crc, const void* bytes, int32_t length) {
    if (!bytes) return crc;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (int32_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
