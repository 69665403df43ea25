// Per-frame operations of sprites: textures and page items made from CPU bitmaps, frames read
// back from their pages, the mask of a frame and the collision box scaled for an instance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr const char* kUnit = "Files/Sprite/Sprite_Class";

int32_t Wrap(int32_t frame, int32_t count) {
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}
} // namespace

void CSprite::ReleaseTextures() {
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textureIds[i] >= 0) GR_Texture_Free(textureIds[i]);
        textureIds[i] = -1;
    }
}

void CSprite::RebuildTextures(bool compressed, bool keepData) {
    ReleaseTextures();
    if (frames && !ownsFrames) return;
    MemoryManager_Free(textureIds);
    textureIds = bitmapCount > 0 ? static_cast<int32_t*>(MemoryManager_Alloc(
                                       sizeof(int32_t) * static_cast<size_t>(bitmapCount), kUnit, __LINE__, false))
                                 : nullptr;
    textureCount = bitmapCount;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        const CBitmap32* b = bitmaps[i];
        int32_t id = -1;
        if (b && compressed) {
            uint32_t flags = 0x80u | (keepData ? 0x100u : 0u);
            id = GR_Texture_CreateFromPixels(b->GetWidth(), b->GetHeight(), b->GetBits(),
                                             b->GetWidth() * b->GetHeight() * 4, static_cast<int32_t>(pixelFormat), flags);
        } else if (b) {
            id = GR_Texture_CreateFromBitmap(b);
        }
        textureIds[i] = id;
        if (preload && id >= 0) GR_Texture_Preload(id);
    }
}

void CSprite::RebuildFrames() {
    if (frames) {
        if (!ownsFrames) return;
        for (int32_t i = 0; i < ownedFrameCount; ++i) TexturePageItem_Free(frames[i]);
        MemoryManager_Free(frames);
        frames = nullptr;
    }
    frames = bitmapCount > 0 ? static_cast<TexturePageItem**>(MemoryManager_Alloc(
                                   sizeof(TexturePageItem*) * static_cast<size_t>(bitmapCount), kUnit, __LINE__, true))
                             : nullptr;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        TexturePageItem* item = TexturePageItem_Make();
        uint16_t w = bitmaps[i] ? static_cast<uint16_t>(bitmaps[i]->GetWidth()) : 1;
        uint16_t h = bitmaps[i] ? static_cast<uint16_t>(bitmaps[i]->GetHeight()) : 1;
        *item = TexturePageItem{0, 0, w, h, 0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h), w, h,
                                static_cast<int16_t>(i < textureCount ? textureIds[i] : -1)};
        frames[i] = item;
    }
    ownsFrames = 1;
    ownedFrameCount = bitmapCount;
}

