// Tilemap, tile value and tile element built-ins. Cells come back unsigned and values built by
// tile_set_* signed, both the same 32 bits, so either form can be stored again unchanged.
#include <strings.h>

#include <algorithm>
#include <new>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Result.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Tilemap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kTagSprite = 0x1000001;
constexpr int32_t kTagTilemap = 0x100000C;
constexpr int32_t kTagTileSet = 0x100000D;


void SetUnsigned(RValue& result, uint32_t v) { RValue_AssignReal(&result, static_cast<double>(v)); }
void SetSigned(RValue& result, uint32_t v) { RValue_AssignReal(&result, static_cast<double>(static_cast<int32_t>(v))); }

// ---- Tilemaps ----

// How a tilemap built-in treats a miss and a tilemap without cells.
enum TilemapChecks : uint32_t {
    kWarns = 1,         // a miss warns "<name>() - couldn't find specified tilemap\n"
    kNeedsCells = 2,    // no cells raises "<name>() - tilemap element corrupted"
    kNeedsTileSet = 4,  // no tile set raises "<name>() - could not find tileset for this map"
    kNoCountCheck = 8,
    kLineBreak = 16,    // the corrupted and tile-set messages end with a line break
    kCountLineBreak = 32,
};

struct TilemapTarget {
    TilemapElement* map = nullptr;
    CBackground* tileSet = nullptr;
};

// The common frame after the preset: count, room, element, then the cells and tile-set checks.
TilemapTarget TilemapFrame(const char* name, int argc, int count, RValue* args, uint32_t checks) {
    const char* end = (checks & kLineBreak) ? "\n" : "";
    if (!(checks & kNoCountCheck) && argc != count) {
        RaiseRuntimeError("%s() - wrong number of arguments%s", name, (checks & kCountLineBreak) ? "\n" : "");
        return {};
    }
    auto* map = static_cast<TilemapElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_TILEMAP));
    if (!map) {
        if (checks & kWarns) ReportWarning("%s() - couldn't find specified tilemap\n", name);
        return {};
    }
    if (checks & kNeedsCells) {
        TilemapElement_DecodeCells(map);
        if (!map->cells) {
            RaiseRuntimeError("%s() - tilemap element corrupted%s", name, end);
            return {};
        }
    }
    CBackground* tileSet = Background_GetByIndex(map->tileSet);
    if ((checks & kNeedsTileSet) && !tileSet) {
        RaiseRuntimeError("%s() - could not find tileset for this map%s", name, end);
        return {};
    }
    return {map, tileSet};
}

#define WITH_TILEMAP(name, count, checks)                                                                         \
    TilemapTarget target = TilemapFrame(#name, argc, count, args, checks);                                        \
    TilemapElement* map = target.map;                                                                             \
    if (!map) return

} // namespace

