#pragma once
// What the tilemap and tile built-ins need of the layer renderer. Until the renderer lands the
// definitions in Room_LayerRender.cpp draw nothing; they are weak, so the renderer's own unit
// replaces them.
#include <cstdint>

class CBackground;
struct CRoomLayer;
struct TilemapElement;

// Draws a tilemap's cells. With a layer the position is the element's plus the layer offset;
// without one (draw_tilemap) cell (0, 0) goes at (x, y) and the depth is the one given.
void Tilemap_Draw(const CRoomLayer* layer, TilemapElement* element, float x, float y, float depth);
// Draws one tile word of a tile set at (x, y): the global mask applied, the frame taken modulo
// the tile set's frame count, mirror, flip and rotate honoured.
void Tile_DrawFromTileSet(const CBackground* tileSet, uint32_t tile, int32_t frame, float x, float y, float depth);
