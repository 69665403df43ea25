#include "Files/Buffer/IBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MemoryManager.h"

// Every sum of two fields (position + width, offset + size, size + alignment) is taken in 64
// bits before it is compared: a seek may leave the position anywhere up to 2^31 - 1.

namespace {

constexpr int64_t kMaxBufferSize = INT32_MAX;
int64_t g_GrowthLimit = kMaxBufferSize;

// Null on failure, without a report: a buffer that cannot get its block stays as it was.
uint8_t* AllocBlock(int64_t bytes, bool clear) {
    if (bytes <= 0 || bytes > kMaxBufferSize + 1024) return nullptr;
    return static_cast<uint8_t*>(
        MemoryManager_AllocRaw(static_cast<size_t>(bytes), __FILE__, __LINE__, clear));
}

uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
    uintptr_t a = static_cast<uintptr_t>(alignment);
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

int32_t ToPosition(int64_t p) {
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, kMaxBufferSize));
}

int64_t Modulo(int64_t a, int64_t n) {
    int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// An encoded typed value: up to 8 bytes in place, or a text.
struct Encoded {
    uint8_t bytes[8];
    const uint8_t* data = bytes;
    int32_t width = 0;
    std::string owned;
};

template <typename T> bool Put(Encoded* e, T v) {
    std::memcpy(e->bytes, &v, sizeof v);
    e->width = sizeof v;
    return true;
}

// False for a type outside 1..13 or a value that gives no text.
bool Encode(int32_t type, RValue* value, Encoded* e) {
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
        return Put(e, static_cast<uint8_t>(RValue_ToInt32(value)));
    case eBuffer_U16:
        return Put(e, static_cast<uint16_t>(static_cast<uint32_t>(RValue_ToInt64(value))));
    case eBuffer_S16:
        return Put(e, static_cast<uint16_t>(RValue_ToInt32(value)));
    case eBuffer_U32:
        return Put(e, static_cast<uint32_t>(RValue_ToInt64(value)));
    case eBuffer_S32:
        return Put(e, RValue_ToInt32(value));
    case eBuffer_F16:
        return Put(e, FloatToHalf(RValue_ToReal(value)));
    case eBuffer_F32:
        return Put(e, static_cast<float>(RValue_ToReal(value)));
    case eBuffer_F64:
        return Put(e, RValue_ToReal(value));
    case eBuffer_Bool:
        return Put(e, static_cast<uint8_t>(RValue_ToBool(value) ? 1 : 0));
    case eBuffer_U64:
        return Put(e, RValue_ToInt64(value));
    case eBuffer_String:
    case eBuffer_Text: {
        // A string gives its own text; any other value its printed form.
        const char* text = nullptr;
        if (RValue_Kind(value) == VALUE_STRING) {
            if (!value->str) return false;
            text = RValue_StringOrEmpty(value);
        } else {
            char* printed = RValue_PrintToNewText(value);
            if (!printed) return false;
            e->owned = printed;
            MemoryManager_Free(printed);
            text = e->owned.c_str();
        }
        size_t n = std::strlen(text) + (type == eBuffer_String ? 1 : 0);
        if (n > static_cast<size_t>(kMaxBufferSize)) return false;
        e->data = reinterpret_cast<const uint8_t*>(text);
        e->width = static_cast<int32_t>(n);
        return true;
    }
    default:
        return false;
    }
}

