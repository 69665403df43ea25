#include "Files/Room/Room_LayerRender.h"

__attribute__((weak)) void Tilemap_Draw(const CRoomLayer*, TilemapElement*, float, float, float) {}
__attribute__((weak)) void Tile_DrawFromTileSet(const CBackground*, uint32_t, int32_t, float, float, float) {}
