#include "Files/Font/Font_Kern.h"

#include <algorithm>

namespace {

// The table is big-endian.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

constexpr size_t kHeader = 4;    // version, subtable count
constexpr size_t kSubtable = 6;  // version, length, coverage
constexpr size_t kSearch = 8;    // pair count and the three search fields
constexpr size_t kPair = 6;

} // namespace

std::vector<KernTablePair> Font_ReadKernTable(const uint8_t* table, size_t length) {
    std::vector<KernTablePair> pairs;
    if (!table || length < kHeader) return pairs;
    uint16_t subtables = U16(table + 2);
    size_t at = kHeader;
    for (uint16_t i = 0; i < subtables; ++i) {
        if (at > length || length - at < kSubtable) break;
        const uint8_t* sub = table + at;
        size_t end = std::min(at + U16(sub + 2), length);
        uint16_t coverage = U16(sub + 4);
        // Format 0 (high byte), horizontal and not minimum values (low two bits 01).
        if ((coverage >> 8) == 0 && (coverage & 3) == 1 && end >= at + kSubtable + kSearch) {
            size_t first = at + kSubtable + kSearch;
            size_t count = std::min<size_t>(U16(sub + kSubtable), (end - first) / kPair);
            for (size_t k = 0; k < count; ++k) {
                const uint8_t* p = table + first + k * kPair;
                pairs.push_back({U16(p), U16(p + 2), static_cast<int16_t>(U16(p + 4))});
            }
        }
        at += U16(sub + 2);
    }
    return pairs;
}
