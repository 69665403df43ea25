#include "Files/Support/Support_Various.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"

#include "Platform/MemoryManager.h"

char* GetDirectoryPart(const char* path, bool includeSeparator) {
    // Separators are ASCII, so a byte search from the end never splits a UTF-8 sequence.
    long length = 0;
    if (path) {
        for (long i = static_cast<long>(std::strlen(path)) - 1; i >= 0; --i)
            if (path[i] == '/' || path[i] == '\\') {
                length = i + (includeSeparator ? 1 : 0);
                break;
            }
    }
    if (length <= 0) length = 0;
    char* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
    if (length > 0) std::memcpy(text, path, static_cast<size_t>(length));
    text[length] = '\0';
    return text;
}

void Path_EnsureTrailingSeparator(RValue* value, const char* path) {
    std::string text = path ? path : "";
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += '/';
    RValue_Release(value);
    value->flags = 0;
    RValue_InitString(value, text.c_str());
}

uint32_t HashMurmur3(const void* data, int32_t length, uint32_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t blocks = length / 4;
    uint32_t h = seed;
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    for (int32_t i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
    case 3:
        k ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

uint32_t NextPowerOfTwo(uint32_t v) {
    if (v == 0 || v > (1u << 31)) return 0;
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

bool StubReturnFalse() { return false; }

int32_t StubReturnZeroInt() { return 0; }

double LeadingDecimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    bool whole = p != digits;
    bool fraction = false;
    if (*p == '.') {
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9') ++q;
        fraction = q != p + 1;
        if (whole || fraction) p = q;
    }
    if (!whole && !fraction) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        const char* e = q;
        while (*q >= '0' && *q <= '9') ++q;
        if (q != e) p = q;
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}
