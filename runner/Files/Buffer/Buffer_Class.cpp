#include "Files/Buffer/Buffer_Class.h"

#include <cstring>

#include "Files/Code/Code_String.h"
#include "Platform/MemoryManager.h"

// The typed operations the value records and state saves use (u32, s32, f64, strings, u64);
// the other data types, alignment and wrap buffers join with the buffer built-ins.

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t) : m_Type(kind) {
    if (size > 0) {
        m_pData = static_cast<uint8_t*>(MemoryManager_Alloc(size, "Files/Buffer/Buffer_Class", __LINE__, true));
        m_Size = m_pData ? size : 0;
    }
}

IBuffer::~IBuffer() { MemoryManager_Free(m_pData); }

bool IBuffer::Reserve(int32_t bytes) {
    if (m_Position < 0 || bytes < 0) return false;
    int64_t end = static_cast<int64_t>(m_Position) + bytes;
    if (end <= m_Size) return true;
    if (m_Type != eBuffer_Grow || end > INT32_MAX) return false;
    int64_t grown = m_Size ? m_Size : 16;
    while (grown < end) grown *= 2;
    if (grown > INT32_MAX) grown = end;
    void* data = MemoryManager_Realloc(m_pData, static_cast<size_t>(grown), "Files/Buffer/Buffer_Class", __LINE__, true);
    if (!data) return false;
    m_pData = static_cast<uint8_t*>(data);
    m_Size = static_cast<int32_t>(grown);
    return true;
}

static void PutBytes(IBuffer* b, const void* bytes, int32_t n) {
    std::memcpy(b->m_pData + b->m_Position, bytes, n);
    b->m_Position += n;
    if (b->m_Position > b->m_UsedSize) b->m_UsedSize = b->m_Position;
}

int IBuffer::Write(int32_t type, RValue* value) {
    switch (type) {
    case eBuffer_U32: {
        if (!Reserve(4)) return -1;
        uint32_t u = static_cast<uint32_t>(RValue_ToInt64(value));
        PutBytes(this, &u, 4);
        return 0;
    }
    case eBuffer_S32: {
        if (!Reserve(4)) return -1;
        int32_t i = RValue_ToInt32(value);
        PutBytes(this, &i, 4);
        return 0;
    }
    case eBuffer_F32: {
        if (!Reserve(4)) return -1;
        float f = static_cast<float>(RValue_ToReal(value));
        PutBytes(this, &f, 4);
        return 0;
    }
    case eBuffer_F64: {
        if (!Reserve(8)) return -1;
        double d = RValue_ToReal(value);
        PutBytes(this, &d, 8);
        return 0;
    }
    case eBuffer_U64: {
        if (!Reserve(8)) return -1;
        int64_t i = RValue_ToInt64(value);
        PutBytes(this, &i, 8);
        return 0;
    }
    case eBuffer_String: {
        const char* text = RValue_StringOrEmpty(value);
        int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
        if (!Reserve(n)) return -1;
        PutBytes(this, text, n);
        return 0;
    }
    default:
        return -1;
    }
}

int IBuffer::Read(int32_t type, RValue* out) {
    auto take = [&](void* bytes, int32_t n) {
        if (m_Position < 0 || static_cast<int64_t>(m_Position) + n > m_Size) return false;
        std::memcpy(bytes, m_pData + m_Position, n);
        m_Position += n;
        return true;
    };
    RValue_Release(out);
    switch (type) {
    case eBuffer_U32: {
        uint32_t u;
        if (!take(&u, 4)) return -1;
        RValue_InitInt64(out, u);
        return 0;
    }
    case eBuffer_S32: {
        int32_t i;
        if (!take(&i, 4)) return -1;
        RValue_InitInt32(out, i);
        return 0;
    }
    case eBuffer_F32: {
        float f;
        if (!take(&f, 4)) return -1;
        RValue_InitReal(out, f);
        return 0;
    }
    case eBuffer_F64: {
        double d;
        if (!take(&d, 8)) return -1;
        RValue_InitReal(out, d);
        return 0;
    }
    case eBuffer_U64: {
        int64_t i;
        if (!take(&i, 8)) return -1;
        RValue_InitInt64(out, i);
        return 0;
    }
    case eBuffer_String: {
        if (m_Position < 0 || m_Position >= m_Size) return -1;
        // The text runs to the next zero byte or the end of the data.
        int32_t end = m_Position;
        while (end < m_Size && m_pData[end] != 0) ++end;
        int32_t n = end - m_Position;
        char* text = static_cast<char*>(MemoryManager_Alloc(n + 1, "Files/Buffer/Buffer_Class", __LINE__, false));
        if (!text) return -1;
        std::memcpy(text, m_pData + m_Position, n);
        text[n] = '\0';
        RValue_InitString(out, text);
        MemoryManager_Free(text);
        m_Position = end + 1;
        return 0;
    }
    default:
        return -1;
    }
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    if (base == 0) m_Position = offset;
    else if (base == 1) m_Position += offset;
    else m_Position = m_UsedSize + offset;
    if (m_Position < 0) m_Position = 0;
    return m_Position;
}

int32_t BufferTableSize = 0;