template <typename T> T Take(const uint8_t* bytes) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// Types with a fixed width: the value the bytes stand for.
void Decode(int32_t type, const uint8_t* b, RValue* out) {
    switch (type) {
    case eBuffer_U8:
        RValue_InitInt32(out, b[0]);
        return;
    case eBuffer_S8:
        RValue_InitInt32(out, static_cast<int8_t>(b[0]));
        return;
    case eBuffer_U16:
        RValue_InitInt32(out, Take<uint16_t>(b));
        return;
    case eBuffer_S16:
        RValue_InitInt32(out, Take<int16_t>(b));
        return;
    case eBuffer_U32:
        RValue_InitInt64(out, Take<uint32_t>(b));
        return;
    case eBuffer_S32:
        RValue_InitInt32(out, Take<int32_t>(b));
        return;
    case eBuffer_F16:
        RValue_InitReal(out, HalfToFloat(Take<uint16_t>(b)));
        return;
    case eBuffer_F32:
        RValue_InitReal(out, Take<float>(b));
        return;
    case eBuffer_F64:
        RValue_InitReal(out, Take<double>(b));
        return;
    case eBuffer_Bool:
        RValue_InitInt32(out, b[0]);
        return;
    case eBuffer_U64:
        RValue_InitInt64(out, Take<int64_t>(b));
        return;
    default:
        RValue_InitReal(out, 0);
        return;
    }
}

// The text from offset to the next zero byte or the end of the data; its length.
int32_t TextLength(const uint8_t* data, int32_t size, int32_t offset) {
    const void* zero = std::memchr(data + offset, 0, static_cast<size_t>(size - offset));
    return zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - (data + offset)) : size - offset;
}

void InitText(RValue* out, const uint8_t* bytes, int32_t n) {
    std::string text =
        n > 0 ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)) : std::string();
    RValue_InitString(out, text.c_str());
}

} // namespace

int64_t g_BufferInflateLimit = INT32_MAX;

int32_t BufferEffectiveAlignment(int32_t requested) {
    int32_t low = requested & 511;
    int32_t a = 1;
    while (a < low)
        a <<= 1;
    // 512 itself stays: only a request whose low bits are 0 (512, 1024) falls back to 1.
    return a;
}

int32_t BufferDataTypeSize(int32_t type) {
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_Bool:
        return 1;
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_F16:
        return 2;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32:
        return 4;
    case eBuffer_F64:
    case eBuffer_U64:
        return 8;
    default:
        return 0;
    }
}

uint16_t FloatToHalf(double value) {
    float f = static_cast<float>(value);
    uint32_t x;
    std::memcpy(&x, &f, 4);
    uint16_t sign = static_cast<uint16_t>((x >> 16) & 0x8000);
    uint32_t exponent = (x >> 23) & 0xFF;
    uint32_t mantissa = x & 0x7FFFFF;
    if (exponent == 0xFF) {
        if (mantissa == 0) return sign | 0x7C00;
        return sign | ((mantissa & 0x400000) ? 0x7E00 : 0x7C00);
    }
    int32_t e = static_cast<int32_t>(exponent) - 127 + 15;
    if (e >= 31) return sign | 0x7C00;
    if (e <= 0) {
        // Subnormal results are truncated; below the smallest one the result is zero.
        if (e < -10) return sign;
        return static_cast<uint16_t>(sign | ((mantissa | 0x800000) >> (14 - e)));
    }
    // Half a unit of the dropped bits is added before truncation; a carry out of the mantissa
    // raises the exponent (to infinity at the top).
    uint32_t h = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
    h += (mantissa >> 12) & 1;
    return static_cast<uint16_t>(sign | h);
}

float HalfToFloat(uint16_t half) {
    uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t x;
    if (exponent == 0x1F) {
        x = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent != 0) {
        x = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        x = sign;
    } else {
        // Subnormal: normalise.
        int32_t e = 113;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            --e;
        }
        x = sign | (static_cast<uint32_t>(e) << 23) | ((mantissa & 0x3FF) << 13);
    }
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}

// ---- Construction ---------------------------------------------------------------------------

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment) {
    m_Scratch.flags = 0;
    RValue_InitReal(&m_Scratch, 0);
    m_Type = kind;
    m_Alignment = BufferEffectiveAlignment(alignment);
    int64_t bytes = static_cast<int64_t>(std::max(size, 0)) + m_Alignment;
    m_pRawData = AllocBlock(bytes, true);
    if (m_pRawData) {
        m_AllocSize = static_cast<int32_t>(std::min<int64_t>(bytes, kMaxBufferSize));
        m_pData = AlignUp(m_pRawData, m_Alignment);
        m_Size = std::max(size, 0);
    }
}

