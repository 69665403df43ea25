// The buffer operations that move bytes to and from files, digests, Base64 text, zlib blocks
// and surfaces.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Utilities.h"

namespace {

// The used-part range: the offset clamped into the used bytes, a negative size meaning all of
// them, the end cut at the used size. False for an empty range.
bool UsedRange(const IBuffer* b, int32_t offset, int32_t size, int64_t* start, int64_t* n) {
    if (b->m_UsedSize <= 0 || !b->m_pData) return false;
    *start = std::clamp<int64_t>(offset, 0, b->m_UsedSize - 1);
    *n = std::min<int64_t>(size < 0 ? b->m_UsedSize : size, b->m_UsedSize - *start);
    return *n > 0;
}

// The whole-data range, handed to visit piece by piece: a wrap buffer starts anywhere and goes
// round as often as the size asks, other kinds clamp into the data. False for a buffer of size 0.
template <typename Visit> bool VisitWholeRange(const IBuffer* b, int32_t offset, int32_t size, Visit visit) {
    if (b->m_Size <= 0 || !b->m_pData) return false;
    int64_t n = size < 0 ? b->m_Size : size;
    int64_t at;
    if (b->m_Type == eBuffer_Wrap) {
        at = offset % b->m_Size;
        if (at < 0) at += b->m_Size;
    } else {
        at = std::clamp<int64_t>(offset, 0, b->m_Size - 1);
        n = std::min<int64_t>(n, b->m_Size - at);
    }
    while (n > 0) {
        int64_t piece = std::min<int64_t>(n, b->m_Size - at);
        visit(b->m_pData + at, static_cast<uint32_t>(piece));
        n -= piece;
        at = 0;
    }
    return true;
}

void SetHexText(RValue* out, const uint8_t* bytes, int count) {
    char text[2 * 64 + 1];
    for (int i = 0; i < count; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    text[2 * count] = 0;
    RValue_Release(out);
    RValue_InitString(out, text);
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// ---- Files ----------------------------------------------------------------------------------

bool IBuffer::Save(const char* fileName, int32_t offset, int32_t size) {
    if (!fileName) return false;
    int64_t start = 0, n = 0;
    if (!UsedRange(this, offset, size, &start, &n)) return WriteSaveFile(fileName, "", 0);
    return WriteSaveFile(fileName, m_pData + start, static_cast<size_t>(n));
}

bool IBuffer::Load(const char* fileName, int32_t sourceOffset, int32_t sourceSize,
                   int32_t destinationOffset) {
    // A web address is never opened as a file.
    if (!fileName || StartsWith(fileName, "http://") || StartsWith(fileName, "https://")) return false;
    uint32_t length = 0;
    uint8_t* data = nullptr;
    if (FileExistsInSaveArea(fileName))
        data = ReadSaveFile(fileName, &length);
    else if (FileExistsInBundle(fileName))
        data = ReadBundleFile(fileName, &length);
    if (!data) return false;
    // Sizes are 32-bit: a larger file fails instead of wrapping round.
    if (length > static_cast<uint32_t>(INT32_MAX)) {
        MemoryManager_Free(data);
        return false;
    }
    const int64_t fileLength = length;
    if (fileLength > 0 && sourceOffset < fileLength) {
        int64_t from = std::clamp<int64_t>(sourceOffset, 0, fileLength - 1);
        int64_t count = std::min<int64_t>(sourceSize < 0 ? fileLength : sourceSize, fileLength - from);
        if (count > 0)
            BufferCopyFromMemory(this, data + from, static_cast<int32_t>(count), 0,
                                 static_cast<int32_t>(count), std::max(destinationOffset, 0),
                                 m_Type == eBuffer_Grow, m_Type == eBuffer_Wrap, false);
    }
    MemoryManager_Free(data);
    return true;
}

// ---- Encodings and digests ------------------------------------------------------------------

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t size) {
    RValue_Release(out);
    int64_t start = 0, n = 0;
    if (!UsedRange(this, offset, size, &start, &n)) {
        RValue_InitString(out, "");
        return;
    }
    int64_t textSize = (n + 2) / 3 * 4 + 1;
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(textSize)));
    if (!text) {
        RValue_InitString(out, "");
        return;
    }
    Base64_Encode(m_pData + start, n, text, textSize);
    RValue_InitString(out, text);
    std::free(text);
}

