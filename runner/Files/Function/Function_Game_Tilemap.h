#pragma once
// Collision against the tiles of one tilemap element (found by id in the layer target room).
// Each routine answers hit or no hit; given a list, a hit also appends the tilemap reference to
// it once. A missing tile set raises the routine's message; any other missing piece (element,
// layer, cells, collision sprite) is simply no hit.
#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"

class CBackground;
class CDS_List;
class CInstance;

bool Tilemap_PointPlace(float x, float y, int32_t elementId, CDS_List* list);
// prec enables the per-pixel test when the tile set's sprite is precise.
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* list, bool prec);
// The ellipse inscribed in the box.
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* list, bool prec);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* list, bool prec);
// The instance's mask moved to (x, y); its position and box are as before on return, whatever
// the answer (also when an error unwinds).
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t elementId, CDS_List* list, bool prec);
// The source corners (sx, sy) of the image tile at (row, column) of the tile set's sprite,
// turned by the cell's mirror, flip and rotate bits in that order.
void Tile_BuildSourceQuad(CSprite::TileQuad* quad, int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                          uint32_t cell, const CBackground* tileSet);