IBuffer::IBuffer() {
    m_Scratch.flags = 0;
    RValue_InitReal(&m_Scratch, 0);
}

IBuffer::~IBuffer() {
    FreeData();
    RValue_Release(&m_Scratch);
}

Buffer_Standard::~Buffer_Standard() = default;

void IBuffer::FreeData() {
    if (m_OwnsData && m_pRawData) {
        // A live wallpaper shares its process with the desktop: nothing it held is left behind.
        if (g_Wallpaper) std::memset(m_pRawData, 0, static_cast<size_t>(m_AllocSize));
        MemoryManager_Free(m_pRawData);
    }
    m_pRawData = m_pData = nullptr;
    m_AllocSize = m_Size = 0;
}

void IBuffer::InitFromMemory(void* data, int32_t size, int32_t kind, int32_t alignment, bool owns) {
    FreeData();
    m_pRawData = m_pData = static_cast<uint8_t*>(data);
    m_Size = data ? std::max(size, 0) : 0;
    m_Type = kind;
    m_Alignment = BufferEffectiveAlignment(alignment);
    m_AllocSize =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_Size) + m_Alignment, kMaxBufferSize));
    m_OwnsData = owns;
    m_Position = m_UsedSize = m_WrapPhase = 0;
}

void IBuffer::InitEmpty() {
    FreeData();
    m_Alignment = 1;
    m_Type = eBuffer_Grow;
    m_OwnsData = true;
    m_Position = m_UsedSize = m_WrapPhase = 0;
}

// ---- Position -------------------------------------------------------------------------------

void IBuffer::AlignPosition() {
    if (m_Alignment <= 1) return;
    int64_t a = m_Alignment;
    int64_t p = (static_cast<int64_t>(m_Position) + m_WrapPhase + a - 1) / a * a - m_WrapPhase;
    m_Position = ToPosition(p);
}

void IBuffer::WrapPosition() {
    if (m_Type != eBuffer_Wrap || m_Size <= 0 || m_Position < m_Size) return;
    // The repeated step (phase += size, position -= size) done at once.
    int64_t turns = m_Position / m_Size;
    m_Position = static_cast<int32_t>(m_Position - turns * m_Size);
    m_WrapPhase =
        static_cast<int32_t>((m_WrapPhase + (turns % m_Alignment) * (m_Size % m_Alignment)) % m_Alignment);
}

void IBuffer::RaiseUsed(int64_t end) {
    int64_t capped = std::min<int64_t>(end, m_Size);
    if (capped > m_UsedSize) m_UsedSize = static_cast<int32_t>(capped);
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
    case 0:
        m_WrapPhase = 0;
        m_Position = std::max(offset, 0);
        break;
    case 1: {
        int64_t p = static_cast<int64_t>(m_Position) + offset;
        if (m_Type == eBuffer_Wrap) {
            if (m_Size <= 0) break; // no position to wrap to
            if (p < 0) {
                int64_t turns = (-p + m_Size - 1) / m_Size;
                p += turns * m_Size;
                int64_t back = (turns % m_Alignment) * (m_Size % m_Alignment) % m_Alignment;
                m_WrapPhase = static_cast<int32_t>(Modulo(m_WrapPhase - back, m_Alignment));
            }
            m_Position = ToPosition(p);
            WrapPosition();
        } else {
            m_Position = ToPosition(p);
        }
        break;
    }
    case 2:
        m_WrapPhase = 0;
        m_Position = m_Size - std::min(std::max(offset, 0), m_Size);
        break;
    default:
        break;
    }
    return m_Position;
}

// ---- Typed access ---------------------------------------------------------------------------