LAYER_BUILTIN(layer_tilemap_get_id) {
    Result_SetRef(&result, kTagTilemap, -1);
    if (!Layer_CountIs(argc, 1, "layer_tilemap_get_id() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (!layer) {
        ReportWarning("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    LayerElement* found = nullptr;
    // A tilemap from the data file carries its layer's name.
    if (layer->name)
        for (LayerElement* e = layer->elements.first; e; e = e->next)
            if (e->name && strcasecmp(e->name, layer->name) == 0) {
                if (e->kind == LAYER_ELEMENT_TILEMAP) found = e;
                break;
            }
    for (LayerElement* e = layer->elements.last; e && !found; e = e->prev)
        if (e->kind == LAYER_ELEMENT_TILEMAP) found = e;
    if (!found) return;
    TilemapElement_DecodeCells(static_cast<TilemapElement*>(found));
    Result_SetRef(&result, kTagTilemap, found->id);
}

LAYER_BUILTIN(layer_tilemap_exists) {
    RValue_AssignReal(&result, 0);
    if (!Layer_CountIs(argc, 2, "layer_tilemap_exists() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (!layer) {
        ReportWarning("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    RValue_AssignReal(&result, Layer_HoldsAs(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_TILEMAP) ? 1 : 0);
}

LAYER_BUILTIN(layer_tilemap_get_colmask) {
    Result_SetRef(&result, kTagSprite, -1);
    WITH_TILEMAP(layer_tilemap_get_colmask, 1, kNoCountCheck);
    if (!map->cells) return;
    if (map->maskSprite >= 0) Result_SetRef(&result, kTagSprite, map->maskSprite);
    else if (target.tileSet) Result_SetRef(&result, kTagSprite, target.tileSet->spriteIndex);
}

LAYER_BUILTIN(layer_tilemap_set_colmask) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(layer_tilemap_set_colmask, 2, kNoCountCheck);
    if (!map->cells) return;
    int32_t index = Arg_GetRefIndex(args, 1, kTagSprite, 0, nullptr, true, false);
    const CSprite* mask = Sprite_GetByIndex(index);
    const CSprite* own = target.tileSet ? Sprite_GetByIndex(target.tileSet->spriteIndex) : nullptr;
    if (!mask || !own) return;
    if (mask->width != own->width || mask->height != own->height) {
        RaiseRuntimeError("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n",
                          own->width, own->height, mask->width, mask->height);
        return;
    }
    map->maskSprite = index;
    RValue_AssignReal(&result, 0);
}

LAYER_BUILTIN(layer_tilemap_create) {
    Result_SetRef(&result, kTagTilemap, -1);
    if (!Layer_CountIs(argc, 6, "layer_tilemap_create() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (!layer) {
        RaiseRuntimeError("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    auto* map = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->tileSet = Arg_GetInt32(args, 3);
    map->x = Arg_GetFloat(args, 1);
    map->y = Arg_GetFloat(args, 2);
    map->width = Arg_GetInt32(args, 4);
    map->height = Arg_GetInt32(args, 5);
    // Sizes are kept as given; the cells exist exactly when the product is positive. A size
    // beyond memory leaves none, which the cell built-ins report as a corrupted tilemap.
    int64_t count = static_cast<int64_t>(map->width) * map->height;
    map->cells = count > 0 ? new (std::nothrow) uint32_t[static_cast<size_t>(count)]() : nullptr;
    Result_SetRef(&result, kTagTilemap, Layer_AddElement(room, layer, map, room == g_CurrentRoom));
}

LAYER_BUILTIN(layer_tilemap_destroy) { Layer_DestroyBuiltin(result, "layer_tilemap_destroy", argc, args); }

LAYER_BUILTIN(tilemap_tileset) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_tileset, 2, 0);
    map->tileSet = Arg_GetInt32(args, 1);
}
LAYER_BUILTIN(tilemap_x) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_x, 2, 0);
    map->x = Arg_GetFloat(args, 1);
}
LAYER_BUILTIN(tilemap_y) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_y, 2, 0);
    map->y = Arg_GetFloat(args, 1);
}

LAYER_BUILTIN(tilemap_set) {
    RValue_AssignBool(&result, false);
    TilemapTarget target = TilemapFrame("tilemap_set", argc, 4, args, kWarns | kCountLineBreak);
    TilemapElement* map = target.map;
    if (!map) return;
    TilemapElement_DecodeCells(map);
    if (!map->cells) {
        ReportWarning("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    int32_t cx = Arg_GetInt32(args, 2), cy = Arg_GetInt32(args, 3);
    if (cx < 0 || cy < 0 || cx >= map->width || cy >= map->height) return;
    auto value = static_cast<TileValue>(Arg_GetInt32(args, 1));
    if (!Tilemap_ValidateValue(map, value, target.tileSet)) {
        ReportWarning("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    map->cells[static_cast<size_t>(cx) + static_cast<size_t>(cy) * static_cast<size_t>(map->width)] = value;
    RValue_AssignBool(&result, true);
}

LAYER_BUILTIN(tilemap_set_at_pixel) {
    RValue_AssignBool(&result, false);
    WITH_TILEMAP(tilemap_set_at_pixel, 4, kWarns | kNeedsCells | kNeedsTileSet | kLineBreak);
    float px = Arg_GetFloat(args, 2), py = Arg_GetFloat(args, 3);
    int32_t cx = 0, cy = 0;
    if (!Tilemap_PositionToCell(map, map->layer, px, py, target.tileSet, &cx, &cy)) return;
    auto value = static_cast<TileValue>(Arg_GetInt32(args, 1));
    if (!Tilemap_ValidateValue(map, value, target.tileSet)) {
        ReportWarning("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    map->cells[static_cast<size_t>(cx) + static_cast<size_t>(cy) * static_cast<size_t>(map->width)] = value;
    RValue_AssignBool(&result, true);
}

LAYER_BUILTIN(tilemap_get_tileset) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_tileset, 1, 0);
    Result_SetRef(&result, kTagTileSet, map->tileSet);
}
LAYER_BUILTIN(tilemap_get_tile_width) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_tile_width, 1, kNeedsTileSet);
    RValue_AssignReal(&result, target.tileSet->tileWidth);
}
LAYER_BUILTIN(tilemap_get_tile_height) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_tile_height, 1, kNeedsTileSet);
    RValue_AssignReal(&result, target.tileSet->tileHeight);
}
LAYER_BUILTIN(tilemap_get_width) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_width, 1, 0);
    RValue_AssignReal(&result, map->width);
}
LAYER_BUILTIN(tilemap_get_height) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_height, 1, 0);
    RValue_AssignReal(&result, map->height);
}
LAYER_BUILTIN(tilemap_set_width) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_set_width, 2, 0);
    TilemapElement_Resize(map, Arg_GetInt32(args, 1), map->height);
}
LAYER_BUILTIN(tilemap_set_height) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_set_height, 2, 0);
    TilemapElement_Resize(map, map->width, Arg_GetInt32(args, 1));
}
LAYER_BUILTIN(tilemap_get_x) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_x, 1, 0);
    RValue_AssignReal(&result, map->x);
}
LAYER_BUILTIN(tilemap_get_y) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_y, 1, 0);
    RValue_AssignReal(&result, map->y);
}

