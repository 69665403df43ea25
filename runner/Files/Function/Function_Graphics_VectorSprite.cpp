// The vector sprite cache settings. Stand-in rows until vector sprites land: each keeps its name
// at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kVectorCache[] = {
    {"vector_sprite_cache_limit", NotBuiltYet, 1},
    {"vector_sprite_cache_get_limit", NotBuiltYet, 0},
    {"vector_sprite_cache_prune_fraction", NotBuiltYet, 1},
    {"vector_sprite_cache_get_prune_fraction", NotBuiltYet, 0},
    {"vector_sprite_cache_prune_age", NotBuiltYet, 1},
    {"vector_sprite_cache_get_prune_age", NotBuiltYet, 0},
    {"vector_sprite_cache_get_used", NotBuiltYet, 0},
    {"vector_sprite_cache_get_max_used", NotBuiltYet, 0},
    {"vector_sprite_cache_get_oldest_entry_age", NotBuiltYet, 0},
};

}  // namespace

namespace graphicsfn {
RowList VectorCacheRows() { return Rows(kVectorCache); }
}  // namespace graphicsfn
