#pragma once
// What the units of the "Graphic.." group share: the shape of a registration row and the row
// lists each unit hands to Graphics_RegisterBuiltins. A unit owns its lists; the registration
// only fixes the order in which the lists follow one another.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

namespace graphicsfn {

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;  // -1: any number of arguments
};

struct RowList {
    const Row* rows;
    int32_t count;
};

template <int32_t N>
constexpr RowList Rows(const Row (&rows)[N]) {
    return {rows, N};
}

// The row of a built-in whose subsystem has not landed: it answers undefined and changes nothing.
void NotBuiltYet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Display and window (Function_Graphics_Display).
RowList DisplayRows();
RowList WindowRows();
// Sprite drawing and its queries (Function_Graphics_Sprite).
RowList SpriteDrawRows();
RowList SpriteQueryRows();
// Draw state and colours (Function_Graphics_DrawState).
RowList DrawStateRows();
RowList ColourRows();
RowList CornerIdRows();
// Primitive drawing (Function_Graphics_Primitive).
RowList PrimitiveRows();
// Surfaces: the stack and queries, then drawing, pixels and copies (Function_Graphics_Surface).
RowList SurfaceRows();
RowList SurfaceDrawRows();
RowList SurfaceCopyRows();
// Fonts and text (Function_Graphics_Text).
RowList TextDrawRows();
RowList FontRows();
RowList StringRows();
// Skeletons (Function_Graphics_Skeleton).
RowList SkeletonDrawRows();
RowList SkeletonRows();
// Screen capture and texture queries (Function_Graphics_Texture).
RowList ScreenSaveRows();
RowList TextureRows();
// Run-time texture groups (Function_Graphics_TextureGroup).
RowList TextureGroupRows();
// The sprite information struct and texture (Function_Graphics_SpriteInfo).
RowList SpriteInfoRows();
// Vector sprite cache (Function_Graphics_VectorSprite).
RowList VectorCacheRows();
// ref_create, the overlay controls and the two overlay queries (Function_Graphics_Debug).
RowList RefCreateRows();
RowList DebugOverlayRows();
RowList OverlayQueryRows();

}  // namespace graphicsfn
