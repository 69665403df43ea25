// Bounding boxes and one-bit collision masks of sprites. A mask covers the bounding box only:
// rows of ((right - left + 1) + 7) / 8 bytes, top row first, most significant bit first; the
// same layout as the masks of the data file.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";
constexpr int32_t kKindPrecise = 0, kKindRectangle = 1, kKindEllipse = 2, kKindDiamond = 3;

SpriteMask* NewMasks(int32_t count, int32_t bytes) {
    auto* masks = static_cast<SpriteMask*>(
        MemoryManager_Alloc(sizeof(SpriteMask) * static_cast<size_t>(count), kUnit, __LINE__, true));
    for (int32_t i = 0; i < count; ++i) {
        masks[i].size = bytes;
        masks[i].bits = static_cast<uint8_t*>(
            MemoryManager_Alloc(static_cast<size_t>(bytes > 0 ? bytes : 1), kUnit, __LINE__, true));
    }
    return masks;
}

// The bitmaps the sprite's frames were read back into, deleted with it.
struct TemporaryBitmaps {
    CBitmap32** bitmaps = nullptr;
    int32_t count = 0;
    ~TemporaryBitmaps() {
        for (int32_t i = 0; i < count; ++i) delete bitmaps[i];
        MemoryManager_Free(bitmaps);
    }
    // Reads frames until the first that cannot be read.
    void ReadFrames(const CSprite* sprite) {
        bitmaps = static_cast<CBitmap32**>(MemoryManager_Alloc(
            sizeof(CBitmap32*) * static_cast<size_t>(std::max(sprite->frameCount, 1)), kUnit, __LINE__, true));
        for (int32_t f = 0; f < sprite->frameCount; ++f) {
            CBitmap32* b = sprite->GenerateBitmapDataForFrame(f);
            if (!b) break;
            bitmaps[count++] = b;
        }
    }
};

uint32_t AlphaOf(uint32_t pixel) { return pixel & 0xFF000000u; }

} // namespace

int32_t CSprite::MaskStride() const {
    return ((static_cast<int32_t>(bboxRight) - static_cast<int32_t>(bboxLeft) + 1) + 7) / 8;
}

int32_t CSprite::MaskRows() const { return static_cast<int32_t>(bboxBottom) - static_cast<int32_t>(bboxTop) + 1; }

void CSprite::FreeMasks() {
    for (int32_t i = 0; i < maskCount; ++i) MemoryManager_Free(masks[i].bits);
    MemoryManager_Free(masks);
    masks = nullptr;
    maskCount = 0;
    masksBuilt = 0;
}

void CSprite::ComputeBoundingBox() {
    ComputeCullRadius();
    if (bboxMode == 2) return;
    if (!transparent || bboxMode == 1) {
        // Skeleton boxes come with the skeleton layer; until then a skeleton takes its frame.
        bboxLeft = bboxTop = 0;
        bboxRight = static_cast<float>(width - 1);
        bboxBottom = static_cast<float>(height - 1);
        return;
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    // Vector bounds arrive with the vector sprites.
    if (type == SPRITE_VECTOR || type == SPRITE_VECTOR_FRAMES) return;
    TemporaryBitmaps temporary;
    CBitmap32** pixels = bitmaps;
    int32_t count = bitmapCount;
    if (bitmapCount == 0 && type == SPRITE_BITMAP) {
        temporary.ReadFrames(this);
        pixels = temporary.bitmaps;
        count = temporary.count;
    }
    if (count == 0) return;
    float left = static_cast<float>(width - 1), top = static_cast<float>(height - 1), right = 0, bottom = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!pixels[i]) continue;
        BitmapRect r;
        pixels[i]->GetOpaqueBounds(&r);
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    }
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::BuildMasksFromBitmaps() {
    if (masksBuilt) FreeMasks();
    if (collisionKind != SPRITE_COLLISION_PRECISE || !transparent || frameCount == 0 || type != SPRITE_BITMAP ||
        bitmapCount == 0 || (frames && !ownsFrames))
        return;
    int32_t rows = MaskRows(), stride = MaskStride();
    if (rows <= 0 || stride <= 0) return;
    masks = NewMasks(frameCount, rows * stride);
    maskCount = frameCount;
    for (int32_t j = 0; j < frameCount; ++j) {
        const CBitmap32* b = j < bitmapCount ? bitmaps[j] : nullptr;
        if (!b) continue;
        // Pixels are indexed with the sprite's width, as the bitmap is one frame.
        int64_t pixelCount = static_cast<int64_t>(b->GetWidth()) * b->GetHeight();
        const uint32_t* p = b->GetBits();
        int32_t L = static_cast<int32_t>(bboxLeft), T = static_cast<int32_t>(bboxTop);
        for (int32_t k = 0; k < rows; ++k)
            for (int32_t l = 0; l < stride; ++l) {
                uint8_t byte = 0;
                for (int32_t bit = 0; bit < 8; ++bit) {
                    int64_t at = static_cast<int64_t>(T + k) * width + L + 8 * l + bit;
                    if (at >= 0 && at < pixelCount && (p[at] >> 24) >= 1) byte |= static_cast<uint8_t>(0x80 >> bit);
                }
                masks[j].bits[k * stride + l] = byte;
            }
    }
    masksBuilt = 1;
}

