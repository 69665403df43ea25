#pragma once
// What the units of the "Resource.." group share: each family's rows, in the row shape of the
// graphics group. Resource_RegisterBuiltins registers the families in a fixed order.
#include "Files/Function/Function_Graphics_Internal.h"

namespace resourcefn {

using graphicsfn::Row;
using graphicsfn::RowList;

// The *_exists built-ins of a table: argument 0 converted quietly (no error of any kind), the
// result 1 or 0. The *_get_name built-ins: converted leniently (kind errors only), the name.
void ExistsQuery(RValue& result, const RValue* args, int32_t tag, int32_t count, bool (*exists)(int32_t));
void NameQuery(RValue& result, const RValue* args, int32_t tag, int32_t count, const char* (*name)(int32_t));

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
// Effects and layer effects (Function_Resource_Effects).
RowList EffectRows();
// Textures and texture groups (Function_Resource_Texture).
RowList TextureRows();

} // namespace resourcefn
