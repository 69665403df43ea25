#pragma once
// Tile values and the cell routines that the tilemap built-ins, tilemap collision and the
// renderer share. A cell's effective value is cell & the element's tileMask & g_TileGlobalMask;
// every routine expands cells still run-length coded in the data file before touching them,
// and none reaches outside the width x height cells.
#include <cstdint>

class CBackground;
struct CRoomLayer;
struct TilemapElement;

using TileValue = uint32_t;
constexpr TileValue TILE_INDEX_MASK = 0x0007FFFF;
constexpr TileValue TILE_MIRROR = 0x10000000;
constexpr TileValue TILE_FLIP = 0x20000000;
constexpr TileValue TILE_ROTATE = 0x40000000;
constexpr TileValue TILE_DEFAULT_MASK = 0x7FFFFFFF;

// The program-wide second mask (tilemap_set_global_mask); not part of a saved game.
extern uint32_t g_TileGlobalMask;

TileValue Tilemap_EffectiveValue(const TilemapElement* element, TileValue raw);
// The raw cell value; false outside the grid or without cells.
bool Tilemap_CellAt(TilemapElement* element, int32_t cx, int32_t cy, TileValue* out);
// The cell under a room position, clamped into the grid; false outside the tilemap or without
// a tile set of nonzero tile size. `floorX`/`floorY`, when given, get the unclamped cell.
bool Tilemap_PositionToCell(const TilemapElement* element, const CRoomLayer* layer, float px, float py,
                            const CBackground* tileSet, int32_t* cx, int32_t* cy, float* floorX = nullptr,
                            float* floorY = nullptr);
// True without a tile set, else when the effective index is below the tile set's tile count.
bool Tilemap_ValidateValue(const TilemapElement* element, TileValue value, const CBackground* tileSet);
// Every cell takes the value as given (no mask, no check).
void Tilemap_Clear(TilemapElement* element, TileValue value);
// The frame tile id a cell shows in the element's current frame; 0 for the empty tile or for
// an index or frame past the tile set's ids.
uint32_t Tilemap_ShownTileId(const TilemapElement* element, const CBackground* tileSet, TileValue raw);