void CSprite::GenerateMask(const SpriteMask* accumulator, SpriteMask* mask, const CBitmap32* bitmap, int32_t kind,
                           int32_t tolerance) const {
    int32_t rows = MaskRows(), stride = MaskStride();
    int32_t L = static_cast<int32_t>(bboxLeft), T = static_cast<int32_t>(bboxTop);
    int32_t R = static_cast<int32_t>(bboxRight), B = static_cast<int32_t>(bboxBottom);
    uint32_t threshold = static_cast<uint32_t>(tolerance) << 24;
    if (kind == kKindPrecise) {
        int64_t pixelCount = bitmap ? static_cast<int64_t>(bitmap->GetWidth()) * bitmap->GetHeight() : 0;
        const uint32_t* p = bitmap ? bitmap->GetBits() : nullptr;
        for (int32_t k = 0; k < rows; ++k)
            for (int32_t l = 0; l < stride; ++l) {
                uint8_t byte = 0;
                for (int32_t bit = 0; bit < 8; ++bit) {
                    int64_t at = static_cast<int64_t>(T + k) * width + L + 8 * l + bit;
                    if (at >= 0 && at < pixelCount && AlphaOf(p[at]) > threshold)
                        byte |= static_cast<uint8_t>(0x80 >> bit);
                }
                int64_t index = static_cast<int64_t>(k) * stride + l;
                if (index < mask->size) mask->bits[index] = byte;
            }
    } else {
        std::memset(mask->bits, 0, static_cast<size_t>(mask->size));
        if (kind == kKindEllipse || kind == kKindDiamond) {
            float cx = (bboxLeft + bboxRight) / 2, rx = cx - bboxLeft + 0.5f;
            float cy = (bboxTop + bboxBottom) / 2, ry = cy - bboxTop + 0.5f;
            if (rx > 0 && ry > 0) {
                for (int32_t y = T; y <= B; ++y)
                    for (int32_t x = L; x <= R; ++x) {
                        float u = (static_cast<float>(x) - cx) / rx, v = (static_cast<float>(y) - cy) / ry;
                        bool inside = kind == kKindEllipse ? u * u + v * v < 1 : std::fabs(u) + std::fabs(v) < 1;
                        int64_t byte = (x - L) / 8 + static_cast<int64_t>(y - T) * stride;
                        if (inside && byte < mask->size) mask->bits[byte] |= static_cast<uint8_t>(0x80 >> ((x - L) & 7));
                    }
            }
        }
    }
    if (accumulator)
        for (int32_t i = 0; i < mask->size && i < accumulator->size; ++i) mask->bits[i] |= accumulator->bits[i];
}

void CSprite::CollisionMask(bool separate, int32_t mode, const BitmapRect& box, int32_t kind, int32_t tolerance) {
    if (type != SPRITE_BITMAP) return;
    FreeMasks();
    if (frames && !ownsFrames) return;
    TemporaryBitmaps temporary;
    CBitmap32** pixels = bitmaps;
    int32_t count = bitmapCount;
    bool own = true;
    if (!(bitmapCount > 0 || (mode != 0 && kind == kKindRectangle))) {
        temporary.ReadFrames(this);
        pixels = temporary.bitmaps;
        count = temporary.count;
        own = false;
    }
    bboxMode = mode;
    uint32_t threshold = static_cast<uint32_t>(tolerance) << 24;
    if (mode == 1) {
        bboxLeft = bboxTop = 0;
        bboxRight = static_cast<float>(width - 1);
        bboxBottom = static_cast<float>(height - 1);
    } else if (mode == 2) {
        if (kind == kKindEllipse || kind == kKindDiamond) {
            bboxLeft = box.left;
            bboxTop = box.top;
            bboxRight = box.right;
            bboxBottom = box.bottom;
        } else {
            auto clamp = [](float v, int32_t hi) { return std::clamp(v, 0.0f, static_cast<float>(hi)); };
            bboxLeft = clamp(box.left, width - 1);
            bboxRight = clamp(box.right, width - 1);
            bboxTop = clamp(box.top, height - 1);
            bboxBottom = clamp(box.bottom, height - 1);
        }
    } else {
        float left = 3.4028235e38f, top = 3.4028235e38f, right = -3.4028235e38f, bottom = -3.4028235e38f;
        for (int32_t f = 0; f < frameCount && f < count; ++f) {
            const CBitmap32* b = pixels[f];
            if (!b) continue;
            const uint32_t* p = b->GetBits();
            int32_t bw = b->GetWidth(), bh = b->GetHeight();
            int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
            for (int32_t y = 0; y < height && y < bh; ++y)
                for (int32_t x = 0; x < width && x < bw; ++x) {
                    uint32_t pixel = p[static_cast<int64_t>(y) * bw + x];
                    if (AlphaOf(pixel) > threshold) {
                        left = std::min(left, static_cast<float>(x));
                        right = std::max(right, static_cast<float>(x));
                        top = std::min(top, static_cast<float>(y));
                        bottom = std::max(bottom, static_cast<float>(y));
                    }
                    if (pixel >> 24) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
                }
            if (own && ownsFrames && frames && f < ownedFrameCount && frames[f]) {
                // Trim the frame's item to its visible pixels.
                TexturePageItem* item = frames[f];
                if (maxX >= 0) {
                    item->sourceX = static_cast<uint16_t>(item->sourceX + minX);
                    item->sourceY = static_cast<uint16_t>(item->sourceY + minY);
                    item->sourceWidth = item->targetWidth = static_cast<int16_t>(maxX - minX + 1);
                    item->sourceHeight = item->targetHeight = static_cast<int16_t>(maxY - minY + 1);
                    item->targetX = static_cast<int16_t>(minX);
                    item->targetY = static_cast<int16_t>(minY);
                } else {
                    item->targetX = item->targetY = 0;
                    item->targetWidth = item->targetHeight = 1;
                }
            }
        }
        if (left > right || frameCount == 0) left = top = right = bottom = 0;
        bboxLeft = left;
        bboxTop = top;
        bboxRight = right;
        bboxBottom = bottom;
    }
    if (kind != kKindRectangle && frameCount > 0) {
        int32_t rows = MaskRows(), stride = MaskStride();
        if (rows > 0 && stride > 0) {
            masks = NewMasks(frameCount, rows * stride);
            maskCount = frameCount;
            for (int32_t j = 0; j < frameCount; ++j) {
                const CBitmap32* b = j < count ? pixels[j] : nullptr;
                const SpriteMask* accumulator = separate || j == 0 ? nullptr : &masks[0];
                GenerateMask(accumulator, &masks[j], b, kind, tolerance);
            }
            masksBuilt = 1;
        }
    }
}

