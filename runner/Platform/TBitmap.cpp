#include "Platform/TBitmap.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

uint32_t Load32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
int32_t LoadS32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
uint16_t Load16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

int32_t FormatOfBits(uint16_t bits) {
    switch (bits) {
    case 1: return eBitmap_1Bit;
    case 4: return eBitmap_4Bit;
    case 8: return eBitmap_8Bit;
    case 15: return eBitmap_15Bit;
    case 16: return eBitmap_16Bit;
    case 24: return eBitmap_24Bit;
    default: return eBitmap_32Bit;
    }
}

uint16_t BitsOfFormat(int32_t format) {
    switch (format) {
    case eBitmap_1Bit: return 1;
    case eBitmap_4Bit: return 4;
    case eBitmap_8Bit: return 8;
    case eBitmap_15Bit: return 15;
    case eBitmap_16Bit: return 16;
    case eBitmap_24Bit: return 24;
    default: return 32;
    }
}

} // namespace

void TBitmap_WriteHeader(uint8_t* block, uint32_t size, int32_t width, int32_t height, uint16_t bitsPerPixel) {
    std::memset(block, 0, kBitmapHeaderSize);
    Store32(block, size);
    Store32(block + 8, kBitmapHeaderSize);
    Store32(block + 12, 40);
    Store32(block + 16, uint32_t(width));
    Store32(block + 20, uint32_t(height));
    Store16(block + 24, 1);
    Store16(block + 26, bitsPerPixel);
}

TBitmap::~TBitmap() { MemoryManager_Free(m_block); }

void TBitmap::UpdateStride() {
    switch (m_format) {
    case eBitmap_1Bit: m_stride = m_width / 8; break;
    case eBitmap_4Bit: m_stride = m_width / 2; break;
    case eBitmap_8Bit: m_stride = m_width; break;
    case eBitmap_15Bit: case eBitmap_16Bit: m_stride = 2 * m_width; break;
    case eBitmap_24Bit: m_stride = 3 * m_width; break;
    default: m_stride = 4 * m_width; break;
    }
}

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    UpdateStride();
    ++m_changes;
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    UpdateStride();
    ++m_changes;
}

void TBitmap::SetFormat(int32_t format) {
    m_format = format;
    UpdateStride();
    ++m_changes;
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) {
    if (!m_block && m_width > 0 && m_height > 0 && m_stride > 0) {
        uint64_t size = uint64_t(m_stride) * uint64_t(m_height) + kBitmapHeaderSize;
        if (size <= UINT32_MAX) {
            m_block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(size), __FILE__, __LINE__, true));
            if (m_block) {
                m_blockSize = uint32_t(size);
                TBitmap_WriteHeader(m_block, m_blockSize, m_width, m_height, BitsOfFormat(m_format));
                m_pixels = m_block + kBitmapHeaderSize;
            }
        }
    }
    if (stride) *stride = m_stride;
    if (rowPointer) {
        // A row is given only when it lies wholly inside the block (a size changed after the
        // block was made does not reach past it).
        size_t end = (size_t(row) + 1) * size_t(m_stride);
        bool inside = m_pixels && row >= 0 && row < m_height && m_stride >= 0 &&
                      end <= m_blockSize - size_t(m_pixels - m_block);
        *rowPointer = inside ? m_pixels + size_t(row) * size_t(m_stride) : nullptr;
    }
    return m_pixels;
}

void TBitmap::Free() {
    MemoryManager_Free(m_block);
    m_block = m_pixels = nullptr;
    m_blockSize = 0;
    ++m_changes;
}

void TBitmap::Assign(IBitmap* other) {
    if (!other || other == this) return;
    Free();
    TBitmap* source = static_cast<TBitmap*>(other);
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    m_format = source->GetFormat();
    if (source->m_block) {
        m_block = static_cast<uint8_t*>(MemoryManager_Alloc(source->m_blockSize, __FILE__, __LINE__, false));
        if (m_block) {
            std::memcpy(m_block, source->m_block, source->m_blockSize);
            m_blockSize = source->m_blockSize;
            m_format = FormatOfBits(Load16(m_block + 26));
            // The copy's pixels start where the source's do.
            m_pixels = m_block + (source->m_pixels - source->m_block);
        }
    }
    UpdateStride();
    ++m_changes;
}

bool TBitmap::Attach(uint8_t* block, uint32_t size) {
    if (!block || size < kBitmapHeaderSize) return false;
    uint32_t offset = Load32(block + 8);
    int32_t width = LoadS32(block + 16), height = LoadS32(block + 20);
    if (offset < kBitmapHeaderSize || offset > size || width <= 0 || height <= 0) return false;
    if (uint64_t(width) * uint64_t(height) * 4 > uint64_t(size - offset)) return false;
    MemoryManager_Free(m_block);
    m_block = block;
    m_blockSize = size;
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_format = eBitmap_32Bit;
    m_stride = 4 * width;
    ++m_changes;
    return true;
}

TBitmap* t_bitmap_new() { return new TBitmap; }

BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return;
    uint64_t size = uint64_t(width) * uint64_t(height) * 4 + kBitmapHeaderSize;
    if (size > UINT32_MAX) return;
    m_block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(size), __FILE__, __LINE__, false));
    if (!m_block) return;
    m_blockSize = uint32_t(size);
    TBitmap_WriteHeader(m_block, m_blockSize, width, height, 32);
    std::memcpy(m_block + kBitmapHeaderSize, pixels, size_t(size) - kBitmapHeaderSize);
    m_frameCount = 1;
}

BitmapLoader::~BitmapLoader() { MemoryManager_Free(m_block); }

TBitmap* BitmapLoader::GetFrame(int32_t index) {
    if (index < 0 || index >= m_frameCount || !m_block) return nullptr;
    uint8_t* copy = static_cast<uint8_t*>(MemoryManager_Alloc(m_blockSize, __FILE__, __LINE__, false));
    if (!copy) return nullptr;
    std::memcpy(copy, m_block, m_blockSize);
    TBitmap* bitmap = new TBitmap;
    if (!bitmap->Attach(copy, m_blockSize)) {
        MemoryManager_Free(copy);
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}
