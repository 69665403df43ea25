// The "Resource.." group's registration: every resource family in its fixed order.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Runner/Runner_ChunkReaders.h"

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
