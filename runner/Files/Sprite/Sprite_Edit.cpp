// Copying and editing bitmap sprites: duplicates, assignment, merging, frames made from images
// (surface read-backs), alpha taken from another sprite, and the placeholder sprite. Edits work
// on the CPU bitmaps and rebuild the textures and frame records from them.
#include "Files/Sprite/Sprite_Edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";

template <class T>
T* NewArray(int32_t count) {
    return static_cast<T*>(MemoryManager_Alloc(sizeof(T) * size_t(std::max(count, 1)), kUnit, __LINE__, true));
}

CBitmap32* Transparent(int32_t width, int32_t height) {
    auto* bitmap = new CBitmap32(width, height, 0);
    std::memset(bitmap->GetBits(), 0, size_t(bitmap->GetWidth()) * size_t(bitmap->GetHeight()) * 4);
    return bitmap;
}

CBitmap32* CopyOf(const CBitmap32* bitmap) {
    auto* copy = new CBitmap32();
    if (bitmap) copy->CreateCopy(*bitmap);
    return copy;
}

// A bitmap from an image: its pixels and alpha as they are, or with the background removed.
CBitmap32* FromImage(TBitmap* image, bool removeBack, bool smooth, bool plainCopy) {
    auto* bitmap = new CBitmap32();
    if (plainCopy) bitmap->CreateFromTBitmapWithAlpha(image, false, false);
    else bitmap->CreateFromTBitmap(image, removeBack, smooth);
    return bitmap;
}

// A copy of a texture made from its pixels read back; -1 when it is not loaded.
int32_t CopyTexture(int32_t id) {
    D3DTexture* texture = id >= 0 ? GR_Texture_GetHandle(id) : nullptr;
    if (!texture) return -1;
    uint8_t* pixels = D3DTexture_ReadPixels(texture, 0, 0, texture->width, texture->height);
    if (!pixels) return -1;
    int32_t bytes = texture->width * texture->height * SurfaceFormat_BytesPerPixel(texture->format);
    int32_t copy = GR_Texture_CreateFromPixels(texture->width, texture->height, pixels, bytes, texture->format, 0);
    MemoryManager_Free(pixels);
    return copy;
}

// Copies the source's textures, appended to the destination's, with `map` taking each source
// texture id to its copy.
void AppendTextureCopies(CSprite* destination, const CSprite* source, std::vector<std::pair<int32_t, int32_t>>* map) {
    int32_t old = destination->textureCount;
    int32_t* ids = NewArray<int32_t>(old + source->textureCount);
    if (old > 0) std::memcpy(ids, destination->textureIds, sizeof(int32_t) * size_t(old));
    for (int32_t i = 0; i < source->textureCount; ++i) {
        ids[old + i] = CopyTexture(source->textureIds[i]);
        map->push_back({source->textureIds[i], ids[old + i]});
    }
    MemoryManager_Free(destination->textureIds);
    destination->textureIds = ids;
    destination->textureCount = old + source->textureCount;
}

int16_t Mapped(const std::vector<std::pair<int32_t, int32_t>>& map, int32_t id) {
    for (const auto& m : map)
        if (m.first == id) return int16_t(m.second);
    return -1;
}

} // namespace

