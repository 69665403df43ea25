// Tilemap collision: a point, a rectangle, an ellipse, a segment or an instance's mask against
// the tiles of one tilemap element. Only the cells under the query's box are visited.
#include <algorithm>
#include <cmath>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Game_Tilemap.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Tilemap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

// What every routine needs of the map: the element, its tile set and collision sprite, the
// origin with the layer offset and the cell size.
struct MapView {
    TilemapElement* map = nullptr;
    CBackground* tileSet = nullptr;
    CSprite* sprite = nullptr;
    const uint8_t* mask = nullptr; // the tile set sprite's frame-0 mask, null when not precise
    int32_t perRow = 0;
    float ox = 0, oy = 0, W = 0, H = 0;

    bool Precise() const { return sprite->collisionKind == SPRITE_COLLISION_PRECISE; }
};

// False (no hit) unless the element is a tilemap with a layer, cells, a tile set and a sprite
// with frames; a missing tile set raises `missing`.
bool OpenTilemap(int32_t elementId, const char* missing, MapView* v) {
    CRoomLayer* layer = nullptr;
    LayerElement* element = Layer_FindElement(Layer_GetTargetRoom(), elementId, &layer);
    if (!element || element->Kind() != LAYER_ELEMENT_TILEMAP) return false;
    v->map = static_cast<TilemapElement*>(element);
    if (!layer || !v->map->layer || !v->map->cells) return false;
    v->tileSet = Background_GetByIndex(v->map->tileSet);
    if (!v->tileSet) {
        RaiseRuntimeError("%s", missing);
        return false;
    }
    int32_t spriteIndex = v->map->maskSprite != -1 ? v->map->maskSprite : v->tileSet->spriteIndex;
    v->sprite = Sprite_GetByIndex(spriteIndex);
    if (!v->sprite || v->sprite->frameCount <= 0) return false;
    int32_t stride = v->tileSet->tileWidth + v->tileSet->separationX;
    v->perRow = stride > 0 ? v->sprite->width / stride : 0;
    // A tile set without tile size or a sprite narrower than a tile has no source tiles.
    if (v->perRow <= 0 || v->tileSet->tileWidth <= 0 || v->tileSet->tileHeight <= 0) return false;
    v->ox = v->map->x + layer->x;
    v->oy = v->map->y + layer->y;
    v->W = static_cast<float>(v->tileSet->tileWidth);
    v->H = static_cast<float>(v->tileSet->tileHeight);
    v->mask = v->Precise() ? v->sprite->GetFrameMask(0) : nullptr;
    return true;
}

// The source tile shown by a cell, 0 when the cell is empty or its frame tile id is 0.
uint32_t SourceTile(const MapView& v, int32_t cx, int32_t cy, TileValue* raw) {
    if (!Tilemap_CellAt(v.map, cx, cy, raw)) return 0;
    return Tilemap_ShownTileId(v.map, v.tileSet, *raw);
}

// Both quads of a cell showing source tile t.
CSprite::TileQuad CellQuad(const MapView& v, int32_t cx, int32_t cy, uint32_t t, TileValue raw) {
    CSprite::TileQuad q;
    int32_t tile = static_cast<int32_t>(t);
    Tile_BuildSourceQuad(&q, tile / v.perRow, tile % v.perRow, v.tileSet->tileWidth, v.tileSet->tileHeight, raw,
                         v.tileSet);
    float X = static_cast<float>(cx) * v.W + v.ox, Y = static_cast<float>(cy) * v.H + v.oy;
    float xs[4] = {X, X + v.W, X + v.W, X}, ys[4] = {Y, Y, Y + v.H, Y + v.H};
    std::copy(xs, xs + 4, q.x);
    std::copy(ys, ys + 4, q.y);
    return q;
}

// The cells under a box; false when the range is empty.
bool CellRange(const MapView& v, float minX, float minY, float maxX, float maxY, int32_t* c0, int32_t* r0,
               int32_t* c1, int32_t* r1) {
    float first = std::trunc(std::max(0.0f, (minX - v.ox) / v.W)), top = std::trunc(std::max(0.0f, (minY - v.oy) / v.H));
    float last = std::floor(std::min((maxX - v.ox) / v.W, static_cast<float>(v.map->width - 1)));
    float bottom = std::floor(std::min((maxY - v.oy) / v.H, static_cast<float>(v.map->height - 1)));
    if (!(first <= last && top <= bottom)) return false; // also rejects NaN
    *c0 = static_cast<int32_t>(first);
    *r0 = static_cast<int32_t>(top);
    *c1 = static_cast<int32_t>(last);
    *r1 = static_cast<int32_t>(bottom);
    return *c0 <= *c1 && *r0 <= *r1;
}

