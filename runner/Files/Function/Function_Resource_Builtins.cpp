// The "Resource.." group's registration: every resource family in its fixed order. The rows of
// the families whose subsystems have not landed (animation curves and sequences) are listed here
// and answer undefined until their owners replace them.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Runner/Runner_ChunkReaders.h"

namespace {

using graphicsfn::NotBuiltYet;
using resourcefn::Row;
using resourcefn::RowList;

const Row kCurveSequenceRows[] = {
    {"animcurve_get", NotBuiltYet, 1},
    {"animcurve_get_channel", NotBuiltYet, 2},
    {"animcurve_get_channel_index", NotBuiltYet, 2},
    {"animcurve_channel_evaluate", NotBuiltYet, 2},
    {"sequence_create", NotBuiltYet, 0},
    {"sequence_destroy", NotBuiltYet, 1},
    {"sequence_get", NotBuiltYet, 1},
    {"sequence_exists", NotBuiltYet, 1},
    {"animcurve_create", NotBuiltYet, 0},
    {"animcurve_destroy", NotBuiltYet, 1},
    {"animcurve_exists", NotBuiltYet, 1},
    {"animcurve_channel_new", NotBuiltYet, 0},
    {"animcurve_point_new", NotBuiltYet, 0},
    {"sequence_keyframe_new", NotBuiltYet, 1},
    {"sequence_keyframedata_new", NotBuiltYet, 1},
    {"sequence_track_new", NotBuiltYet, 1},
    {"sequence_get_objects", NotBuiltYet, 1},
    {"sequence_instance_override_object", NotBuiltYet, 3},
};

RowList CurveSequenceRows() { return graphicsfn::Rows(kCurveSequenceRows); }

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