int IBuffer::Write(int32_t type, RValue* value) {
    AlignPosition();
    const bool wraps = m_Type == eBuffer_Wrap;
    if (m_Position >= m_Size) {
        if (wraps) {
            if (m_Size <= 0) return -2;
            WrapPosition();
        } else if (m_Type != eBuffer_Grow) {
            return -2;
        }
    }
    if (type < 1 || type > 13) return -1;
    Encoded e;
    if (!Encode(type, value, &e)) return -1;
    int64_t end = static_cast<int64_t>(m_Position) + e.width;
    if (end > m_Size) {
        if (m_Type == eBuffer_Grow) {
            if (end > g_GrowthLimit) return -1;
            int64_t grown = m_Size > 0 ? m_Size : 4;
            while (grown < end)
                grown *= 2;
            Resize(static_cast<int32_t>(std::min(grown, g_GrowthLimit)));
            if (end > m_Size) return -1;
        } else if (!wraps) {
            return -2;
        }
    }
    if (!wraps || end <= m_Size) {
        if (e.width > 0) std::memcpy(m_pData + m_Position, e.data, static_cast<size_t>(e.width));
        m_Position = static_cast<int32_t>(end);
        RaiseUsed(m_Position);
        WrapPosition();
        return 0;
    }
    // A value that straddles the end of a wrap buffer goes on from offset 0.
    for (int32_t i = 0; i < e.width; ++i) {
        m_pData[m_Position++] = e.data[i];
        WrapPosition();
    }
    RaiseUsed(m_Position);
    return 0;
}

int IBuffer::Read(int32_t type, RValue* out) {
    RValue_Release(out);
    RValue_InitReal(out, 0);
    AlignPosition();
    const bool wraps = m_Type == eBuffer_Wrap;
    if (m_Position >= m_Size) {
        if (!wraps || m_Size <= 0) {
            out->real = kBufferReadOutside;
            return -1;
        }
        WrapPosition();
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        // A text never wraps.
        int32_t n = TextLength(m_pData, m_Size, m_Position);
        InitText(out, m_pData + m_Position, n);
        m_Position = ToPosition(static_cast<int64_t>(m_Position) + n + 1);
        if (wraps) WrapPosition();
        return 0;
    }
    int32_t width = BufferDataTypeSize(type);
    if (width == 0) return -1;
    if (static_cast<int64_t>(m_Position) + width > m_Size && !wraps) {
        out->real = kBufferReadOutside;
        return -1;
    }
    uint8_t bytes[8];
    if (!wraps) {
        std::memcpy(bytes, m_pData + m_Position, static_cast<size_t>(width));
        m_Position += width;
    } else {
        for (int32_t i = 0; i < width; ++i) {
            bytes[i] = m_pData[m_Position++];
            WrapPosition();
        }
    }
    Decode(type, bytes, out);
    return 0;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* out) {
    const bool wraps = m_Type == eBuffer_Wrap;
    if (offset < 0 || (wraps && m_Size <= 0)) return;
    if (wraps) offset %= m_Size;
    if (type == eBuffer_String || type == eBuffer_Text) {
        if (offset > m_Size) return;
        RValue_Release(out);
        InitText(out, m_pData + offset, offset == m_Size ? 0 : TextLength(m_pData, m_Size, offset));
        return;
    }
    int32_t width = BufferDataTypeSize(type);
    if (width == 0) {
        RValue_Release(out);
        RValue_InitReal(out, 0);
        return;
    }
    uint8_t bytes[8];
    if (static_cast<int64_t>(offset) + width > m_Size) {
        if (!wraps) return;
        for (int32_t i = 0; i < width; ++i)
            bytes[i] = m_pData[(offset + i) % m_Size];
    } else {
        std::memcpy(bytes, m_pData + offset, static_cast<size_t>(width));
    }
    RValue_Release(out);
    Decode(type, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t type, RValue* value) {
    if (offset < 0 || type < 1 || type > 13 || m_Size <= 0) return;
    const bool wraps = m_Type == eBuffer_Wrap;
    if (wraps) offset %= m_Size;
    Encoded e;
    if (!Encode(type, value, &e)) return;
    int64_t end = static_cast<int64_t>(offset) + e.width;
    if (end <= m_Size) {
        if (e.width > 0) std::memcpy(m_pData + offset, e.data, static_cast<size_t>(e.width));
    } else {
        if (!wraps) return;
        for (int32_t i = 0; i < e.width; ++i)
            m_pData[(static_cast<int64_t>(offset) + i) % m_Size] = e.data[i];
    }
    RaiseUsed(end);
}

// ---- Raw access -----------------------------------------------------------------------------

int IBuffer::WriteNumber(int32_t type, double value) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, value);
    return Write(type, &v);
}