bool CSprite::AssignFrom(const CSprite* source) {
    if (!source || source->type != SPRITE_BITMAP) return false;
    int32_t keptIndex = index;
    const char* keptName = name;
    Clear();
    index = keptIndex;
    name = keptName;
    width = source->width;
    height = source->height;
    bboxLeft = source->bboxLeft, bboxTop = source->bboxTop;
    bboxRight = source->bboxRight, bboxBottom = source->bboxBottom;
    transparent = source->transparent;
    smooth = source->smooth;
    preload = source->preload;
    bboxMode = source->bboxMode;
    collisionKind = source->collisionKind;
    xOrigin = source->xOrigin;
    yOrigin = source->yOrigin;
    frameCount = source->frameCount;
    cullRadius = source->cullRadius;
    auto copyBitmaps = [&] {
        bitmaps = NewArray<CBitmap32*>(source->bitmapCount);
        for (int32_t i = 0; i < source->bitmapCount; ++i) bitmaps[i] = CopyOf(source->bitmaps[i]);
        bitmapCount = source->bitmapCount;
    };
    if (source->frames && !source->ownsFrames) {
        // Frames on the data file's pages are shared, never copied.
        frames = NewArray<TexturePageItem*>(source->frameCount);
        std::memcpy(frames, source->frames, sizeof(TexturePageItem*) * size_t(source->frameCount));
        ownsFrames = 0;
        copyBitmaps();
    } else if (source->ownsFrames && source->bitmapCount == 0) {
        std::vector<std::pair<int32_t, int32_t>> map;
        AppendTextureCopies(this, source, &map);
        frames = NewArray<TexturePageItem*>(source->ownedFrameCount);
        for (int32_t i = 0; i < source->ownedFrameCount; ++i) {
            frames[i] = TexturePageItem_Make();
            *frames[i] = *source->frames[i];
            frames[i]->texture = Mapped(map, source->frames[i]->texture);
        }
        ownsFrames = 1;
        ownedFrameCount = source->ownedFrameCount;
    } else {
        copyBitmaps();
        textureIds = NewArray<int32_t>(bitmapCount);
        textureCount = bitmapCount;
        for (int32_t i = 0; i < bitmapCount; ++i) {
            textureIds[i] = GR_Texture_CreateFromBitmap(bitmaps[i]);
            if (preload && textureIds[i] >= 0) GR_Texture_Preload(textureIds[i]);
        }
        RebuildFrames();
    }
    BuildMasksFromBitmaps();
    if (const CNineSliceData* settings = source->nineSlice) {
        auto* copy = new CNineSliceData();
        copy->left = settings->left, copy->top = settings->top;
        copy->right = settings->right, copy->bottom = settings->bottom;
        copy->enabled = settings->enabled;
        std::copy(std::begin(settings->tileModes), std::end(settings->tileModes), copy->tileModes);
        copy->changed = 1;
        SetNineSlice(this, copy);
    }
    return true;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    CSprite* from = Sprite_GetByIndex(source);
    if (!from || destination < 0 || destination >= g_SpriteCount) return false;
    if (!g_SpriteTable[destination]) g_SpriteTable[destination] = new CSprite();
    CSprite* to = g_SpriteTable[destination];
    if (to == from) return true;
    to->AssignFrom(from);
    to->index = destination;
    to->name = g_SpriteNames[destination];
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    CSprite* source = Sprite_GetByIndex(index);
    if (!source) return -1;
    int32_t copyIndex = Sprite_AddEmpty(nullptr);
    source = Sprite_GetByIndex(index);
    CSprite* copy = Sprite_GetByIndex(copyIndex);
    copy->AssignFrom(source);
    if (copy->bitmapCount == 0 && copy->type == SPRITE_BITMAP && copy->GenerateAllBitmaps()) {
        std::vector<TexturePageItem> kept;
        if (copy->frames) {
            for (int32_t i = 0; i < copy->frameCount; ++i) kept.push_back(*copy->frames[i]);
            if (!copy->ownsFrames) {
                MemoryManager_Free(copy->frames);
                copy->frames = nullptr;
            }
        }
        copy->RebuildTextures(false, false);
        copy->RebuildFrames();
        // A page may hold its frames scaled down: the new record's size is the trimmed size in
        // page pixels times the page's factor.
        for (size_t i = 0; i < kept.size() && int32_t(i) < copy->ownedFrameCount; ++i) {
            TexturePageItem* item = copy->frames[i];
            int32_t n = kept[i].sourceWidth > 0 ? kept[i].targetWidth / kept[i].sourceWidth : 0;
            item->targetWidth = int16_t(item->targetWidth * n);
            item->targetHeight = int16_t(item->targetHeight * n);
            item->boundingWidth = uint16_t(item->targetWidth);
            item->boundingHeight = uint16_t(item->targetHeight);
        }
    }
    copy->index = copyIndex;
    copy->name = g_SpriteNames[copyIndex];
    return copyIndex;
}

