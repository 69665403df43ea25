#pragma once
// Binary buffers: a block of bytes with a position; typed reads and writes are little-endian.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

enum BufferKind : int32_t { eBuffer_Fixed = 0, eBuffer_Grow = 1, eBuffer_Wrap = 2, eBuffer_Fast = 3, eBuffer_VBuffer = 4 };

enum BufferDataType : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
    eBuffer_U64 = 12,
    eBuffer_Text = 13,
};

class IBuffer {
public:
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 on success, -1 when the value does not fit a fixed buffer or the type is unknown.
    virtual int Write(int32_t type, RValue* value);
    // 0 on success, -1 past the end or for an unknown type.
    virtual int Read(int32_t type, RValue* out);
    // Base 0 is the start; answers the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);

    uint8_t* m_pData = nullptr;
    int32_t m_Size = 0;
    int32_t m_Type = eBuffer_Grow;
    int32_t m_Position = 0;
    int32_t m_UsedSize = 0;
    // Holders that keep the buffer (texture groups reading their pages from it).
    int32_t m_refCount = 0;

private:
    bool Reserve(int32_t bytes);
};

// The number of buffer slots (live or free); no buffer table yet, so none.
extern int32_t BufferTableSize;