LAYER_BUILTIN(tilemap_get) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get, 3, kWarns | kNeedsCells);
    int32_t cx = Arg_GetInt32(args, 1), cy = Arg_GetInt32(args, 2);
    TileValue value = 0;
    if (Tilemap_CellAt(map, cx, cy, &value)) SetUnsigned(result, value);
}

namespace {

// The cell under a room position of arguments 1 and 2, and its unclamped column and row.
struct PixelCell {
    bool inside = false;
    int32_t cx = 0, cy = 0;
    float column = 0, row = 0;
};
PixelCell CellAtPixel(const TilemapTarget& target, RValue* args) {
    PixelCell cell;
    float px = Arg_GetFloat(args, 1), py = Arg_GetFloat(args, 2);
    cell.inside = Tilemap_PositionToCell(target.map, target.map->layer, px, py, target.tileSet, &cell.cx, &cell.cy,
                                         &cell.column, &cell.row);
    return cell;
}

} // namespace

LAYER_BUILTIN(tilemap_get_at_pixel) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_at_pixel, 3, kWarns | kNeedsCells | kNeedsTileSet);
    PixelCell cell = CellAtPixel(target, args);
    TileValue value = 0;
    if (cell.inside && Tilemap_CellAt(map, cell.cx, cell.cy, &value)) SetUnsigned(result, value);
}
LAYER_BUILTIN(tilemap_get_cell_x_at_pixel) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_cell_x_at_pixel, 3, kWarns | kNeedsCells | kNeedsTileSet);
    PixelCell cell = CellAtPixel(target, args);
    if (cell.inside) RValue_AssignReal(&result, cell.column);
}
LAYER_BUILTIN(tilemap_get_cell_y_at_pixel) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_cell_y_at_pixel, 3, kWarns | kNeedsCells | kNeedsTileSet);
    PixelCell cell = CellAtPixel(target, args);
    if (cell.inside) RValue_AssignReal(&result, cell.row);
}

LAYER_BUILTIN(tilemap_clear) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_clear, 2, kNeedsCells);
    Tilemap_Clear(map, static_cast<TileValue>(Arg_GetInt32(args, 1)));
}

LAYER_BUILTIN(draw_tilemap) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(draw_tilemap, 3, kWarns | kNeedsCells);
    float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    float depth = g_ForceLayerDepth ? g_ForcedLayerDepth : Layer_ClampDepth(g_GR_Depth);
    Tilemap_Draw(nullptr, map, x, y, depth);
}