// Visits the tiles of the box column by column, each column top to bottom, until `test` hits.
template <class Test>
bool AnyTile(const MapView& v, float minX, float minY, float maxX, float maxY, Test test) {
    int32_t c0, r0, c1, r1;
    if (!CellRange(v, minX, minY, maxX, maxY, &c0, &r0, &c1, &r1)) return false;
    for (int32_t cx = c0; cx <= c1; ++cx)
        for (int32_t cy = r0; cy <= r1; ++cy) {
            TileValue raw;
            uint32_t t = SourceTile(v, cx, cy, &raw);
            if (t != 0 && test(cx, cy, t, raw)) return true;
        }
    return false;
}

bool Report(bool hit, int32_t elementId, CDS_List* list) {
    if (hit && list) {
        RValue ref;
        ref.flags = 0;
        ref.v64 = Ref_MakePayload(REFTAG_TILEMAP, static_cast<uint32_t>(elementId));
        ref.kind = VALUE_REF;
        list->Add(&ref);
    }
    return hit;
}

// The cell's rectangle overlaps the box (its right and bottom edges exclusive).
bool CellOverlaps(const CSprite::TileQuad& q, float minX, float minY, float maxX, float maxY) {
    return q.x[1] > minX && q.x[0] <= maxX && q.y[2] > minY && q.y[0] <= maxY;
}

} // namespace

void Tile_BuildSourceQuad(CSprite::TileQuad* quad, int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                          uint32_t cell, const CBackground* tileSet) {
    float x0 = static_cast<float>(column * (tileWidth + tileSet->separationX));
    float y0 = static_cast<float>(row * (tileHeight + tileSet->separationY));
    float x1 = x0 + static_cast<float>(tileWidth), y1 = y0 + static_cast<float>(tileHeight);
    float sx[4] = {x0, x1, x1, x0}, sy[4] = {y0, y0, y1, y1};
    if (cell & TILE_MIRROR)
        for (float& x : sx) x = x == x0 ? x1 : x0;
    if (cell & TILE_FLIP)
        for (float& y : sy) y = y == y0 ? y1 : y0;
    if (cell & TILE_ROTATE) {
        std::rotate(sx, sx + 3, sx + 4);
        std::rotate(sy, sy + 3, sy + 4);
    }
    std::copy(sx, sx + 4, quad->sx);
    std::copy(sy, sy + 4, quad->sy);
}

bool Tilemap_PointPlace(float x, float y, int32_t elementId, CDS_List* list) {
    MapView v;
    if (!OpenTilemap(elementId, "Tilemap_PointPlace() - could not find tileset for this map", &v)) return false;
    float u = (x - v.ox) / v.W, w = (y - v.oy) / v.H;
    if (!(u >= 0 && w >= 0 && u < static_cast<float>(v.map->width) && w < static_cast<float>(v.map->height)))
        return false;
    int32_t cx = static_cast<int32_t>(u), cy = static_cast<int32_t>(w);
    TileValue raw;
    uint32_t t = SourceTile(v, cx, cy, &raw);
    if (t == 0) return false;
    if (!v.Precise()) return Report(true, elementId, list);
    CSprite::TileQuad q = CellQuad(v, cx, cy, t, raw);
    float fx = u - static_cast<float>(cx), fy = w - static_cast<float>(cy);
    float sx = std::nearbyint(q.sx[0] + (q.sx[1] - q.sx[0]) * fx + (q.sx[3] - q.sx[0]) * fy);
    float sy = std::nearbyint(q.sy[0] + (q.sy[1] - q.sy[0]) * fx + (q.sy[3] - q.sy[0]) * fy);
    float left = std::min({q.sx[0], q.sx[1], q.sx[2], q.sx[3]}), top = std::min({q.sy[0], q.sy[1], q.sy[2], q.sy[3]});
    sx = std::clamp(sx, left, left + v.W - 1);
    sy = std::clamp(sy, top, top + v.H - 1);
    return Report(v.sprite->PointInMask(sx, sy, v.mask, 1, 1, false), elementId, list);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* list, bool prec) {
    MapView v;
    if (!OpenTilemap(elementId, "Tilemap_CollisionRect() - could not find tileset for this map", &v)) return false;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    bool precise = prec && v.Precise();
    bool hit = AnyTile(v, minX, minY, maxX, maxY, [&](int32_t cx, int32_t cy, uint32_t t, TileValue raw) {
        if (!precise) return true;
        CSprite::TileQuad q = CellQuad(v, cx, cy, t, raw);
        return CellOverlaps(q, minX, minY, maxX, maxY) && v.sprite->PreciseCollideTileRect(v.mask, q, minX, minY, maxX, maxY);
    });
    return Report(hit, elementId, list);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* list, bool prec) {
    MapView v;
    if (!OpenTilemap(elementId, "Tilemap_CollisionRect() - could not find tileset for this map", &v)) return false;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    bool precise = prec && v.Precise();
    bool hit = AnyTile(v, minX, minY, maxX, maxY, [&](int32_t cx, int32_t cy, uint32_t t, TileValue raw) {
        CSprite::TileQuad q = CellQuad(v, cx, cy, t, raw);
        if (!precise) return Collision_EllipseMeetsBox(q, minX, minY, maxX, maxY);
        return CellOverlaps(q, minX, minY, maxX, maxY) &&
               v.sprite->PreciseCollideTileEllipse(v.mask, q, minX, minY, maxX, maxY);
    });
    return Report(hit, elementId, list);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* list, bool prec) {
    MapView v;
    if (!OpenTilemap(elementId, "Tilemap_CollisionLine() - could not find tileset for this map", &v)) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    bool precise = prec && v.Precise();
    bool hit = AnyTile(v, x1, minY, x2, maxY, [&](int32_t cx, int32_t cy, uint32_t t, TileValue raw) {
        CSprite::TileQuad q = CellQuad(v, cx, cy, t, raw);
        if (!precise) return LineIntersectsTileBox(q.x, q.y, x1, y1, x2, y2);
        if (!CellOverlaps(q, x1, minY, x2, maxY)) return false;
        if (x1 != x2) {
            // Skip the cell when the segment crosses its columns wholly above or below it.
            float left = std::max(x1, q.x[0]), right = std::min(x2, q.x[1]);
            float ya = y1 + (left - x1) * (y2 - y1) / (x2 - x1), yb = y1 + (right - x1) * (y2 - y1) / (x2 - x1);
            if ((ya < q.y[0] && yb < q.y[0]) || (ya >= q.y[2] && yb >= q.y[2])) return false;
        }
        return v.sprite->PreciseCollideTileLine(v.mask, q, x1, y1, x2, y2);
    });
    return Report(hit, elementId, list);
}

