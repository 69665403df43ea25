#pragma once
// The runner's plain 32-bit image for sprite frames and collision masks: 0xAARRGGBB words,
// rows top first; with the conversions from TBitmap that remove the background and smooth
// its edge, cropping, resizing, masks and the opaque bounds.
#include <cstdint>

class TBitmap;

struct BitmapRect {
    float left, top, right, bottom;
};

class CBitmap32 {
public:
    CBitmap32() = default;
    // Sizes below 1 become 1; every pixel the opaque form of the 0xBBGGRR colour.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Formats 6 and 7 with alpha 255; invalid for others.
    void CreateFromTBitmapRGB(TBitmap* bitmap, bool removeBack, bool smooth);
    void CreateFromTBitmap(TBitmap* bitmap, bool removeBack, bool smooth);
    // Format 7 with its alpha; invalid for others.
    void CreateFromTBitmapWithAlpha(TBitmap* bitmap, bool removeBack, bool smooth);
    void CreateFromTBitmapOptions(TBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    void CreateCopy(const CBitmap32& other);
    // Valid only when the rectangle lies inside the valid source.
    void CreateFromPart(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint32_t* GetBits() const { return m_pixels; }
    void GetOpaqueBounds(BitmapRect* rect) const;
    void ApplyMask(const CBitmap32* mask);
    void Resize(int32_t width, int32_t height);
    // A new format-7 bitmap with the same words (caller owns), null when invalid.
    TBitmap* ToTBitmap() const;

private:
    void Reset(int32_t width, int32_t height);
    void RemoveBackground(bool smooth);
    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t* m_pixels = nullptr;
};
