// Sprite resource built-ins: the nine-slice settings of a sprite.
#include "Files/Function/Function_Resource_Sprite.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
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
