#pragma once
// A read position in the game data image for the curve and sequence chunks. Every read is
// checked against the image first: a read that would leave it (or a string that does not end
// inside it) clears `ok`, reads as 0, and every later read fails too, so a damaged record is
// reported once by its reader and never read past.
#include <cstdint>
#include <cstring>

#include "Files/Runner/Runner_Form.h"

struct SequenceChunkCursor {
    uint32_t pos;    // offset from the first byte of the file
    bool ok = true;

    bool Need(uint64_t bytes) {
        if (ok && Image_InRange(pos, bytes)) return true;
        ok = false;
        return false;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v;
        std::memcpy(&v, g_GameData + pos, 4);
        pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void Skip(uint32_t bytes) {
        if (Need(bytes)) pos += bytes;
    }
    // A string reference: null for 0 or after a failure.
    const char* String() {
        const uint32_t at = U32();
        const char* text = nullptr;
        if (ok && !Image_ReadString(at, &text)) ok = false;
        return ok ? text : nullptr;
    }
    // Whether `count` records of at least `minBytes` each can still follow.
    bool Fits(int32_t count, uint32_t minBytes) {
        return count <= 0 || Need(static_cast<uint64_t>(count) * minBytes);
    }
    // Rounds up to a multiple of 4 from the start of the file.
    void Align4() {
        if (ok) pos = (pos + 3u) & ~3u;
    }
};

// The chunks' damage report: one line naming the chunk and what was read, and false.
bool SequenceChunk_Damaged(const char* chunk, const char* what, uint32_t at);