namespace {
// Puts an instance's position and box back as they were, also when an error unwinds.
class PlaceRestore {
public:
    explicit PlaceRestore(CInstance* i)
        : m_i(i), m_x(i->x), m_y(i->y), m_box{i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom},
          m_dirty(i->instanceFlags & INSTANCE_BBOX_DIRTY) {}
    ~PlaceRestore() {
        m_i->SetPosition(m_x, m_y);
        m_i->bbox_left = m_box[0];
        m_i->bbox_top = m_box[1];
        m_i->bbox_right = m_box[2];
        m_i->bbox_bottom = m_box[3];
        m_i->instanceFlags = (m_i->instanceFlags & ~INSTANCE_BBOX_DIRTY) | m_dirty;
    }
    PlaceRestore(const PlaceRestore&) = delete;
    PlaceRestore& operator=(const PlaceRestore&) = delete;

private:
    CInstance* m_i;
    float m_x, m_y;
    float m_box[4];
    uint32_t m_dirty;
};
} // namespace

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t elementId, CDS_List* list, bool prec) {
    instance->EnsureBoundingBox(false);
    bool hit = false;
    {
        PlaceRestore restore(instance);
        instance->SetPosition(x, y);
        instance->EnsureBoundingBox(false);
        MapView v;
        int32_t own = instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index;
        CSprite* sprite = Sprite_GetByIndex(own);
        if (OpenTilemap(elementId, "Tilemap_InstancePlace() - could not find tileset for this map", &v) && sprite &&
            sprite->frameCount > 0) {
            bool precise = prec && (v.Precise() || sprite->collisionKind == SPRITE_COLLISION_PRECISE);
            CollisionBox b{instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom};
            hit = AnyTile(v, b.left, b.top, b.right, b.bottom, [&](int32_t cx, int32_t cy, uint32_t t, TileValue raw) {
                CSprite::TileQuad q = CellQuad(v, cx, cy, t, raw);
                if (precise)
                    return sprite->PreciseCollideTileInstance(static_cast<int32_t>(instance->image_index), b,
                                                              instance->x, instance->y, instance->image_xscale,
                                                              instance->image_yscale, instance->image_angle, q,
                                                              v.mask, v.sprite);
                float left = std::floor(std::max(b.left, q.x[0]) + 0.49999f);
                float right = std::floor(std::min(b.right, q.x[1]) + 0.5f);
                float top = std::floor(std::max(b.top, q.y[0]) + 0.49999f);
                float bottom = std::floor(std::min(b.bottom, q.y[2]) + 0.5f);
                return left != right && top != bottom;
            });
        }
    }
    return Report(hit, elementId, list);
}
