#pragma once
// What the units of the "Resource.." group share: each family's rows, in the row shape of the
// graphics group. Resource_RegisterBuiltins registers the families in a fixed order.
#include "Files/Function/Function_Graphics_Internal.h"

namespace resourcefn {

using graphicsfn::Row;
using graphicsfn::RowList;

// Sprites, in two runs around the font cache row (Function_Resource_Sprite).
RowList SpriteRows();
RowList SpriteEditRows();
// Fonts: the cache row, then the rest (Function_Resource_Font).
RowList FontCacheRows();
RowList FontRows();
// Scripts (Function_Resource_Script).
RowList ScriptRows();
// Paths and timelines (Function_Resource_Path).
RowList PathRows();
RowList TimelineRows();
// Objects and rooms (Function_Resource_Room).
RowList ObjectRows();
RowList RoomRows();
// Asset lookup (Function_Resource_Asset).
RowList AssetRows();
// Asset tags (Function_Resource_Tags).
RowList TagRows();

} // namespace resourcefn
