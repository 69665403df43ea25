#include "Files/Function/Function_Utf8.h"

#include <locale.h>

#include <cstring>
#include <cwctype>

namespace {

// Case mapping follows a fixed UTF-8 character table whatever the process locale, so that
// texts compare and map the same on every machine.
locale_t CTypeLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

// The bytes of the sequence at p with their count, clipped at the terminator: bytes at or past
// it count as 0 and are never read.
uint32_t Decode(const uint8_t* p, int32_t* outLength) {
    const uint8_t b = p[0];
    const int32_t length = Utf8SequenceLength(b);
    uint32_t tail[3] = {0, 0, 0};
    int32_t taken = 1;
    while (taken < length && p[taken] != 0) {
        tail[taken - 1] = p[taken] & 0x3Fu;
        ++taken;
    }
    if (outLength) *outLength = b == 0 ? 0 : taken;
    switch (length) {
    case 1: return b;
    case 4: return ((b & 7u) << 18) | (tail[0] << 12) | (tail[1] << 6) | tail[2];
    case 3: return ((b & 0x0Fu) << 12) | (tail[0] << 6) | tail[1];
    default: return ((b & 0x1Fu) << 6) | tail[0];
    }
}

}  // namespace

uint32_t Utf8_ToLower(uint32_t c) { return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), CTypeLocale())); }
uint32_t Utf8_ToUpper(uint32_t c) { return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), CTypeLocale())); }
bool Utf8_IsUpper(uint32_t c) { return iswupper_l(static_cast<wint_t>(c), CTypeLocale()) != 0; }
bool Utf8_IsLower(uint32_t c) { return iswlower_l(static_cast<wint_t>(c), CTypeLocale()) != 0; }

uint32_t Utf8DecodeAt(const char* p) { return Decode(reinterpret_cast<const uint8_t*>(p), nullptr); }

uint32_t Utf8DecodeNext(const char** cursor) {
    int32_t length = 0;
    const uint32_t c = Decode(reinterpret_cast<const uint8_t*>(*cursor), &length);
    *cursor += length;
    return c;
}

int32_t Utf8EncodeChar(char* buffer, uint32_t c) {
    uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | ((c >> 6) & 0x1F));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | ((c >> 12) & 0x0F));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | ((c >> 18) & 7));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

void Utf8PutChar(char** cursor, uint32_t c) { *cursor += Utf8EncodeChar(*cursor, c); }

int32_t Utf8Length(const char* text) {
    // One byte at a time: a word-wide scan would read the bytes after the terminator in its word.
    int32_t count = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p)
        count += !Utf8IsContinuation(*p);
    return count;
}

int32_t Utf8StrCaseCmp(const char* a, const char* b) {
    for (;;) {
        const uint32_t ca = Utf8DecodeNext(&a);
        const uint32_t cb = Utf8DecodeNext(&b);
        const uint32_t la = Utf8_ToLower(ca & 0xFFFF);
        const uint32_t lb = Utf8_ToLower(cb & 0xFFFF);
        if (la != lb || ca == 0) return static_cast<int32_t>(ca - cb);
    }
}

int32_t Utf8StrNCmp(const char* a, const char* b, int32_t n) {
    for (;;) {
        const uint32_t ca = Utf8DecodeNext(&a);
        const uint32_t cb = Utf8DecodeNext(&b);
        if (ca != cb || n < 2) return static_cast<int32_t>(ca - cb);
        --n;
        if (ca == 0) return 0;
    }
}

const char* Utf8_FindLastOfEither(const char* text, char c1, char c2) {
    const char* p = text + std::strlen(text);
    for (;;) {
        const int32_t c = static_cast<int32_t>(Utf8DecodeAt(p));
        if (c == static_cast<signed char>(c1) || c == static_cast<signed char>(c2)) return p;
        if (p == text) return nullptr;
        do {
            --p;
        } while (p != text && Utf8IsContinuation(static_cast<uint8_t>(*p)));
    }
}

bool Utf8IsWhitespaceAt(const char* p) {
    const uint32_t c = Utf8DecodeAt(p);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0) return true;
    if (c >= 0x2000 && c <= 0x200D) return true;
    switch (c) {
    case 0x1680: case 0x180E: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x2060: case 0x3000: case 0xFEFF: return true;
    default: return false;
    }
}
