#include "Files/Graphics/Graphics_Bitmap32.h"

#include <cstring>

#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

uint32_t Alpha(uint32_t p) { return p >> 24; }
uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | (a << 24); }

} // namespace

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour) {
    Reset(width < 1 ? 1 : width, height < 1 ? 1 : height);
    if (!m_pixels) return;
    uint32_t pixel = kAlphaMask | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    for (int64_t i = 0; i < int64_t(m_width) * m_height; ++i) m_pixels[i] = pixel;
}

CBitmap32::~CBitmap32() { MemoryManager_Free(m_pixels); }

void CBitmap32::Reset(int32_t width, int32_t height) {
    MemoryManager_Free(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = 0;
    if (width <= 0 || height <= 0) return;
    m_pixels = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, false));
    if (!m_pixels) return;
    m_width = width;
    m_height = height;
    m_valid = true;
}

void CBitmap32::CreateFromTBitmapRGB(TBitmap* bitmap, bool removeBack, bool smooth) {
    Reset(0, 0);
    if (!bitmap) return;
    int32_t format = bitmap->GetFormat();
    if (format != eBitmap_24Bit && format != eBitmap_32Bit) return;
    Reset(bitmap->GetWidth(), bitmap->GetHeight());
    if (!m_valid) return;
    int32_t bytes = format == eBitmap_24Bit ? 3 : 4;
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->Lock(y, &row, &stride);
        uint32_t* out = m_pixels + size_t(y) * m_width;
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* p = row ? row + size_t(x) * bytes : nullptr;
            out[x] = p ? kAlphaMask | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0] : kAlphaMask;
        }
        bitmap->Unlock(row);
    }
    if (removeBack) RemoveBackground(smooth);
}

void CBitmap32::CreateFromTBitmap(TBitmap* bitmap, bool removeBack, bool smooth) {
    if (!bitmap) {
        Reset(0, 0);
        return;
    }
    int32_t format = bitmap->GetFormat();
    if (format == eBitmap_24Bit || format == eBitmap_32Bit) {
        CreateFromTBitmapRGB(bitmap, removeBack, smooth);
        return;
    }
    TBitmap temporary;
    temporary.Assign(bitmap);
    CreateFromTBitmapRGB(&temporary, removeBack, smooth);
}

void CBitmap32::CreateFromTBitmapWithAlpha(TBitmap* bitmap, bool removeBack, bool smooth) {
    Reset(0, 0);
    if (!bitmap || bitmap->GetFormat() != eBitmap_32Bit) return;
    Reset(bitmap->GetWidth(), bitmap->GetHeight());
    if (!m_valid) return;
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->Lock(y, &row, &stride);
        uint32_t* out = m_pixels + size_t(y) * m_width;
        if (row)
            std::memcpy(out, row, size_t(m_width) * 4);
        else
            std::memset(out, 0, size_t(m_width) * 4);
        bitmap->Unlock(row);
    }
    if (removeBack) RemoveBackground(smooth);
}

void CBitmap32::CreateFromTBitmapOptions(TBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    if (keepAlpha)
        CreateFromTBitmapWithAlpha(bitmap, removeBack, smooth);
    else
        CreateFromTBitmap(bitmap, removeBack, smooth);
}

void CBitmap32::CreateCopy(const CBitmap32& other) {
    if (&other == this) return;
    if (!other.m_valid) {
        Reset(0, 0);
        m_width = other.m_width;
        m_height = other.m_height;
        return;
    }
    Reset(other.m_width, other.m_height);
    if (m_valid) std::memcpy(m_pixels, other.m_pixels, size_t(m_width) * size_t(m_height) * 4);
}

void CBitmap32::CreateFromPart(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (&source == this) return;
    Reset(0, 0);
    if (!source.m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > source.m_width ||
        int64_t(y) + height > source.m_height)
        return;
    Reset(width, height);
    if (!m_valid) return;
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(m_pixels + size_t(r) * width, source.m_pixels + size_t(y + r) * source.m_width + x, size_t(width) * 4);
}

