// The "Graphic.." group's registration.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Runner/Runner_ChunkReaders.h"

namespace graphicsfn {
void NotBuiltYet(RValue&, CInstance*, CInstance*, int, RValue*) {}
}  // namespace graphicsfn

void Graphics_RegisterBuiltins() {
    using namespace graphicsfn;
    // Family by family; the draw_ names follow their owners' order (sprites, draw state,
    // primitives, surfaces, text, skeletons).
    static RowList (*const kLists[])() = {
        DisplayRows,     WindowRows,       SpriteDrawRows,  DrawStateRows,    PrimitiveRows,
        SurfaceDrawRows, TextDrawRows,     SkeletonDrawRows, ScreenSaveRows,  ColourRows,
        SpriteQueryRows, SpriteInfoRows,   FontRows,        TextureRows,      TextureGroupRows,
        StringRows,      CornerIdRows,     SurfaceRows,     SurfaceCopyRows,  SkeletonRows,
        VectorCacheRows, RefCreateRows,    DebugOverlayRows, OverlayQueryRows,
    };
    for (RowList (*list)() : kLists) {
        RowList l = list();
        for (int32_t i = 0; i < l.count; ++i) Function_Add(l.rows[i].name, l.rows[i].function, l.rows[i].count, false);
    }
}

void InitFunctions_Graphic() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("display_get_width", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Graphics_RegisterBuiltins();
}
