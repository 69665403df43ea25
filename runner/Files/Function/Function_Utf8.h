#pragma once
// UTF-8 text routines. Text is never validated: every byte sequence is stepped by the same rule
// (lead byte < 0x80: 1 byte; AND 0xF8 = 0xF0: 4; bit 5 set: 3; else 2) and no step or decode
// reads past the zero terminator, so malformed text decodes to some value instead of failing.
#include <cstdint>

// The length of the sequence that lead byte b begins (before clipping at the terminator).
inline int32_t Utf8SequenceLength(uint8_t b) {
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    return (b & 0x20) ? 3 : 2;
}
inline bool Utf8IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }
// One code point on, never past the terminator.
inline const char* Utf8Step(const char* p) {
    if (*p == 0) return p;
    const int32_t length = Utf8SequenceLength(static_cast<uint8_t>(*p));
    ++p;
    for (int32_t i = 1; i < length && *p != 0; ++i) ++p;
    return p;
}

// Wide-character classes and case of a code point under a fixed UTF-8 character table (not the
// process locale).
uint32_t Utf8_ToLower(uint32_t c);
uint32_t Utf8_ToUpper(uint32_t c);
bool Utf8_IsUpper(uint32_t c);
bool Utf8_IsLower(uint32_t c);

// The code point at p, not moving.
uint32_t Utf8DecodeAt(const char* p);
// The code point at *cursor; the cursor moves past the sequence, ending on the terminator at most.
uint32_t Utf8DecodeNext(const char** cursor);
// Writes c's encoding (1 to 4 bytes, no terminator) and answers the byte count.
int32_t Utf8EncodeChar(char* buffer, uint32_t c);
void Utf8PutChar(char** cursor, uint32_t c);
// The number of bytes before the terminator that are not continuation bytes.
int32_t Utf8Length(const char* text);
// Case-insensitive (towlower of the low 16 bits); 0 when equal.
int32_t Utf8StrCaseCmp(const char* a, const char* b);
// Case-sensitive over at most n code points, and always at least one.
int32_t Utf8StrNCmp(const char* a, const char* b, int32_t n);
// The last position whose code point is c1 or c2 (compared as signed bytes, so only ASCII can
// match; the terminator is examined first); null when none.
const char* Utf8_FindLastOfEither(const char* text, char c1, char c2);
bool Utf8IsWhitespaceAt(const char* p);
