// Sprite resource built-ins: the nine-slice settings of a sprite, and the registration rows of
// the sprite family (the rest of it answers undefined until run-time sprites land).
#include "Files/Function/Function_Resource_Sprite.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"

namespace {

constexpr int32_t kSpriteTag = 0x1000001;

// The sprite argument checked as a reference: a bad one raises there; while errors are
// suppressed the index comes back and the caller reports the missing sprite itself.
int32_t SpriteIndexArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable), false,
                           false);
}

void ReturnMinusOne(RValue& result) {
    RValue_Release(&result);
    RValue_InitReal(&result, -1.0);
}

} // namespace

void F_sprite_nineslice_create(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignObject(&result, new CNineSliceData());
}

void F_sprite_get_nineslice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        RaiseRuntimeError("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) {
        g_DebugConsole.Output("Sprite id %d not found\n", index);
        ReturnMinusOne(result);
        return;
    }
    if (!sprite->nineSlice) CSprite::SetNineSlice(sprite, new CNineSliceData());
    RValue_AssignObject(&result, sprite->nineSlice);
}

void F_sprite_set_nineslice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        RaiseRuntimeError("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    ReturnMinusOne(result);
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) {
        g_DebugConsole.Output("Sprite id %d not found\n", index);
        return;
    }
    const RValue* settings = &args[1];
    if (RValue_Kind(settings) == VALUE_OBJECT) {
        if (settings->obj && settings->obj->m_objectKind == OBJECT_KIND_NINESLICE) {
            CSprite::SetNineSlice(sprite, static_cast<CNineSliceData*>(settings->obj));
            return;
        }
    } else if (Arg_GetInt32(args, 1) == -1) {
        CSprite::SetNineSlice(sprite, nullptr);
        return;
    }
    g_DebugConsole.Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

namespace {

using graphicsfn::NotBuiltYet;

const resourcefn::Row kSpriteRows[] = {
    {"sprite_exists", NotBuiltYet, 1},
    {"sprite_get_name", NotBuiltYet, 1},
    {"sprite_get_number", NotBuiltYet, 1},
    {"sprite_get_width", NotBuiltYet, 1},
    {"sprite_get_height", NotBuiltYet, 1},
    {"sprite_get_xoffset", NotBuiltYet, 1},
    {"sprite_get_yoffset", NotBuiltYet, 1},
    {"sprite_get_bbox_mode", NotBuiltYet, 1},
    {"sprite_get_bbox_left", NotBuiltYet, 1},
    {"sprite_get_bbox_right", NotBuiltYet, 1},
    {"sprite_get_bbox_top", NotBuiltYet, 1},
    {"sprite_get_bbox_bottom", NotBuiltYet, 1},
    {"sprite_collision_mask", NotBuiltYet, 9},
    {"sprite_set_cache_size", NotBuiltYet, 2},
    {"sprite_set_cache_size_ext", NotBuiltYet, 3},
};

const resourcefn::Row kSpriteEditRows[] = {
    {"sprite_get_tpe", NotBuiltYet, 2},
    {"sprite_set_offset", NotBuiltYet, 3},
    {"sprite_set_bbox_mode", NotBuiltYet, 2},
    {"sprite_set_bbox", NotBuiltYet, 5},
    {"sprite_set_alpha_from_sprite", NotBuiltYet, 2},
    {"sprite_add", NotBuiltYet, 6},
    {"sprite_add_ext", NotBuiltYet, 5},
    {"sprite_create_from_surface", NotBuiltYet, 9},
    {"sprite_add_from_surface", NotBuiltYet, 8},
    {"sprite_replace", NotBuiltYet, 7},
    {"sprite_save_strip", NotBuiltYet, 2},
    {"sprite_delete", NotBuiltYet, 1},
    {"sprite_duplicate", NotBuiltYet, 1},
    {"sprite_assign", NotBuiltYet, 2},
    {"sprite_merge", NotBuiltYet, 2},
    {"sprite_save", NotBuiltYet, 3},
    {"sprite_prefetch", NotBuiltYet, 1},
    {"sprite_prefetch_multi", NotBuiltYet, 1},
    {"sprite_flush", NotBuiltYet, 1},
    {"sprite_flush_multi", NotBuiltYet, 1},
    {"sprite_set_speed", NotBuiltYet, 3},
    {"sprite_get_speed_type", NotBuiltYet, 1},
    {"sprite_get_speed", NotBuiltYet, 1},
    {"sprite_get_nineslice", F_sprite_get_nineslice, 1},
    {"sprite_set_nineslice", F_sprite_set_nineslice, 2},
    {"sprite_nineslice_create", F_sprite_nineslice_create, 0},
};

} // namespace

namespace resourcefn {
RowList SpriteRows() { return graphicsfn::Rows(kSpriteRows); }
RowList SpriteEditRows() { return graphicsfn::Rows(kSpriteEditRows); }
} // namespace resourcefn