bool IBuffer::Base64Decode(const char* text, int32_t destinationOffset, int32_t size) {
    if (!text) return false;
    // Four characters give at most three bytes.
    int64_t room = static_cast<int64_t>(std::strlen(text)) / 4 * 3 + 3;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(room)));
    if (!bytes) return false;
    int64_t decoded = Base64_Decode(text, room, bytes, false);
    bool ok = decoded > 0 && decoded <= INT32_MAX;
    if (ok)
        BufferCopyFromMemory(this, bytes, static_cast<int32_t>(decoded), 0, size, destinationOffset,
                             m_Type == eBuffer_Grow || m_Size == 0, m_Type == eBuffer_Wrap, false);
    std::free(bytes);
    return ok;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t size) {
    MD5Context context;
    MD5Init(&context);
    if (!VisitWholeRange(this, offset, size,
                         [&](const uint8_t* p, uint32_t n) { MD5Update(&context, p, n); }))
        return;
    MD5Final(&context);
    SetHexText(out, context.digest, 16);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t size) {
    SHA1Context context;
    if (!VisitWholeRange(this, offset, size, [&](const uint8_t* p, uint32_t n) { context.Update(p, n); }))
        return;
    uint8_t digest[20];
    context.Final();
    context.Digest(digest);
    SetHexText(out, digest, 20);
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    if (!VisitWholeRange(this, offset, size, [&](const uint8_t* p, uint32_t n) {
            crc = Crc32Update(crc, p, static_cast<int32_t>(n));
        }))
        return;
    RValue_Release(out);
    RValue_InitReal(out, crc);
}

// ---- Compression ----------------------------------------------------------------------------

uint8_t* IBuffer::Compress(int32_t offset, int32_t size, int32_t* outSize) {
    if (outSize) *outSize = 0;
    int64_t start = 0, n = 0;
    if (!UsedRange(this, offset, size, &start, &n)) return nullptr;
    uLongf capacity = static_cast<uLongf>(n + n / 100 + 12);
    uint8_t* block = static_cast<uint8_t*>(MemoryManager_AllocRaw(capacity, __FILE__, __LINE__, false));
    if (!block) return nullptr;
    if (compress2(block, &capacity, m_pData + start, static_cast<uLong>(n), Z_DEFAULT_COMPRESSION) != Z_OK ||
        capacity > static_cast<uLongf>(INT32_MAX)) {
        MemoryManager_Free(block);
        return nullptr;
    }
    block = static_cast<uint8_t*>(MemoryManager_Realloc(block, capacity, __FILE__, __LINE__, false));
    if (outSize) *outSize = static_cast<int32_t>(capacity);
    return block;
}