LAYER_BUILTIN(draw_tile) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 5, "draw_tile() - wrong number of arguments")) return;
    const CBackground* tileSet = Background_GetByIndex(Arg_GetInt32(args, 0));
    if (!tileSet) {
        ReportWarning("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    auto tile = static_cast<TileValue>(Arg_GetInt32(args, 1));
    // The masks play no part in this check.
    if ((tile & TILE_INDEX_MASK) >= static_cast<uint32_t>(std::max(tileSet->tileCount, 0))) {
        ReportWarning("draw_tile() - tile index outside tile set count\n");
        return;
    }
    int32_t frame = Arg_GetInt32(args, 2);
    float x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
    float depth = g_ForceLayerDepth ? g_ForcedLayerDepth : Layer_ClampDepth(self ? self->GetDrawDepth() : g_GR_Depth);
    Tile_DrawFromTileSet(tileSet, tile, frame, x, y, depth);
}

LAYER_BUILTIN(tilemap_set_global_mask) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, "tilemap_set_global_mask() - wrong number of arguments")) return;
    g_TileGlobalMask = Arg_GetUInt32(args, 0);
}
LAYER_BUILTIN(tilemap_get_global_mask) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 0, "tilemap_get_global_mask() - wrong number of arguments")) return;
    SetUnsigned(result, g_TileGlobalMask);
}
LAYER_BUILTIN(tilemap_set_mask) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_set_mask, 2, kWarns);
    map->tileMask = Arg_GetUInt32(args, 1);
}
LAYER_BUILTIN(tilemap_get_mask) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_mask, 1, kWarns);
    SetUnsigned(result, map->tileMask);
}
LAYER_BUILTIN(tilemap_get_frame) {
    RValue_AssignReal(&result, -1);
    WITH_TILEMAP(tilemap_get_frame, 1, kWarns);
    RValue_AssignReal(&result, map->frame);
}

#undef WITH_TILEMAP

// ---- Tile values ----

namespace {

// The tile value of argument 0 after the count check; false after raising the message.
bool TileValueFrame(int argc, int count, const char* name, RValue* args, TileValue* value) {
    if (argc != count) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return false;
    }
    *value = static_cast<TileValue>(Arg_GetInt32(args, 0));
    return true;
}

TileValue WithBit(TileValue value, TileValue bit, RValue* args) {
    return Arg_GetFloat(args, 1) > 0.5f ? value | bit : value & ~bit;
}

} // namespace