void CSprite::Merge(const CSprite* source) {
    if (frameCount == 0) {
        width = source->width;
        height = source->height;
    }
    if (fromGameData || (frames && !ownsFrames && bitmapCount == 0)) {
        RaiseRuntimeError("sprite_merge() requires the destination sprite to have been either duplicated or loaded "
                          "dynamically");
        return;
    }
    if (bitmapCount > 0) {
        CBitmap32** grown = NewArray<CBitmap32*>(bitmapCount + source->frameCount);
        std::memcpy(grown, bitmaps, sizeof(CBitmap32*) * size_t(bitmapCount));
        for (int32_t j = 0; j < source->frameCount; ++j) {
            CBitmap32* b = j < source->bitmapCount ? CopyOf(source->bitmaps[j]) : source->GenerateBitmapDataForFrame(j);
            if (!b) b = Transparent(width, height);
            if (b->GetWidth() != width || b->GetHeight() != height) b->Resize(width, height);
            grown[bitmapCount + j] = b;
        }
        MemoryManager_Free(bitmaps);
        bitmaps = grown;
        bitmapCount += source->frameCount;
        frameCount += source->frameCount;
        RebuildTextures(false, false);
        RebuildFrames();
        ComputeBoundingBox();
    } else {
        // The frames live in textures this sprite owns. Only frames the source owns are read:
        // a source whose frames are on the data file's pages adds none.
        int32_t added = source->ownsFrames ? source->ownedFrameCount : 0;
        float sx = float(width) / float(source->width), sy = float(height) / float(source->height);
        std::vector<std::pair<int32_t, int32_t>> map;
        if (added > 0) AppendTextureCopies(this, source, &map);
        TexturePageItem** grown = NewArray<TexturePageItem*>(ownedFrameCount + added);
        if (frames) std::memcpy(grown, frames, sizeof(TexturePageItem*) * size_t(ownedFrameCount));
        for (int32_t i = 0; i < added; ++i) {
            TexturePageItem* item = TexturePageItem_Make();
            *item = *source->frames[i];
            item->targetWidth = int16_t(float(item->targetWidth) * sx);
            item->targetX = int16_t(float(item->targetX) * sx);
            item->targetHeight = int16_t(float(item->targetHeight) * sy);
            item->targetY = int16_t(float(item->targetY) * sy);
            item->texture = Mapped(map, source->frames[i]->texture);
            grown[ownedFrameCount + i] = item;
        }
        MemoryManager_Free(frames);
        frames = grown;
        ownsFrames = 1;
        ownedFrameCount += added;
        bool empty = frameCount == 0;
        frameCount += added;
        if (added > 0) {
            float l = source->bboxLeft * sx, r = source->bboxRight * sx;
            float t = source->bboxTop * sy, b = source->bboxBottom * sy;
            bboxLeft = empty ? l : std::min(bboxLeft, l), bboxRight = empty ? r : std::max(bboxRight, r);
            bboxTop = empty ? t : std::min(bboxTop, t), bboxBottom = empty ? b : std::max(bboxBottom, b);
        }
    }
    BuildMasksFromBitmaps();
}

void CSprite::SetFromBitmap(TBitmap* image, int32_t kind, bool transparent, bool smooth, bool preload,
                            int32_t xOrigin, int32_t yOrigin, bool plainCopy) {
    int32_t keptIndex = index;
    const char* keptName = name;
    Clear();
    index = keptIndex;
    name = keptName;
    frameCount = 1;
    width = image ? image->GetWidth() : 1;
    height = image ? image->GetHeight() : 1;
    bboxMode = 0;
    this->transparent = transparent;
    this->smooth = smooth;
    this->preload = preload;
    collisionKind = kind;
    this->xOrigin = xOrigin;
    this->yOrigin = yOrigin;
    bitmaps = NewArray<CBitmap32*>(1);
    bitmaps[0] = FromImage(image, transparent, smooth, plainCopy);
    bitmapCount = 1;
    RebuildTextures(false, false);
    RebuildFrames();
    ComputeBoundingBox();
    BuildMasksFromBitmaps();
}

