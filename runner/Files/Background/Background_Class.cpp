#include "Files/Background/Background_Class.h"

#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr uint32_t kEntrySize = 24;      // up to and with the tile data format
constexpr uint32_t kTiledEntrySize = 72; // with the tile geometry and frame length
constexpr uint32_t kPageItemSize = 22;

int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int16_t I16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

bool Damaged(uint32_t index, const char* field) {
    g_DebugConsole.Output("BGND: tile set %u: %s lies outside the file\n", index, field);
    return false;
}

} // namespace

CBackground::~CBackground() { Free(); }

void CBackground_Delete(CBackground* record) { delete record; }

void CBackground::FreeTexture() {
    // Textures come only from bitmaps made at run time; the texture service releases them.
    textureId = -1;
}

void CBackground::Free() {
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = false;
    if (ownsPageItem) operator delete(static_cast<void*>(pageItem));
    pageItem = nullptr;
    ownsPageItem = false;
    FreeTexture();
    tileWidth = tileHeight = separationX = separationY = borderX = borderY = 0;
    columns = framesPerTile = tileCount = 0;
    spriteIndex = -1;
    frameLength = 0;
    tileIds = nullptr;
}

bool CBackground::LoadFromChunk(uint32_t entry, uint32_t index) {
    Free();
    if (!Image_InRange(entry, kEntrySize)) return Damaged(index, "entry");
    const uint8_t* e = g_GameData + entry;
    uint32_t item = static_cast<uint32_t>(I32(e + 16));
    if (item != 0) {
        if (!Image_InRange(item, kPageItemSize)) return Damaged(index, "page item");
        pageItem = reinterpret_cast<TexturePageItem*>(g_GameData + item);
        width = I16(g_GameData + item + 16);
        height = I16(g_GameData + item + 18);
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
    // A texture is made only from a bitmap of the record's own; data-file tile sets have none.
    if (!bitmap) textureId = -1;
}

void CBackground::MakePageItem() {
    if (pageItem && !ownsPageItem) return;
    // Without a bitmap there is nothing to cover: the record keeps no page item.
    if (!bitmap) {
        if (ownsPageItem) operator delete(static_cast<void*>(pageItem));
        pageItem = nullptr;
        ownsPageItem = false;
    }
}