int IBuffer::WriteBlock(int32_t mode, const void* bytes, int32_t count) {
    if (mode != 1) return -4;
    if (count < 0 || (count > 0 && !bytes)) return -2;
    int64_t end = static_cast<int64_t>(m_Position) + count;
    if (end > m_Size) {
        if (m_Type != eBuffer_Grow || end > g_GrowthLimit) return -2;
        Resize(
            static_cast<int32_t>(std::min(std::max(2 * static_cast<int64_t>(m_Size), end), g_GrowthLimit)));
        if (end > m_Size) return -2;
    }
    if (count > 0) std::memcpy(m_pData + m_Position, bytes, static_cast<size_t>(count));
    m_Position = static_cast<int32_t>(end);
    RaiseUsed(m_Position);
    return 0;
}

template <typename Move> int32_t IBuffer::WrapPieces(int64_t n, Move move) {
    // Raw copies of a wrap buffer start at the position brought into the data (phase untouched)
    // and go on from offset 0; the position is left after the last piece.
    n = std::min(n, kMaxBufferSize);
    m_Position = static_cast<int32_t>(Modulo(m_Position, m_Size));
    int64_t done = 0;
    while (done < n) {
        int64_t piece = std::min<int64_t>(n - done, m_Size - m_Position);
        move(done, piece);
        done += piece;
        m_Position = static_cast<int32_t>(m_Position + piece);
        if (m_Position >= m_Size && done < n) m_Position = 0;
    }
    return static_cast<int32_t>(done);
}

int32_t IBuffer::ReadData(void* destination, int32_t elementSize, int32_t count) {
    int64_t n = static_cast<int64_t>(elementSize) * count;
    if (!destination || n <= 0 || m_Size <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_Type == eBuffer_Wrap)
        return WrapPieces(n, [&](int64_t done, int64_t piece) {
            std::memcpy(out + done, m_pData + m_Position, static_cast<size_t>(piece));
        });
    if (m_Position < 0) m_Position = 0;
    if (m_Position >= m_Size) return 0;
    int32_t take = static_cast<int32_t>(std::min<int64_t>(n, m_Size - m_Position));
    std::memcpy(out, m_pData + m_Position, static_cast<size_t>(take));
    m_Position += take;
    return take;
}

