// The "Resource.." group's registration: every resource family in its fixed order. The rows of
// the families whose subsystems have not landed (textures and texture groups) are listed here and
// answer undefined until their owners replace them.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Runner/Runner_ChunkReaders.h"

namespace {

using graphicsfn::NotBuiltYet;
using resourcefn::Row;
using resourcefn::RowList;

const Row kTextureRows[] = {
    {"texture_is_ready", NotBuiltYet, 1},
    {"texture_prefetch", NotBuiltYet, 1},
    {"texture_flush", NotBuiltYet, 1},
    {"texturegroup_get_textures", NotBuiltYet, 1},
    {"texturegroup_get_sprites", NotBuiltYet, 1},
    {"texturegroup_get_fonts", NotBuiltYet, 1},
    {"texturegroup_get_tilesets", NotBuiltYet, 1},
    {"texturegroup_get_names", NotBuiltYet, 0},
    {"texturegroup_load", NotBuiltYet, -1},
    {"texturegroup_unload", NotBuiltYet, 1},
    {"texturegroup_get_status", NotBuiltYet, 1},
    {"texturegroup_set_mode", NotBuiltYet, -1},
    {"texturegroup_exists", NotBuiltYet, 1},
    {"texture_debug_messages", NotBuiltYet, 1},
};

RowList TextureRows() { return graphicsfn::Rows(kTextureRows); }

} // namespace

void Resource_RegisterBuiltins() {
    using namespace resourcefn;
    static RowList (*const kLists[])() = {
        SpriteRows, FontCacheRows, SpriteEditRows, TextureRows,       FontRows,   ScriptRows, PathRows,
        TimelineRows, ObjectRows,  RoomRows,       AssetRows,         CurveSequenceRows, EffectRows, TagRows,
    };
    for (RowList (*list)() : kLists) {
        RowList l = list();
        for (int32_t i = 0; i < l.count; ++i) Function_Add(l.rows[i].name, l.rows[i].function, l.rows[i].count, false);
    }
}

void InitFunctions_Resource() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("sprite_exists", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Resource_RegisterBuiltins();
}