#define TILE_SET(name, count, expression)                                                                         \
    LAYER_BUILTIN(name) {                                                                                          \
        RValue_AssignReal(&result, -1);                                                                           \
        TileValue value = 0;                                                                                      \
        if (!TileValueFrame(argc, count, #name, args, &value)) return;                                           \
        SetSigned(result, expression);                                                                            \
    }
TILE_SET(tile_set_empty, 1, value & ~TILE_INDEX_MASK)
TILE_SET(tile_set_index, 2, (value & 0xFFF80000u) | static_cast<TileValue>(Arg_GetInt32(args, 1)))
TILE_SET(tile_set_mirror, 2, WithBit(value, TILE_MIRROR, args))
TILE_SET(tile_set_flip, 2, WithBit(value, TILE_FLIP, args))
TILE_SET(tile_set_rotate, 2, WithBit(value, TILE_ROTATE, args))
#undef TILE_SET

// Their count messages carry the names of an older family.
#define TILE_GET(name, expression)                                                                                \
    LAYER_BUILTIN(name) {                                                                                          \
        RValue_AssignReal(&result, -1);                                                                           \
        TileValue value = 0;                                                                                      \
        if (!TileValueFrame(argc, 1, "tilemap_" #name, args, &value)) return;                                    \
        RValue_AssignReal(&result, (expression) ? 1 : 0);                                                         \
    }
TILE_GET(tile_get_empty, (value & TILE_INDEX_MASK) == 0)
TILE_GET(tile_get_mirror, value & TILE_MIRROR)
TILE_GET(tile_get_flip, value & TILE_FLIP)
TILE_GET(tile_get_rotate, value & TILE_ROTATE)
#undef TILE_GET

LAYER_BUILTIN(tile_get_index) {
    RValue_AssignReal(&result, -1);
    TileValue value = 0;
    if (!TileValueFrame(argc, 1, "tilemap_tile_get_index", args, &value)) return;
    RValue_AssignReal(&result, value & TILE_INDEX_MASK);
}

// ---- Tile elements ----

namespace {

// The frame of the tile element built-ins after the preset: count (message given), the element.
TileElement* TileFrame(int argc, int count, const char* message, RValue* args) {
    if (!Layer_CountIs(argc, count, message)) return nullptr;
    return static_cast<TileElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_TILE));
}

} // namespace

#define QUOTED_COUNT(name) "\"" #name "\"() - wrong number of arguments"
#define WITH_TILE(name, count)                                                                                    \
    TileElement* tile = TileFrame(argc, count, QUOTED_COUNT(name), args);                                         \
    if (!tile) return

LAYER_BUILTIN(layer_tile_create) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 8, "layer_tile_create() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = room ? Layer_FromArgument(room, args, 0) : nullptr;
    if (!layer) {
        ReportWarning("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    auto* tile = static_cast<TileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    tile->sprite = Arg_GetInt32(args, 3);
    tile->x = Arg_GetFloat(args, 1);
    tile->y = Arg_GetFloat(args, 2);
    tile->left = Arg_GetInt32(args, 4);
    tile->top = Arg_GetInt32(args, 5);
    tile->width = Arg_GetInt32(args, 6);
    tile->height = Arg_GetInt32(args, 7);
    tile->tileVisible = 1;
    RValue_AssignReal(&result, Layer_AddElement(room, layer, tile, room == g_CurrentRoom));
}

LAYER_BUILTIN(layer_tile_destroy) { Layer_DestroyBuiltin(result, "layer_tile_destroy", argc, args); }

LAYER_BUILTIN(layer_tile_exists) {
    RValue_AssignReal(&result, 0);
    if (argc != 1 && argc != 2) {
        RaiseRuntimeError("layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (argc == 1) {
        // Any kind of element answers here.
        RValue_AssignReal(&result, Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr) ? 1 : 0);
        return;
    }
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (layer) RValue_AssignReal(&result, Layer_HoldsAs(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_TILE) ? 1 : 0);
}

#define TILE_SETTER(name, field, read)                                                                            \
    LAYER_BUILTIN(name) {                                                                                          \
        RValue_AssignReal(&result, -1);                                                                           \
        WITH_TILE(name, 2);                                                                                       \
        tile->field = read(args, 1);                                                                              \
    }
TILE_SETTER(layer_tile_change, sprite, Arg_GetInt32)
TILE_SETTER(layer_tile_xscale, xscale, Arg_GetFloat)
TILE_SETTER(layer_tile_yscale, yscale, Arg_GetFloat)
TILE_SETTER(layer_tile_blend, blend, Arg_GetInt32)
TILE_SETTER(layer_tile_alpha, alpha, Arg_GetFloat)
TILE_SETTER(layer_tile_x, x, Arg_GetFloat)
TILE_SETTER(layer_tile_y, y, Arg_GetFloat)
#undef TILE_SETTER

LAYER_BUILTIN(layer_tile_visible) {
    RValue_AssignReal(&result, -1);
    WITH_TILE(layer_tile_visible, 2);
    // Anything but 0 shows the tile, NaN included.
    tile->tileVisible = Arg_GetFloat(args, 1) != 0.0f ? 1 : 0;
}

LAYER_BUILTIN(layer_tile_region) {
    RValue_AssignReal(&result, -1);
    TileElement* tile = TileFrame(argc, 5, "layer_tile_region() - wrong number of arguments", args);
    if (!tile) return;
    tile->left = Arg_GetInt32(args, 1);
    tile->top = Arg_GetInt32(args, 2);
    tile->width = Arg_GetInt32(args, 3);
    tile->height = Arg_GetInt32(args, 4);
}

#define TILE_GETTER(name, value)                                                                                  \
    LAYER_BUILTIN(name) {                                                                                          \
        RValue_AssignReal(&result, -1);                                                                           \
        WITH_TILE(name, 1);                                                                                       \
        RValue_AssignReal(&result, value);                                                                        \
    }
TILE_GETTER(layer_tile_get_sprite, tile->sprite)
TILE_GETTER(layer_tile_get_xscale, tile->xscale)
TILE_GETTER(layer_tile_get_yscale, tile->yscale)
TILE_GETTER(layer_tile_get_blend, static_cast<uint32_t>(tile->blend))
TILE_GETTER(layer_tile_get_alpha, tile->alpha)
TILE_GETTER(layer_tile_get_x, tile->x)
TILE_GETTER(layer_tile_get_y, tile->y)
#undef TILE_GETTER

LAYER_BUILTIN(layer_tile_get_visible) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, QUOTED_COUNT(layer_tile_get_visible))) return;
    RValue_AssignReal(&result, 0);
    auto* tile = static_cast<TileElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_TILE));
    if (tile) RValue_AssignReal(&result, tile->tileVisible ? 1 : 0);
}

LAYER_BUILTIN(layer_tile_get_region) {
    RValue_AssignReal(&result, -1);
    TileElement* tile = TileFrame(argc, 1, "layer_tile_get_region() - wrong number of arguments", args);
    if (!tile) return;
    const double region[4] = {static_cast<double>(tile->left), static_cast<double>(tile->top),
                              static_cast<double>(tile->width), static_cast<double>(tile->height)};
    Result_SetRealArray(&result, region, 4);
}

#undef WITH_TILE
#undef QUOTED_COUNT
