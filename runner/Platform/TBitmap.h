#pragma once
// General bitmaps: a pixel block laid out like a BMP image (a 52-byte header, then rows with
// exact strides, no row alignment) with a pixel format, locked row by row; and a loader that
// hands out such bitmaps made from 32-bit pixels held in memory.
#include <cstddef>
#include <cstdint>

// Pixel formats: 1 one bit, 2 four bits, 3 eight bits, 4 fifteen and 5 sixteen bits,
// 6 twenty-four bits, 7 thirty-two bits (also any other value).
enum TBitmapFormat : int32_t {
    eBitmap_1Bit = 1,
    eBitmap_4Bit = 2,
    eBitmap_8Bit = 3,
    eBitmap_15Bit = 4,
    eBitmap_16Bit = 5,
    eBitmap_24Bit = 6,
    eBitmap_32Bit = 7,
};

constexpr uint32_t kBitmapHeaderSize = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Unlock(uint8_t* token) = 0;
    virtual void Assign(IBitmap* other) = 0;
    virtual void Free() = 0;
    virtual void* GetPalette() = 0;
    virtual bool Attach(uint8_t* block, uint32_t size) = 0;
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t width) override;
    int32_t GetWidth() override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() override { return m_format; }
    // Makes the block when there is none; gives the row's pointer (null for a row outside the
    // bitmap) and the stride; answers the pixel start.
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) override;
    void Unlock(uint8_t*) override {}
    void Assign(IBitmap* other) override;
    void Free() override;
    void* GetPalette() override { return m_palette; }
    // Adopts a block (MemoryManager) whose header describes a 32-bit image that fits in it;
    // false, adopting nothing, otherwise.
    bool Attach(uint8_t* block, uint32_t size) override;

    const uint8_t* Block() const { return m_block; }
    uint32_t BlockSize() const { return m_blockSize; }
    int32_t Stride() const { return m_stride; }
    int32_t Changes() const { return m_changes; }

private:
    void UpdateStride();
    uint8_t* m_block = nullptr;
    void* m_palette = nullptr;
    uint8_t* m_pixels = nullptr;
    uint32_t m_blockSize = 0;
    int32_t m_format = eBitmap_32Bit;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

TBitmap* t_bitmap_new();

// Writes the 52-byte header of a block of the given size for a width x height image.
void TBitmap_WriteHeader(uint8_t* block, uint32_t size, int32_t width, int32_t height, uint16_t bitsPerPixel);

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimated() = 0;
    virtual int32_t GetFrameCount() = 0;
    virtual TBitmap* GetFrame(int32_t index) = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    // A copy of width x height 32-bit pixels in one frame.
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool IsAnimated() override { return false; }
    int32_t GetFrameCount() override { return m_frameCount; }
    // A new bitmap (owned by the caller) on a copy of the block, or null.
    TBitmap* GetFrame(int32_t index) override;

private:
    uint8_t* m_block = nullptr;
    uint32_t m_blockSize = 0;
    int32_t m_frameCount = 0;
};
