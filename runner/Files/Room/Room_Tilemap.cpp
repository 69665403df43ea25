#include "Files/Room/Room_Tilemap.h"

#include <cmath>

#include "Files/Background/Background_Class.h"
#include "Files/Room/Room_Layers.h"

uint32_t g_TileGlobalMask = TILE_DEFAULT_MASK;

TileValue Tilemap_EffectiveValue(const TilemapElement* element, TileValue raw) {
    return raw & element->tileMask & g_TileGlobalMask;
}

bool Tilemap_CellAt(TilemapElement* element, int32_t cx, int32_t cy, TileValue* out) {
    TilemapElement_DecodeCells(element);
    if (!element->cells || cx < 0 || cy < 0 || cx >= element->width || cy >= element->height) return false;
    *out = element->cells[static_cast<size_t>(cx) + static_cast<size_t>(cy) * static_cast<size_t>(element->width)];
    return true;
}

namespace {
int32_t ToInt32(float v) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}
} // namespace

bool Tilemap_PositionToCell(const TilemapElement* element, const CRoomLayer* layer, float px, float py,
                            const CBackground* tileSet, int32_t* cx, int32_t* cy, float* floorX, float* floorY) {
    if (!tileSet || tileSet->tileWidth == 0 || tileSet->tileHeight == 0) return false;
    float dx = px - (element->x + (layer ? layer->x : 0.0f));
    float dy = py - (element->y + (layer ? layer->y : 0.0f));
    // The products in int32, as the tilemap's extent; wrapped, not trapped, on overflow.
    auto extent = [](int32_t tile, int32_t cells) {
        return static_cast<int32_t>(static_cast<uint32_t>(tile) * static_cast<uint32_t>(cells));
    };
    if (dx < 0 || dx >= static_cast<float>(extent(tileSet->tileWidth, element->width))) return false;
    if (dy < 0 || dy >= static_cast<float>(extent(tileSet->tileHeight, element->height))) return false;
    float fx = std::floor((1.0f / static_cast<float>(tileSet->tileWidth)) * dx);
    float fy = std::floor((1.0f / static_cast<float>(tileSet->tileHeight)) * dy);
    if (floorX) *floorX = fx;
    if (floorY) *floorY = fy;
    int32_t x = ToInt32(fx), y = ToInt32(fy);
    *cx = x < 0 ? 0 : x > element->width - 1 ? element->width - 1 : x;
    *cy = y < 0 ? 0 : y > element->height - 1 ? element->height - 1 : y;
    return true;
}

bool Tilemap_ValidateValue(const TilemapElement* element, TileValue value, const CBackground* tileSet) {
    if (!tileSet) return true;
    uint32_t index = Tilemap_EffectiveValue(element, value) & TILE_INDEX_MASK;
    return tileSet->tileCount > 0 && index < static_cast<uint32_t>(tileSet->tileCount);
}

void Tilemap_Clear(TilemapElement* element, TileValue value) {
    TilemapElement_DecodeCells(element);
    if (!element->cells || element->width <= 0 || element->height <= 0) return;
    size_t n = static_cast<size_t>(element->width) * static_cast<size_t>(element->height);
    for (size_t k = 0; k < n; ++k) element->cells[k] = value;
}

uint32_t Tilemap_ShownTileId(const TilemapElement* element, const CBackground* tileSet, TileValue raw) {
    uint32_t index = Tilemap_EffectiveValue(element, raw) & TILE_INDEX_MASK;
    if (index == 0 || !tileSet) return 0;
    return tileSet->GetFrameTileId(static_cast<int32_t>(index), ToInt32(element->frame));
}
