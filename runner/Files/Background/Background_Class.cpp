#include "Files/Background/Background_Class.h"

#include <cstring>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Runner/Runner_Form.h"

namespace {

uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Degrees to radians with the single-precision factor drawing uses throughout.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

} // namespace

bool CBackground::LoadFromChunk(const uint8_t* entry) {
    Free();
    uint32_t itemAt = LoadU32(entry + 16);
    if (itemAt && !Image_InRange(itemAt, sizeof(TexturePageItem))) return false;
    pageItem = itemAt ? reinterpret_cast<TexturePageItem*>(g_GameData + itemAt) : nullptr;
    width = pageItem ? pageItem->boundingWidth : 0;
    height = pageItem ? pageItem->boundingHeight : 0;
    transparent = LoadU32(entry + 4) != 0;
    smooth = LoadU32(entry + 8) != 0;
    preload = LoadU32(entry + 12) != 0;
    if (LoadU32(entry + 20) > 1) {
        uint64_t at = uint64_t(entry - g_GameData);
        if (!Image_InRange(at, 72)) return false;
        int32_t* fields[10] = {&tileWidth, &tileHeight, &separationX, &separationY, &borderX,
                               &borderY,   &columns,    &framesPerTile, &tileCount, &spriteIndex};
        for (int i = 0; i < 10; ++i) *fields[i] = int32_t(LoadU32(entry + 24 + 4 * i));
        uint64_t length = uint64_t(LoadU32(entry + 64)) | uint64_t(LoadU32(entry + 68)) << 32;
        frameLength = int64_t(length);
        uint64_t ids = uint64_t(tileCount > 0 ? tileCount : 0) * uint64_t(framesPerTile > 0 ? framesPerTile : 0);
        if (!Image_InRange(at + 72, ids * 4)) return false;
        tileIds = reinterpret_cast<const int32_t*>(entry + 72);
    }
    return true;
}

void CBackground::InitTexture() {
    FreeTexture();
    textureId = GR_Texture_CreateFromBitmap(bitmap);
    if (preload && textureId >= 0) GR_Texture_Preload(textureId);
}

void CBackground::MakePageItem() {
    if (pageItem && !ownsPageItem) return;
    if (ownsPageItem) TexturePageItem_Free(pageItem);
    pageItem = TexturePageItem_Make();
    ownsPageItem = true;
    uint16_t w = uint16_t(bitmap ? bitmap->GetWidth() : 0), h = uint16_t(bitmap ? bitmap->GetHeight() : 0);
    pageItem->sourceWidth = pageItem->boundingWidth = w;
    pageItem->sourceHeight = pageItem->boundingHeight = h;
    pageItem->targetWidth = int16_t(w);
    pageItem->targetHeight = int16_t(h);
    pageItem->texture = int16_t(textureId);
}

void CBackground::FreeTexture() {
    if (textureId >= 0) GR_Texture_Free(textureId);
    textureId = -1;
}

void CBackground::Free() {
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = false;
    if (ownsPageItem) TexturePageItem_Free(pageItem);
    ownsPageItem = false;
    pageItem = nullptr;
    FreeTexture();
    tileWidth = tileHeight = separationX = separationY = borderX = borderY = 0;
    columns = framesPerTile = tileCount = 0;
    spriteIndex = -1;
    frameLength = 0;
    tileIds = nullptr;
}

intptr_t CBackground::GetTexture() const {
    return pageItem ? reinterpret_cast<intptr_t>(pageItem) : intptr_t(textureId);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    float radians = angle * kDegreesToRadians;
    if (pageItem)
        return GR_DrawPageItemGeneral(pageItem, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
    return GR_DrawTextureGeneral(textureId, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
}

void CBackground_Delete(CBackground* record) {
    if (!record) return;
    record->Free();
    delete record;
}
