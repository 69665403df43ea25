#pragma once
// ByteStream: a growable little-endian byte block with one cursor, written from position 0 and
// then turned into hexadecimal text or rewound and read. Reads at the end of the data give 0
// instead of failing, so a text cut short reads its missing numbers as 0. Also the inflation of
// length-prefixed zlib blocks and the runtime's plain message box.
#include <cstdint>

class ByteStream {
public:
    explicit ByteStream(int32_t initialCapacity = 0);
    // A read-only view of someone else's bytes: never freed by the stream.
    ByteStream(const uint8_t* data, int64_t size);
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Writing: each advances the position; a block that cannot grow drops the write.
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // 0 for n <= 0 or no bytes, else n.
    int32_t WriteBytes(const void* bytes, int32_t n);
    // An int32 byte count, then the bytes without a terminator (0 alone for null).
    void WriteString(const char* text);

    // Reading: a number that is not wholly inside the data reads as 0; when some but not all of
    // its bytes are there, the position moves to the end, so that nothing later reads the
    // half-read bytes as the start of another number.
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // A memory-manager text of the stored length (only the bytes present are copied; the rest
    // stays zero), or null for length 0; the caller frees it.
    void ReadString(char** out);
    // Copies up to n bytes; answers the count copied.
    int32_t Read(void* destination, int32_t n);
    // base 0 from the start, 1 from the position, 2 from the end; answers the position.
    int32_t Seek(int32_t offset, int32_t base);
    int32_t Size() const { return static_cast<int32_t>(m_capacity); }
    int64_t Remaining() const { return m_position < m_capacity ? m_capacity - m_position : 0; }

    // Decodes the leading pairs of hexadecimal digits (either case); an empty text changes
    // nothing. ToHexText: upper-case digits of bytes 0 .. position - 1, null when there are none.
    void FromHexText(const char* text);
    void ToHexText(char** out) const;

    // Inflates this stream's bytes from the position on into `into`: 0 on success, else a zlib
    // error code (also when the output would pass INT32_MAX bytes, or the input ends first).
    int32_t Inflate(ByteStream* into);

    const uint8_t* Data() const { return m_data; }
    int64_t Position() const { return m_position; }

    bool m_borrowed;
    int64_t m_capacity;
    int64_t m_position;
    uint8_t* m_data;

private:
    bool Reserve(int64_t n);
    bool ReadRaw(void* out, int32_t n);
};

// Inflates the next length-prefixed zlib block of the source into a new stream at position 0
// (an int32 length L and L bytes; L = 0 means the whole source block). Null when the block is
// cut short, damaged, or inflates past INT32_MAX bytes; the source has moved past the block.
ByteStream* ZDecompressStream(ByteStream* source);

// zlib's allocation callbacks over the runner's memory manager (zeroed blocks).
void* ZAlloc(void* opaque, unsigned items, unsigned size);
void ZFree(void* opaque, void* block);

// A top-most message box with an OK button, captioned with the window's current caption.
int32_t ShowMessageBoxUTF8(const char* text);
