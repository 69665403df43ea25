#include "Files/Support/Support_Stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Platform/MemoryManager.h"
#include "host/dialog/Dialog.h"

namespace {
constexpr const char* kTag = "Files/Support/Support_Stream";
constexpr int32_t kChunk = 16384;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

ByteStream::ByteStream(int32_t initialCapacity)
    : m_borrowed(false), m_capacity(initialCapacity > 0 ? initialCapacity : 0), m_position(0), m_data(nullptr) {
    if (m_capacity) m_data = static_cast<uint8_t*>(MemoryManager_Alloc(m_capacity, kTag, __LINE__, true));
    if (!m_data) m_capacity = 0;
}

ByteStream::ByteStream(const uint8_t* data, int64_t size)
    : m_borrowed(true), m_capacity(data && size > 0 ? size : 0), m_position(0), m_data(const_cast<uint8_t*>(data)) {}

ByteStream::~ByteStream() {
    if (!m_borrowed) MemoryManager_Free(m_data);
    m_data = nullptr;
    m_capacity = 0;
}

bool ByteStream::Reserve(int64_t n) {
    if (m_capacity - m_position >= n) return true;
    if (m_borrowed) return false;
    int64_t size = std::max(m_capacity * 2, m_position + n);
    auto* grown = static_cast<uint8_t*>(MemoryManager_Realloc(m_data, static_cast<size_t>(size), kTag, __LINE__, true));
    if (!grown) return false;
    m_data = grown;
    m_capacity = size;
    return true;
}

void ByteStream::WriteInt32(int32_t value) {
    if (!Reserve(4)) return;
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) m_data[m_position++] = static_cast<uint8_t>(u >> (8 * i));
}

void ByteStream::WriteInt64(int64_t value) {
    if (!Reserve(8)) return;
    uint64_t u = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) m_data[m_position++] = static_cast<uint8_t>(u >> (8 * i));
}

void ByteStream::WriteDouble(double value) {
    int64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteInt64(bits);
}

int32_t ByteStream::WriteBytes(const void* bytes, int32_t n) {
    if (n <= 0 || !bytes || !Reserve(n)) return 0;
    std::memcpy(m_data + m_position, bytes, static_cast<size_t>(n));
    m_position += n;
    return n;
}

void ByteStream::WriteString(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    int32_t length = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
    WriteInt32(length);
    if (length > 0) WriteBytes(text, length);
}

bool ByteStream::ReadRaw(void* out, int32_t n) {
    if (m_position >= m_capacity) return false;
    if (m_capacity - m_position < n) {
        m_position = m_capacity;
        return false;
    }
    std::memcpy(out, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return true;
}

int32_t ByteStream::ReadInt32() {
    uint8_t b[4];
    if (!ReadRaw(b, 4)) return 0;
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

int64_t ByteStream::ReadInt64() {
    uint8_t b[8];
    if (!ReadRaw(b, 8)) return 0;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    return static_cast<int64_t>(u);
}

double ByteStream::ReadDouble() {
    int64_t bits = ReadInt64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void ByteStream::ReadString(char** out) {
    *out = nullptr;
    int32_t n = ReadInt32();
    if (n <= 0) return;
    // Only the bytes present are allocated: a forged length never costs more than the data.
    int64_t present = std::min<int64_t>(n, Remaining());
    auto* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(present) + 1, kTag, __LINE__, true));
    if (!text) return;
    if (present) std::memcpy(text, m_data + m_position, static_cast<size_t>(present));
    m_position += present;
    *out = text;
}

int32_t ByteStream::Read(void* destination, int32_t n) {
    if (!destination) return 0;
    int64_t count = std::min<int64_t>(n, Remaining());
    if (count <= 0) return 0;
    std::memcpy(destination, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return static_cast<int32_t>(count);
}

int32_t ByteStream::Seek(int32_t offset, int32_t base) {
    switch (static_cast<int16_t>(base)) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_capacity + offset; break;
    default: break;
    }
    // A position outside the data would let a read start before the block.
    m_position = std::clamp<int64_t>(m_position, 0, m_capacity);
    return static_cast<int32_t>(m_position);
}

void ByteStream::FromHexText(const char* text) {
    if (!text || !*text) return;
    size_t pairs = 0;
    while (text[2 * pairs] && text[2 * pairs + 1] && HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0)
        ++pairs;
    uint8_t* block = nullptr;
    if (pairs) {
        block = static_cast<uint8_t*>(m_borrowed ? MemoryManager_Alloc(pairs, kTag, __LINE__, false)
                                                 : MemoryManager_Realloc(m_data, pairs, kTag, __LINE__, false));
        if (!block) return;
    } else if (!m_borrowed) {
        MemoryManager_Free(m_data);
    }
    m_borrowed = false;
    m_data = block;
    m_capacity = static_cast<int64_t>(pairs);
    m_position = 0;
    for (size_t i = 0; i < pairs; ++i)
        m_data[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
}

void ByteStream::ToHexText(char** out) const {
    *out = nullptr;
    if (m_position <= 0) return;
    static const char kDigits[] = "0123456789ABCDEF";
    auto* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(m_position) * 2 + 1, kTag, __LINE__, false));
    if (!text) return;
    for (int64_t i = 0; i < m_position; ++i) {
        text[2 * i] = kDigits[m_data[i] >> 4];
        text[2 * i + 1] = kDigits[m_data[i] & 15];
    }
    text[2 * m_position] = 0;
    *out = text;
}