void CSprite::MasksFromRunLengths(const uint8_t* const* streams, const int32_t* sizes, int32_t count) {
    if (!streams || !sizes) return;
    FreeMasks();
    if (collisionKind != SPRITE_COLLISION_PRECISE || count == 0) return;
    int32_t rows = MaskRows(), stride = MaskStride();
    if (rows <= 0 || stride <= 0 || count < 0) return;
    int64_t bits = static_cast<int64_t>(rows) * stride * 8;
    masks = NewMasks(count, rows * stride);
    maskCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* s = streams[i];
        if (!s) continue;
        // The runs cover the mask exactly; a stream that ends before its mask does (damaged
        // data) leaves the rest clear instead of being read past its length.
        int64_t at = 0;
        for (int32_t k = 0; at < bits && k < sizes[i]; ++k) {
            uint8_t c = s[k];
            int64_t run = (c & 0x7F) + 1;
            for (int64_t r = 0; r < run && at < bits; ++r, ++at)
                if (c & 0x80) masks[i].bits[at >> 3] |= static_cast<uint8_t>(0x80 >> (at & 7));
        }
    }
    masksBuilt = 1;
}

void CSprite::SetBBox(const BitmapRect& box) {
    if (bboxMode != 2) return;
    bool changed = box.left != bboxLeft || box.top != bboxTop || box.right != bboxRight || box.bottom != bboxBottom;
    bboxLeft = box.left;
    bboxTop = box.top;
    bboxRight = box.right;
    bboxBottom = box.bottom;
    if (changed) BuildMasksFromBitmaps();
}

void CSprite::SetBBoxMode(int32_t mode) {
    if (mode > 2 || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

namespace {
// A walk bound as a whole column or row: far-away or non-finite ends stop at a bound that no
// tile reaches, instead of overflowing the conversion.
int32_t WalkBound(float v) { return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)); }
} // namespace

bool LineIntersectsTileBox(const float* boxX, const float* boxY, float x1, float y1, float x2, float y2) {
    float left = boxX[0], top = boxY[0], right = boxX[2], bottom = boxY[2];
    if (x1 == x2 && y1 == y2) return left <= x1 && x1 < right && top <= y2 && y2 < bottom;
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        int32_t c0 = WalkBound(std::max(left, x1)), c1 = WalkBound(std::min(right, x2));
        float slope = (y2 - y1) / (x2 - x1);
        float y = y1 + (static_cast<float>(c0) - x1) / (x2 - x1) * (y2 - y1);
        for (int32_t c = c0; c <= c1; ++c, y += slope)
            if (left <= static_cast<float>(c0) && static_cast<float>(c0) <= right && top <= y && y <= bottom) return true;
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int32_t r0 = WalkBound(std::max(top, y1)), r1 = WalkBound(std::min(bottom, y2));
    float slope = (x2 - x1) / (y2 - y1);
    float x = x1 + (static_cast<float>(r0) - y1) / (y2 - y1) * (x2 - x1);
    for (int32_t r = r0; r <= r1; ++r, x += slope)
        if (left <= x && x <= right && top <= static_cast<float>(r0) && static_cast<float>(r0) <= bottom) return true;
    return false;
}
