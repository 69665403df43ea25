#include "Files/Background/Background_Class.h"

#include <cstring>
#include <iterator>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr uint32_t kEntrySize = 24;      // up to and with the tile data format
constexpr uint32_t kTiledEntrySize = 72; // with the tile geometry and frame length

int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool Damaged(uint32_t index, const char* field) {
    g_DebugConsole.Output("BGND: tile set %u: %s lies outside the file\n", index, field);
    return false;
}

// Degrees to radians with the single-precision factor drawing uses throughout.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

} // namespace

bool CBackground::LoadFromChunk(uint32_t entry, uint32_t index) {
    Free();
    if (!Image_InRange(entry, kEntrySize)) return Damaged(index, "entry");
    const uint8_t* e = g_GameData + entry;
    uint32_t item = static_cast<uint32_t>(I32(e + 16));
    if (item != 0) {
        if (!Image_InRange(item, sizeof(TexturePageItem))) return Damaged(index, "page item");
        pageItem = reinterpret_cast<TexturePageItem*>(g_GameData + item);
        width = pageItem->boundingWidth;
        height = pageItem->boundingHeight;
    }
    transparent = I32(e + 4) != 0;
    smooth = I32(e + 8) != 0;
    preload = I32(e + 12) != 0;
    if (I32(e + 20) < 2) return true;
    if (!Image_InRange(entry, kTiledEntrySize)) {
        Free();
        return Damaged(index, "tile data");
    }
    int32_t* fields[] = {&tileWidth, &tileHeight, &separationX, &separationY, &borderX,
                         &borderY,   &columns,    &framesPerTile, &tileCount, &spriteIndex};
    for (size_t k = 0; k < std::size(fields); ++k) *fields[k] = I32(e + 24 + 4 * k);
    std::memcpy(&frameLength, e + 64, 8);
    // The frame tile ids are tile count x frames, both checked before the product is taken.
    uint64_t ids = tileCount >= 0 && framesPerTile >= 0 ? static_cast<uint64_t>(tileCount) * static_cast<uint64_t>(framesPerTile) : ~0ull;
    if (ids > 0xFFFFFFFFull || !Image_InRange(entry + 72ull, 4 * ids)) {
        Free();
        return Damaged(index, "frame tile ids");
    }
    tileIds = reinterpret_cast<const uint32_t*>(e + 72);
    return true;
}

uint32_t CBackground::GetFrameTileId(int32_t tile, int32_t frame) const {
    if (!tileIds || tile < 0 || tile >= tileCount || frame < 0 || frame >= framesPerTile) return 0;
    uint32_t id;
    std::memcpy(&id, tileIds + static_cast<size_t>(tile) * static_cast<size_t>(framesPerTile) + frame, 4);
    return id;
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