int32_t IBuffer::WriteData(const void* source, int32_t elementSize, int32_t count) {
    if (!source) return 0;
    int64_t n = static_cast<int64_t>(elementSize) * count;
    if (n <= 0) {
        RaiseUsed(m_Position);
        return 0;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (m_Type == eBuffer_Grow) {
        int64_t end = static_cast<int64_t>(m_Position) + n;
        if (end > kMaxBufferSize) return 0;
        if (end > m_Size) Resize(static_cast<int32_t>(end));
        if (end > m_Size) return 0;
        std::memcpy(m_pData + m_Position, in, static_cast<size_t>(n));
        m_Position = static_cast<int32_t>(end);
        RaiseUsed(m_Position);
        return static_cast<int32_t>(n);
    }
    if (m_Size <= 0) return 0;
    if (m_Type == eBuffer_Wrap)
        return WrapPieces(n, [&](int64_t done, int64_t piece) {
            std::memcpy(m_pData + m_Position, in + done, static_cast<size_t>(piece));
            RaiseUsed(m_Position + piece);
        });
    if (m_Position < 0 || m_Position >= m_Size) return 0;
    int32_t put = static_cast<int32_t>(std::min<int64_t>(n, m_Size - m_Position));
    std::memcpy(m_pData + m_Position, in, static_cast<size_t>(put));
    m_Position += put;
    RaiseUsed(m_Position);
    return put;
}

int IBuffer::WriteString(const char* text) {
    static const char kNullText[] = "\x04";
    RValue_Release(&m_Scratch);
    RValue_InitString(&m_Scratch, text ? text : kNullText);
    int result = Write(eBuffer_String, &m_Scratch);
    RValue_Release(&m_Scratch);
    RValue_InitReal(&m_Scratch, 0);
    return result;
}

char* IBuffer::ReadString() {
    char* copy = nullptr;
    if (Read(eBuffer_String, &m_Scratch) == 0 && RValue_Kind(&m_Scratch) == VALUE_STRING)
        copy = MemoryManager_Strdup(RValue_StringOrEmpty(&m_Scratch));
    RValue_Release(&m_Scratch);
    RValue_InitUndefined(&m_Scratch);
    return copy;
}

void IBuffer::ReleaseRef() {
    --m_RefCount;
    if (m_RefCount < 0) g_DebugConsole.Output("Decrementing buffer ref count to less than zero\n");
}

// ---- Resize, fill, copy ---------------------------------------------------------------------

void IBuffer::Resize(int32_t newSize) {
    if (newSize < 0) return;
    int64_t bytes = static_cast<int64_t>(newSize) + m_Alignment;
    uint8_t* raw = AllocBlock(bytes, false);
    if (!raw) return;
    uint8_t* data = AlignUp(raw, m_Alignment);
    // Each byte of the new data is written once: the kept bytes copied, the rest cleared.
    int32_t keep = std::min(m_Size, newSize);
    if (keep > 0) std::memcpy(data, m_pData, static_cast<size_t>(keep));
    std::memset(data + keep, 0, static_cast<size_t>(newSize - keep));
    FreeData();
    m_pRawData = raw;
    m_pData = data;
    m_AllocSize = static_cast<int32_t>(std::min<int64_t>(bytes, kMaxBufferSize));
    m_Size = newSize;
    m_OwnsData = true;
    if (m_Position >= newSize) m_Position = m_WrapPhase = 0;
    m_UsedSize = std::min(std::max(m_UsedSize, m_Position), newSize);
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t stride,
                   bool clearGaps) {
    if (m_Size <= 0 || type < 1 || type > 13) return;
    Encoded e;
    if (!Encode(type, value, &e) || e.width <= 0) return;
    const bool wraps = m_Type == eBuffer_Wrap;
    int64_t length = size < 0 ? m_Size : size;
    int64_t start = offset;
    if (wraps) {
        start = Modulo(start, m_Size);
    } else {
        if (start < 0 || start >= m_Size) return;
        length = std::min<int64_t>(length, m_Size - start);
    }
    int64_t w = e.width;
    if (stride > 0) w = std::min<int64_t>(w, stride);
    const int64_t a = m_Alignment;
    // The value slots: every stride bytes from the offset, else the aligned absolute offsets.
    auto nextSlot = [&](int64_t p) { return stride > 0 ? p : (p + a - 1) / a * a; };

    auto store = [&](int64_t p, const uint8_t* bytes, int64_t n, bool zero) {
        if (n <= 0) return;
        int64_t at = wraps ? p % m_Size : p;
        if (at + n <= m_Size) {
            if (zero)
                std::memset(m_pData + at, 0, static_cast<size_t>(n));
            else
                std::memcpy(m_pData + at, bytes, static_cast<size_t>(n));
            RaiseUsed(at + n);
            return;
        }
        for (int64_t i = 0; i < n; ++i)
            m_pData[(at + i) % m_Size] = zero ? 0 : bytes[i];
        RaiseUsed(m_Size);
    };
    auto gap = [&](int64_t p, int64_t n) {
        if (n <= 0) return;
        if (clearGaps) {
            store(p, nullptr, n, true);
        } else {
            int64_t at = wraps ? p % m_Size : p;
            RaiseUsed(at + n > m_Size ? m_Size : at + n);
        }
    };

    int64_t p = start;
    int64_t consumed = 0;
    int64_t first = nextSlot(p);
    if (first > p) {
        int64_t n = std::min(first - p, length);
        gap(p, n);
        consumed += n;
        p += n;
    }
    while (length - consumed >= w) {
        store(p, e.data, w, false);
        consumed += w;
        p += w;
        int64_t next = stride > 0 ? p - w + stride : nextSlot(p);
        int64_t n = std::min(next - p, length - consumed);
        gap(p, n);
        consumed += n;
        p += n;
    }
}

void IBuffer::Copy(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                   bool onlyIfUsed) {
    if (!destination) return;
    if (onlyIfUsed && (static_cast<int64_t>(m_UsedSize) - sourceOffset <= 0 || size == 0)) return;
    BufferCopyFromMemory(destination, m_pData, m_Size, sourceOffset, size, destinationOffset,
                         destination->m_Type == eBuffer_Grow || destination->m_Size == 0,
                         destination->m_Type == eBuffer_Wrap, m_Type == eBuffer_Wrap);
}

namespace {

// The clamping and wrapping rules shared by the two copies. The destination block is given
// after any growth; raise (may be null) is told the end of each piece.
template <typename Raise>
int32_t CopyPieces(uint8_t* destination, int64_t destinationLength, const uint8_t* source,
                   int64_t sourceLength, int64_t sourceOffset, int64_t n, int64_t d, bool destinationWraps,
                   bool sourceWraps, Raise raise) {
    if (!destinationWraps && !sourceWraps) {
        if (n > 0) std::memmove(destination + d, source + sourceOffset, static_cast<size_t>(n));
        raise(d + n);
        return static_cast<int32_t>(d + n);
    }
    if (destinationWraps && n > destinationLength) {
        // Only the last round of the destination survives: start there. The rounds skipped
        // would have raised the used size to the end, as the round that remains does.
        int64_t skip = n - destinationLength;
        d = (d + skip) % destinationLength;
        sourceOffset = (sourceOffset + skip) % sourceLength;
        n = destinationLength;
    }
    while (n > 0) {
        int64_t piece = std::min({n, destinationLength - d, sourceLength - sourceOffset});
        std::memmove(destination + d, source + sourceOffset, static_cast<size_t>(piece));
        n -= piece;
        d += piece;
        sourceOffset += piece;
        raise(d);
        // Only a wrapping destination starts again at 0; a plain one ends at its last byte.
        if (destinationWraps) d %= destinationLength;
        sourceOffset %= sourceLength;
    }
    return static_cast<int32_t>(d);
}

// Steps 1 to 3: the source range. False for a copy that cannot start.
bool SourceRange(const void* source, int32_t sourceLength, int32_t sourceOffset, int32_t size,
                 bool sourceWraps, int64_t* offset, int64_t* n) {
    if (!source || sourceLength <= 0 || sourceOffset >= sourceLength) return false;
    *n = size < 0 ? sourceLength : size;
    if (sourceWraps) {
        *offset = Modulo(sourceOffset, sourceLength);
    } else {
        *offset = std::clamp<int64_t>(sourceOffset, 0, sourceLength - 1);
        *n = std::min<int64_t>(*n, sourceLength - *offset);
    }
    return true;
}

} // namespace

void IBuffer_SetGrowthLimit(int64_t bytes) { g_GrowthLimit = std::clamp<int64_t>(bytes, 1, kMaxBufferSize); }

int32_t BufferCopyFromMemory(IBuffer* destination, const void* source, int32_t sourceLength,
                             int32_t sourceOffset, int32_t size, int32_t destinationOffset, bool allowGrowth,
                             bool destinationWraps, bool sourceWraps) {
    int64_t offset = 0, n = 0;
    if (!destination || !SourceRange(source, sourceLength, sourceOffset, size, sourceWraps, &offset, &n))
        return -1;
    int64_t d = std::max(destinationOffset, 0);
    bool wraps = false;
    if (allowGrowth && destination->m_Type == eBuffer_Grow) {
        if (d + n > g_GrowthLimit) return -1;
        if (d + n > destination->m_Size) {
            destination->Resize(static_cast<int32_t>(d + n));
            if (d + n > destination->m_Size) return -1;
        }
    } else if (destination->m_Size <= 0) {
        return -1;
    } else if (destinationWraps) {
        d = Modulo(destinationOffset, destination->m_Size);
        wraps = d + n > destination->m_Size;
    } else {
        if (d >= destination->m_Size) return -1;
        n = std::min<int64_t>(n, destination->m_Size - d);
    }
    return CopyPieces(destination->m_pData, destination->m_Size, static_cast<const uint8_t*>(source),
                      sourceLength, offset, n, d, wraps, sourceWraps && offset + n > sourceLength,
                      [destination](int64_t end) {
                          int64_t capped = std::min<int64_t>(end, destination->m_Size);
                          if (capped > destination->m_UsedSize)
                              destination->m_UsedSize = static_cast<int32_t>(capped);
                      });
}

int32_t CopyBytesWrapped(void* destination, int32_t destinationLength, const void* source,
                         int32_t sourceLength, int32_t sourceOffset, int32_t size, int32_t destinationOffset,
                         bool destinationWraps, bool sourceWraps) {
    int64_t offset = 0, n = 0;
    if (!destination || !SourceRange(source, sourceLength, sourceOffset, size, sourceWraps, &offset, &n))
        return -1;
    if (destinationLength <= 0) return -1;
    int64_t d = std::max(destinationOffset, 0);
    bool wraps = false;
    if (destinationWraps) {
        d = Modulo(destinationOffset, destinationLength);
        wraps = d + n > destinationLength;
    } else {
        if (d >= destinationLength) return -1;
        n = std::min<int64_t>(n, destinationLength - d);
    }
    return CopyPieces(static_cast<uint8_t*>(destination), destinationLength,
                      static_cast<const uint8_t*>(source), sourceLength, offset, n, d, wraps,
                      sourceWraps && offset + n > sourceLength, [](int64_t) {});
}

// ---- Fast buffers ---------------------------------------------------------------------------

int Buffer_Fast::Write(int32_t type, RValue* value) {
    if (type != eBuffer_U8) return -4;
    if (m_Position >= m_Size) return -2;
    m_pData[m_Position] = static_cast<uint8_t>(RValue_ToInt32(value));
    m_UsedSize = std::max(m_UsedSize, m_Position + 1);
    ++m_Position;
    return 0;
}

int Buffer_Fast::Read(int32_t type, RValue* out) {
    RValue_Release(out);
    RValue_InitReal(out, 0);
    if (type != eBuffer_U8) return -4;
    if (m_Position >= m_Size) return -2;
    out->real = m_pData[m_Position++];
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out) {
    RValue_Release(out);
    RValue_InitReal(out, 0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size) out->real = m_pData[offset];
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, RValue* value) {
    if (type != eBuffer_U8 || offset < 0 || offset >= m_Size) return;
    m_pData[offset] = static_cast<uint8_t>(RValue_ToInt32(value));
    m_UsedSize = std::max(m_UsedSize, offset + 1);
}