void CSprite::AddFrameFromBitmap(TBitmap* image, bool removeBack, bool smooth, bool plainCopy) {
    if (frameCount == 0 && image) {
        width = image->GetWidth();
        height = image->GetHeight();
    }
    int32_t before = bitmapCount;
    ++frameCount;
    CBitmap32* added = FromImage(image, removeBack, smooth, plainCopy);
    added->Resize(width, height);
    CBitmap32** grown = NewArray<CBitmap32*>(frameCount);
    if (before > 0) std::memcpy(grown, bitmaps, sizeof(CBitmap32*) * size_t(before));
    for (int32_t i = before; i < frameCount - 1; ++i) grown[i] = Transparent(width, height);
    grown[frameCount - 1] = added;
    MemoryManager_Free(bitmaps);
    bitmaps = grown;
    if (frames) {
        if (ownsFrames)
            for (int32_t i = 0; i < ownedFrameCount; ++i) TexturePageItem_Free(frames[i]);
        MemoryManager_Free(frames);
        frames = nullptr;
        ownsFrames = 0;
        ownedFrameCount = 0;
    }
    bitmapCount = frameCount;
    int32_t* ids = NewArray<int32_t>(frameCount);
    for (int32_t i = 0; i < frameCount; ++i) ids[i] = i < textureCount ? textureIds[i] : -1;
    for (int32_t i = frameCount - 1; i < textureCount; ++i)
        if (textureIds[i] >= 0) GR_Texture_Free(textureIds[i]);
    MemoryManager_Free(textureIds);
    textureIds = ids;
    textureCount = frameCount;
    textureIds[frameCount - 1] = GR_Texture_CreateFromBitmap(added);
    if (preload && textureIds[frameCount - 1] >= 0) GR_Texture_Preload(textureIds[frameCount - 1]);
    RebuildFrames();
    if (bboxMode == 0) {
        BitmapRect bounds;
        added->GetOpaqueBounds(&bounds);
        bool first = frameCount == 1;
        bboxLeft = first ? bounds.left : std::min(bboxLeft, bounds.left);
        bboxTop = first ? bounds.top : std::min(bboxTop, bounds.top);
        bboxRight = first ? bounds.right : std::max(bboxRight, bounds.right);
        bboxBottom = first ? bounds.bottom : std::max(bboxBottom, bounds.bottom);
        ComputeCullRadius();
    } else {
        ComputeBoundingBox();
    }
    BuildMasksFromBitmaps();
}

void CSprite::SetAlphaFromSprite(const CSprite* source) {
    if (!source || source->frameCount <= 0) return;
    if (frames && !ownsFrames) {
        RaiseRuntimeError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->frames && !source->ownsFrames) {
        RaiseRuntimeError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    // A source without bitmaps (loaded by sprite_add_ext) lends its frames read back from its
    // textures; frames that cannot be read leave the destination's alpha as it is.
    std::vector<std::unique_ptr<CBitmap32>> readBack;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        CBitmap32* to = bitmaps[i];
        int32_t f = i % source->frameCount;
        const CBitmap32* from = f < source->bitmapCount ? source->bitmaps[f] : nullptr;
        if (!from && source->bitmapCount == 0) {
            readBack.emplace_back(source->GenerateBitmapDataForFrame(f));
            from = readBack.back().get();
        }
        if (!to || !from || !to->IsValid() || !from->IsValid()) continue;
        int32_t w = std::min(to->GetWidth(), from->GetWidth()), h = std::min(to->GetHeight(), from->GetHeight());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t& p = to->GetBits()[size_t(y) * size_t(to->GetWidth()) + size_t(x)];
                uint32_t q = from->GetBits()[size_t(y) * size_t(from->GetWidth()) + size_t(x)];
                uint32_t average = ((q & 0xFF) + (q >> 8 & 0xFF) + (q >> 16 & 0xFF)) / 3;
                uint32_t alpha = std::min(p >> 24, average);
                p = (p & 0x00FFFFFFu) | alpha << 24;
            }
    }
    RebuildTextures(false, false);
    RebuildFrames();
}

int32_t Sprite_MakePlaceholder(int32_t index) {
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) return -1;
    int32_t surface = Surface_Create(64, 64, -1, eSurfaceFormat_RGBA8);
    if (surface < 0) return -1;
    if (!Surface_SetTarget(0, surface, -1)) {
        Surface_Free(surface, true);
        return -1;
    }
    Draw_Circle(32, 32, 32, false);
    std::unique_ptr<TBitmap> image(GR_Surface_Screenshot_Part(surface, 0, 0, 64, 64));
    if (image) sprite->SetFromBitmap(image.get(), SPRITE_COLLISION_PRECISE, true, true, false, 0, 0, false);
    Surface_ResetTarget();
    Surface_Free(surface, true);
    return index;
}
