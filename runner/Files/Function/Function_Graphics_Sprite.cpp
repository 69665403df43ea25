// The sprite drawing built-ins and the sprite queries of drawing. Stand-in rows until sprite
// drawing lands: each keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kSpriteDraw[] = {
    {"draw_self", NotBuiltYet, 0},
    {"draw_sprite", NotBuiltYet, 4},
    {"draw_sprite_ext", NotBuiltYet, 9},
    {"draw_sprite_general", NotBuiltYet, 16},
    {"draw_sprite_part", NotBuiltYet, 8},
    {"draw_sprite_part_ext", NotBuiltYet, 12},
    {"draw_sprite_pos", NotBuiltYet, 11},
    {"draw_sprite_stretched", NotBuiltYet, 6},
    {"draw_sprite_stretched_ext", NotBuiltYet, 8},
    {"draw_sprite_tiled", NotBuiltYet, 4},
    {"draw_sprite_tiled_ext", NotBuiltYet, 8},
};

const Row kSpriteQuery[] = {
    {"sprite_get_uvs", NotBuiltYet, 2},
    {"sprite_get_convex_hull", NotBuiltYet, -1},
};

}  // namespace

namespace graphicsfn {
RowList SpriteDrawRows() { return Rows(kSpriteDraw); }
RowList SpriteQueryRows() { return Rows(kSpriteQuery); }
}  // namespace graphicsfn