void* ZAlloc(void*, unsigned items, unsigned size) {
    return MemoryManager_Alloc(static_cast<size_t>(items) * size, kTag, __LINE__, true);
}

void ZFree(void*, void* block) { MemoryManager_Free(block); }

int32_t ByteStream::Inflate(ByteStream* into) {
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    if (inflateInit(&z) != Z_OK) return Z_MEM_ERROR;
    uint8_t in[kChunk];
    uint8_t out[kChunk];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        int32_t got = Read(in, kChunk);
        if (got <= 0) break;
        z.next_in = in;
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = out;
            z.avail_out = kChunk;
            result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
                inflateEnd(&z);
                return result;
            }
            int32_t produced = kChunk - static_cast<int32_t>(z.avail_out);
            // The streams address their bytes with int32 sizes: refuse what would pass them.
            if (into->m_position + produced > INT32_MAX || (produced && into->WriteBytes(out, produced) != produced)) {
                inflateEnd(&z);
                return produced ? Z_MEM_ERROR : Z_DATA_ERROR;
            }
        } while (z.avail_out == 0 && result != Z_STREAM_END);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

ByteStream* ZDecompressStream(ByteStream* source) {
    auto* result = new ByteStream(0);
    int32_t length = source->ReadInt32();
    ByteStream* input;
    if (length != 0) {
        // A negative or overlong length takes what is there; inflation then fails on the cut.
        int64_t present = length > 0 ? std::min<int64_t>(length, source->Remaining()) : 0;
        input = new ByteStream(source->m_data + source->m_position, present);
        source->m_position += present;
    } else {
        input = new ByteStream(static_cast<int32_t>(0));
        input->WriteBytes(source->m_data, static_cast<int32_t>(source->m_capacity));
        input->m_capacity = input->m_position;
        input->m_position = 0;
        source->m_position = source->m_capacity;
    }
    g_DebugConsole.Output("ZDecompressStream %d\n", length);
    int32_t failed = input->Inflate(result);
    delete input;
    if (failed != 0) {
        delete result;
        return nullptr;
    }
    g_DebugConsole.Output("Done ZDecompressStream\n");
    result->m_position = 0;
    return result;
}

int32_t ShowMessageBoxUTF8(const char* text) {
    host::dialog::Request box;
    box.caption = Window_GetCaption() ? Window_GetCaption() : "";
    box.text = text ? text : "";
    host::dialog::Show(box);
    return 1;  // the OK button, also when no box could be shown
}