void CBitmap32::RemoveBackground(bool smooth) {
    if (!m_valid || m_width == 0 || m_height == 0) return;
    int32_t w = m_width, h = m_height;
    uint32_t* p = m_pixels;
    uint32_t key = p[size_t(h - 1) * w] & 0x00FFFFFFu;
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        if ((p[i] & 0x00FFFFFFu) == key) p[i] &= 0x00FFFFFFu;
    // Transparent pixels take an opaque neighbour's colour, so filtering does not bleed the key in.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& px = p[size_t(y) * w + x];
            if (Alpha(px) != 0) continue;
            const uint32_t* from = nullptr;
            if (x > 0 && Alpha(p[size_t(y) * w + x - 1]) != 0)
                from = &p[size_t(y) * w + x - 1];
            else if (x + 1 < w && Alpha(p[size_t(y) * w + x + 1]) != 0)
                from = &p[size_t(y) * w + x + 1];
            else if (y > 0 && Alpha(p[size_t(y - 1) * w + x]) != 0)
                from = &p[size_t(y - 1) * w + x];
            else if (y + 1 < h && Alpha(p[size_t(y + 1) * w + x]) != 0)
                from = &p[size_t(y + 1) * w + x];
            if (from) px = *from & 0x00FFFFFFu;
        }
    if (!smooth) return;
    // Decide which pixels are transparent first: the softening itself makes none transparent.
    size_t count = size_t(w) * size_t(h);
    uint8_t* clear = static_cast<uint8_t*>(MemoryManager_Alloc(count, __FILE__, __LINE__, false));
    if (!clear) return;
    for (size_t i = 0; i < count; ++i) clear[i] = Alpha(p[i]) == 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!clear[size_t(y) * w + x]) continue;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    uint32_t& q = p[size_t(ny) * w + nx];
                    if (Alpha(q) >= 32) q = WithAlpha(q, Alpha(q) - 32);
                }
        }
    MemoryManager_Free(clear);
}

void CBitmap32::GetOpaqueBounds(BitmapRect* rect) const {
    *rect = {0, 0, 0, 0};
    if (!m_valid || m_width == 0 || m_height == 0) return;
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            if (Alpha(m_pixels[size_t(y) * m_width + x]) == 0) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
    if (left > right) return;
    *rect = {float(left), float(top), float(right), float(bottom)};
}

void CBitmap32::ApplyMask(const CBitmap32* mask) {
    if (!m_valid || !mask || !mask->m_valid) return;
    int32_t w = m_width < mask->m_width ? m_width : mask->m_width;
    int32_t h = m_height < mask->m_height ? m_height : mask->m_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t m = mask->m_pixels[size_t(y) * mask->m_width + x];
            uint32_t brightness = ((m >> 16 & 0xFF) + (m >> 8 & 0xFF) + (m & 0xFF)) / 3;
            uint32_t& p = m_pixels[size_t(y) * m_width + x];
            if (brightness < Alpha(p)) p = WithAlpha(p, brightness);
        }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    if (!m_valid || (width == m_width && height == m_height) || width <= 0 || height <= 0) return;
    uint32_t* out = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, true));
    if (!out) return;
    for (int32_t y = 0; y < height; ++y) {
        int64_t sy = int64_t(y) * m_height / height;
        for (int32_t x = 0; x < width; ++x) {
            int64_t sx = int64_t(x) * m_width / width;
            if (sx < m_width && sy < m_height) out[size_t(y) * width + x] = m_pixels[sy * m_width + sx];
        }
    }
    MemoryManager_Free(m_pixels);
    m_pixels = out;
    m_width = width;
    m_height = height;
}

TBitmap* CBitmap32::ToTBitmap() const {
    if (!m_valid) return nullptr;
    TBitmap* bitmap = new TBitmap;
    bitmap->SetFormat(eBitmap_32Bit);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->Lock(y, &row, &stride);
        if (row) std::memcpy(row, m_pixels + size_t(y) * m_width, size_t(m_width) * 4);
        bitmap->Unlock(row);
    }
    return bitmap;
}
