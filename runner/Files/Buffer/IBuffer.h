#pragma once
// Binary buffers: a block of bytes with a position, an alignment and a kind that decides what
// happens at the end of the data. Typed values are little-endian. Operations report by result
// code (0, -1 bad argument or type, -2 no room, -4 a type a fast buffer lacks), never by
// exception; a typed read past the end gives real -3.0.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

enum BufferKind : int32_t {
    eBuffer_Fixed = 0,
    eBuffer_Grow = 1,
    eBuffer_Wrap = 2,
    eBuffer_Fast = 3,
    eBuffer_VBuffer = 4
};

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

// The value a typed read gives when the value lies past the end of the data.
constexpr double kBufferReadOutside = -3.0;

class IBuffer {
  public:
    // size + effective alignment zeroed bytes; an allocation failure leaves size 0 and no data.
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    // The empty state of InitEmpty.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Uses the memory as it is (no copy, no alignment of its start); the buffer frees it only
    // when it owns it. A block the buffer owned before is released.
    void InitFromMemory(void* data, int32_t size, int32_t kind, int32_t alignment, bool owns);
    // No data, size 0, alignment 1, a grow buffer at position 0.
    void InitEmpty();

    virtual int Write(int32_t type, RValue* value);
    // Writes a number as the given numeric type (saved-state records use it field by field).
    int WriteNumber(int32_t type, double value);
    // Mode 1 copies raw bytes at the position (no alignment, no wrapping); other modes give -4.
    virtual int WriteBlock(int32_t mode, const void* bytes, int32_t count);
    virtual int Read(int32_t type, RValue* out);
    // Base 0 start, 1 relative, 2 end; answers the new position, which may lie past the size.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Leaves out untouched when there is nothing to give.
    virtual void Peek(int32_t offset, int32_t type, RValue* out);
    virtual void Poke(int32_t offset, int32_t type, RValue* value);
    virtual bool Save(const char* fileName, int32_t offset, int32_t size);
    virtual bool Load(const char* fileName, int32_t sourceOffset, int32_t sourceSize,
                      int32_t destinationOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t destinationOffset, int32_t size);
    virtual void MD5(RValue* out, int32_t offset, int32_t size);
    virtual void SHA1(RValue* out, int32_t offset, int32_t size);
    virtual void CRC32(RValue* out, int32_t offset, int32_t size);
    virtual void Resize(int32_t newSize);
    virtual void Copy(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                      bool onlyIfUsed);
    virtual void Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t stride,
                      bool clearGaps);
    virtual void GetSurface(int32_t surface);
    virtual bool GetSurfaceDepth(int32_t surface);
    virtual void SetSurface(int32_t surface, int32_t offset);
    virtual bool SetSurfaceDepth(int32_t surface, int32_t offset);
    // New runner-memory blocks that the caller frees; null on failure.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outSize);
    virtual uint8_t* Decompress(int32_t* outSize);

    // Raw copies of element size x count bytes; the number of bytes moved.
    int32_t ReadData(void* destination, int32_t elementSize, int32_t count);
    int32_t WriteData(const void* source, int32_t elementSize, int32_t count);
    // Type 11; a null text is written as the one-byte text 0x04.
    int WriteString(const char* text);
    // A new memory-manager copy of the text read with type 11, or null.
    char* ReadString();

    // Lowers m_RefCount, reporting a count that falls below zero.
    void ReleaseRef();

    uint8_t* m_pRawData = nullptr;
    int32_t m_AllocSize = 0;
    uint8_t* m_pData = nullptr;
    int32_t m_Size = 0;
    int32_t m_Alignment = 1;
    int32_t m_Type = eBuffer_Grow;
    int32_t m_Position = 0;
    int32_t m_UsedSize = 0;
    int32_t m_WrapPhase = 0;
    RValue m_Scratch;
    bool m_OwnsData = true;
    int32_t m_RefCount = 0;

  protected:
    void FreeData();
    // Step (A): the position moves to the next multiple of the alignment, counted from the start
    // of the stream.
    void AlignPosition();
    // Step (W): brings the position of a wrap buffer below the size, keeping the phase.
    void WrapPosition();
    void RaiseUsed(int64_t end);
    // The pieces of a raw copy of n bytes at the position of a wrap buffer; the bytes moved.
    template <typename Move> int32_t WrapPieces(int64_t n, Move move);
};

// Kinds 0, 1, 2 and 4.
class Buffer_Standard : public IBuffer {
  public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

// Fixed size, unsigned bytes only, no alignment: for byte-at-a-time access.
class Buffer_Fast : public IBuffer {
  public:
    using IBuffer::IBuffer;
    int Write(int32_t type, RValue* value) override;
    int Read(int32_t type, RValue* out) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, RValue* value) override;
};

// 1, 2, 4 or 8 for the fixed-width types, 0 for the texts and unknown types.
int32_t BufferDataTypeSize(int32_t type);
// binary32-to-binary16 of the value narrowed to float: ties away from zero for normals,
// subnormals truncated, non-quiet NaNs to infinity.
uint16_t FloatToHalf(double value);
float HalfToFloat(uint16_t half);
// The effective alignment of a request: its low nine bits rounded up to a power of two (1 least).
int32_t BufferEffectiveAlignment(int32_t requested);

// The size a grow buffer grows to at most: 2^31 - 1 bytes (sizes are 32-bit), which a script may
// ask for. Fuzz targets lower it, so that a script asking for gigabytes costs them none; growth
// past it fails as growth past 2^31 - 1 does.
void IBuffer_SetGrowthLimit(int64_t bytes);

// Copies size bytes (all when negative) from source + sourceOffset to the destination at
// destinationOffset, with the clamping, growth and wrapping the flags ask for; raises the
// destination's used size. The destination offset after the copy, or -1.
int32_t BufferCopyFromMemory(IBuffer* destination, const void* source, int32_t sourceLength,
                             int32_t sourceOffset, int32_t size, int32_t destinationOffset, bool allowGrowth,
                             bool destinationWraps, bool sourceWraps);
// The same rules between two plain blocks.
int32_t CopyBytesWrapped(void* destination, int32_t destinationLength, const void* source,
                         int32_t sourceLength, int32_t sourceOffset, int32_t size, int32_t destinationOffset,
                         bool destinationWraps, bool sourceWraps);

// The most bytes Decompress produces before it gives up on a block; tests and the fuzzer lower it.
extern int64_t g_BufferInflateLimit;