CBitmap32* CSprite::GenerateBitmapDataForFrame(int32_t frame) const {
    if (type != SPRITE_BITMAP || frame < 0 || frame >= frameCount) return nullptr;
    // Sprites made at run time keep their pixels in bitmaps; without an item there is nothing.
    if (!frames || !frames[frame]) return nullptr;
    const TexturePageItem* item = frames[frame];
    GR_Texture* slot = GR_Texture_Get(item->texture, false, true, true, false);
    if (!slot || slot->borrowed || !slot->texture) return nullptr;
    if (slot->texture->format != eSurfaceFormat_RGBA8) {
        RaiseRuntimeError("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                          SurfaceFormat_Name(slot->texture->format), SurfaceFormat_Name(eSurfaceFormat_RGBA8));
        return nullptr;
    }
    int32_t sw = item->sourceWidth, sh = item->sourceHeight, tw = item->targetWidth, th = item->targetHeight;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return nullptr;
    uint8_t* read = D3DTexture_ReadPixels(slot->texture, item->sourceX, item->sourceY, sw, sh);
    if (!read) return nullptr;
    float h = static_cast<float>(tw) / static_cast<float>(sw), o = static_cast<float>(th) / static_cast<float>(sh);
    int32_t bw = std::max(static_cast<int32_t>(static_cast<float>(item->boundingWidth) * h), tw);
    int32_t bh = std::max(static_cast<int32_t>(static_cast<float>(item->boundingHeight) * o), th);
    auto* bitmap = new CBitmap32(bw, bh, 0);
    uint32_t* out = bitmap->GetBits();
    std::memset(out, 0, static_cast<size_t>(bw) * static_cast<size_t>(bh) * 4);
    int32_t ox = std::min(static_cast<int32_t>(static_cast<float>(item->targetX) * h), bw - tw);
    int32_t oy = std::min(static_cast<int32_t>(static_cast<float>(item->targetY) * o), bh - th);
    ox = std::max(ox, 0);
    oy = std::max(oy, 0);
    // The device's bytes as they are: textures are made from bitmaps byte for byte, so a frame
    // read back and uploaded again keeps its colours.
    auto word = [&](int32_t sx, int32_t sy) {
        uint32_t w;
        std::memcpy(&w, read + (static_cast<size_t>(sy) * static_cast<size_t>(sw) + static_cast<size_t>(sx)) * 4, 4);
        return w;
    };
    float fy = static_cast<float>(item->targetY) * o, fx = static_cast<float>(item->targetX) * h;
    float rowStart = fy - std::floor(fy), colStart = fx - std::floor(fx);
    for (int32_t y = 0; y < th; ++y) {
        int32_t sy = sw == tw && sh == th ? y : std::min(static_cast<int32_t>(rowStart + static_cast<float>(y) / o), sh - 1);
        for (int32_t x = 0; x < tw; ++x) {
            int32_t sx = sw == tw && sh == th ? x : std::min(static_cast<int32_t>(colStart + static_cast<float>(x) / h), sw - 1);
            out[static_cast<size_t>(oy + y) * static_cast<size_t>(bw) + static_cast<size_t>(ox + x)] = word(sx, sy);
        }
    }
    MemoryManager_Free(read);
    return bitmap;
}

bool CSprite::GenerateAllBitmaps() {
    if (type != SPRITE_BITMAP) return false;
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    MemoryManager_Free(bitmaps);
    bitmapCount = 0;
    bitmaps = static_cast<CBitmap32**>(
        MemoryManager_Alloc(sizeof(CBitmap32*) * static_cast<size_t>(std::max(frameCount, 1)), kUnit, __LINE__, true));
    for (int32_t f = 0; f < frameCount; ++f) {
        CBitmap32* b = GenerateBitmapDataForFrame(f);
        if (!b) return false;
        bitmaps[f] = b;
        bitmapCount = f + 1;
    }
    return true;
}

const uint8_t* CSprite::GetFrameMask(int32_t frame) const {
    if (maskCount > 0 && masks) return masks[separateMasks ? Wrap(frame, maskCount) : 0].bits;
    if (fileMasks && fileMaskCount > 0) {
        size_t block = static_cast<size_t>(MaskRows()) * static_cast<size_t>(MaskStride());
        return fileMasks + (separateMasks ? static_cast<size_t>(Wrap(frame, fileMaskCount)) * block : 0);
    }
    return nullptr;
}

intptr_t CSprite::GetFrameTexture(int32_t frame) const {
    if (type == SPRITE_VECTOR || type == SPRITE_VECTOR_FRAMES || frameCount <= 0) return -1;
    int32_t f = Wrap(frame, frameCount);
    if (frames) return reinterpret_cast<intptr_t>(frames[f]);
    return f < textureCount ? static_cast<intptr_t>(textureIds[f]) : -1;
}

namespace {
// An x (or y) edge of the frame mapped into a nine-slice box of drawn size E along that axis.
float NineSliceEdge(float v, float size, float E, float lo, float hi) {
    float F = std::min(lo, E);
    float G = lo > E ? 0 : std::max(E - lo - hi, 0.0f);
    float result;
    if (v <= lo) result = v;
    else if (v >= size - hi) result = v - (size - hi) + G + F;
    else result = (v - lo) / (size - hi - lo) * G + F;
    return std::min(result, E);
}
} // namespace

void CSprite::GetScaledBounds(CollisionBox* out, float sx, float sy) const {
    float e = CollisionRoundedMode ? 1.0f : 0.0f;
    float l = bboxLeft, t = bboxTop, r = bboxRight + 1, b = bboxBottom + 1;
    float ax = std::fabs(sx), ay = std::fabs(sy);
    float left, right, top, bottom;
    if (NineSliceEnabled()) {
        float W = static_cast<float>(width), H = static_cast<float>(height);
        float EX = W * ax, EY = H * ay;
        float L = static_cast<float>(nineSlice->left), R = static_cast<float>(nineSlice->right);
        float T = static_cast<float>(nineSlice->top), B = static_cast<float>(nineSlice->bottom);
        left = NineSliceEdge(l, W, EX, L, R) - static_cast<float>(xOrigin) * ax;
        right = NineSliceEdge(r, W, EX, L, R) - static_cast<float>(xOrigin) * ax;
        top = NineSliceEdge(t, H, EY, T, B) - static_cast<float>(yOrigin) * ay;
        bottom = NineSliceEdge(b, H, EY, T, B) - static_cast<float>(yOrigin) * ay;
    } else {
        left = (l - static_cast<float>(xOrigin)) * ax;
        right = (r - static_cast<float>(xOrigin)) * ax;
        top = (t - static_cast<float>(yOrigin)) * ay;
        bottom = (b - static_cast<float>(yOrigin)) * ay;
    }
    if (sx < 0) {
        left = -left;
        right = -right;
    }
    if (sy < 0) {
        top = -top;
        bottom = -bottom;
    }
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    *out = {left, top, right - e, bottom - e};
}
