// The vector sprite cache settings: its byte budget, the share of it age pruning may free per
// frame, the age that makes an entry prunable, and what it holds.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Sprite/Sprite_VectorCache.h"

namespace {

using graphicsfn::Row;

KW_BUILTIN(F_vector_sprite_cache_limit) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    VectorSpriteCache_SetLimit(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_vector_sprite_cache_get_limit) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_InitInt32(&result, g_VectorCacheLimit);
}

KW_BUILTIN(F_vector_sprite_cache_prune_fraction) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    float f = Arg_GetFloat(args, 0);
    g_VectorCachePruneFraction = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

KW_BUILTIN(F_vector_sprite_cache_get_prune_fraction) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(g_VectorCachePruneFraction));
}

KW_BUILTIN(F_vector_sprite_cache_prune_age) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    g_VectorCachePruneAge = Arg_GetInt32(args, 0);
}

KW_BUILTIN(F_vector_sprite_cache_get_prune_age) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_InitInt32(&result, static_cast<int32_t>(static_cast<uint32_t>(g_VectorCachePruneAge)));
}

KW_BUILTIN(F_vector_sprite_cache_get_used) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_InitInt32(&result, g_VectorCacheUsed);
}

KW_BUILTIN(F_vector_sprite_cache_get_max_used) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_InitInt32(&result, g_VectorCacheMaxUsed);
}

KW_BUILTIN(F_vector_sprite_cache_get_oldest_entry_age) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignInt64(&result, VectorSpriteCache_GetOldestAge());
}

const Row kVectorCache[] = {
    {"vector_sprite_cache_limit", F_vector_sprite_cache_limit, 1},
    {"vector_sprite_cache_get_limit", F_vector_sprite_cache_get_limit, 0},
    {"vector_sprite_cache_prune_fraction", F_vector_sprite_cache_prune_fraction, 1},
    {"vector_sprite_cache_get_prune_fraction", F_vector_sprite_cache_get_prune_fraction, 0},
    {"vector_sprite_cache_prune_age", F_vector_sprite_cache_prune_age, 1},
    {"vector_sprite_cache_get_prune_age", F_vector_sprite_cache_get_prune_age, 0},
    {"vector_sprite_cache_get_used", F_vector_sprite_cache_get_used, 0},
    {"vector_sprite_cache_get_max_used", F_vector_sprite_cache_get_max_used, 0},
    {"vector_sprite_cache_get_oldest_entry_age", F_vector_sprite_cache_get_oldest_entry_age, 0},
};

}  // namespace

namespace graphicsfn {
RowList VectorCacheRows() { return Rows(kVectorCache); }
}  // namespace graphicsfn