uint8_t* IBuffer::Decompress(int32_t* outSize) {
    if (outSize) *outSize = 0;
    if (!m_pData || m_UsedSize <= 0) return nullptr;
    z_stream stream{};
    stream.next_in = m_pData;
    stream.avail_in = static_cast<uInt>(m_UsedSize);
    int code = inflateInit(&stream);
    if (code != Z_OK) {
        g_DebugConsole.Output("inflateInit failed with error:%d\n", code);
        return nullptr;
    }
    const int64_t limit = std::min<int64_t>(g_BufferInflateLimit, INT32_MAX);
    int64_t capacity =
        std::min<int64_t>(std::max<int64_t>(2 * static_cast<int64_t>(m_UsedSize), 8192), limit);
    auto* block = static_cast<uint8_t*>(
        MemoryManager_AllocRaw(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    const char* failure = nullptr;
    char limitText[64];
    if (!block) {
        code = Z_MEM_ERROR;
        failure = "out of memory";
    }
    stream.next_out = block;
    stream.avail_out = static_cast<uInt>(capacity);
    while (block) {
        if (stream.avail_out == 0) {
            // The block doubles, so a stream that inflates far costs time in proportion to its
            // output rather than to its square.
            int64_t grown = std::min(capacity * 2, limit);
            if (grown == capacity) {
                // At the limit: only the end of the stream may still come, without output.
                uint8_t spare;
                stream.next_out = &spare;
                stream.avail_out = 1;
                code = inflate(&stream, Z_NO_FLUSH);
                if (code == Z_STREAM_END && stream.avail_out == 1) break;
                code = Z_BUF_ERROR;
                std::snprintf(limitText, sizeof limitText, "output larger than %lld bytes",
                              static_cast<long long>(limit));
                failure = limitText;
                break;
            }
            // Moved by hand, so that a refused block ends the inflation here instead of raising.
            auto* bigger = static_cast<uint8_t*>(
                MemoryManager_AllocRaw(static_cast<size_t>(grown), __FILE__, __LINE__, false));
            if (!bigger) {
                code = Z_MEM_ERROR;
                failure = "out of memory";
                break;
            }
            std::memcpy(bigger, block, static_cast<size_t>(capacity));
            MemoryManager_Free(block);
            block = bigger;
            stream.next_out = block + capacity;
            stream.avail_out = static_cast<uInt>(grown - capacity);
            capacity = grown;
        }
        code = inflate(&stream, Z_NO_FLUSH);
        if (code == Z_STREAM_END) break;
        if (code != Z_OK) {
            failure = stream.msg ? stream.msg : "";
            break;
        }
    }
    int64_t total = static_cast<int64_t>(stream.total_out);
    inflateEnd(&stream);
    if (failure) {
        g_DebugConsole.Output("inflate failed with error:%d %s\n", code, failure);
        MemoryManager_Free(block);
        return nullptr;
    }
    if (outSize) *outSize = static_cast<int32_t>(total);
    return block;
}

// ---- Surfaces -------------------------------------------------------------------------------

namespace {

// The rows of a surface texture written one after another at the position; a row that does not
// fit a buffer that cannot grow ends the copy.
bool ReadSurfaceInto(IBuffer* b, int32_t surface, bool depth) {
    int32_t rowBytes = 0, rows = 0;
    if (!Surface_Exists(surface) || !BufferSurface_GetLayout(surface, depth, &rowBytes, &rows)) return false;
    uint8_t* pixels = BufferSurface_ReadPixels(surface, depth);
    if (!pixels) return false;
    for (int32_t r = 0; r < rows; ++r)
        if (b->WriteBlock(1, pixels + static_cast<int64_t>(r) * rowBytes, rowBytes) != 0) break;
    MemoryManager_Free(pixels);
    return true;
}

bool WriteSurfaceFrom(IBuffer* b, int32_t surface, int32_t offset, bool depth) {
    int32_t rowBytes = 0, rows = 0;
    if (offset < 0 || !Surface_Exists(surface) || !BufferSurface_GetLayout(surface, depth, &rowBytes, &rows))
        return false;
    if (static_cast<int64_t>(b->m_Size) <
        static_cast<int64_t>(offset) + static_cast<int64_t>(rowBytes) * rows)
        return false;
    return BufferSurface_WritePixels(surface, depth, b->m_pData + offset);
}

} // namespace

void IBuffer::GetSurface(int32_t surface) {
    ReadSurfaceInto(this, surface, false);
}

bool IBuffer::GetSurfaceDepth(int32_t surface) {
    return ReadSurfaceInto(this, surface, true);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
    WriteSurfaceFrom(this, surface, offset, false);
}

bool IBuffer::SetSurfaceDepth(int32_t surface, int32_t offset) {
    return WriteSurfaceFrom(this, surface, offset, true);
}
