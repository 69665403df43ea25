// The font built-ins of the resource family: adding fonts from files and sprites, replacing,
// deleting, and the font queries.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kFontTag = 0x1000006;

int32_t FontArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kFontTag, Font_Count(), nullptr, false, false);
}
// Any index, for the queries that answer for missing fonts.
int32_t AnyFontArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kFontTag, Font_Count(), nullptr, true, true);
}

void FontRef(RValue& result, int32_t index) {
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(kFontTag, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}

bool SpriteExists(int32_t sprite) { return Sprite_GetByIndex(sprite) != nullptr; }

KW_BUILTIN(F_font_add) {
    (void)self, (void)other;
    KW_ARGS(6);
    FontRef(result, Font_Add(Arg_GetString(args, 0), Arg_GetFloat(args, 1), Arg_GetBool(args, 2),
                             Arg_GetBool(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

KW_BUILTIN(F_font_add_enable_aa) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    g_FontAddEnableAA = Arg_GetBool(args, 0);
}

KW_BUILTIN(F_font_add_get_enable_aa) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, g_FontAddEnableAA ? 1 : 0);
}

// The adding built-ins refuse a sprite that does not exist.
template <typename Add>
void AddSpriteFont(RValue& result, const RValue* args, Add add) {
    int32_t sprite = Arg_GetInt32(args, 0);
    if (!SpriteExists(sprite)) {
        RaiseRuntimeErrorText("Trying to create font from non-existing sprite.");
        return;
    }
    FontRef(result, add(sprite));
}

KW_BUILTIN(F_font_add_sprite) {
    (void)self, (void)other;
    KW_ARGS(4);
    AddSpriteFont(result, args, [&](int32_t sprite) {
        return Font_AddSprite(sprite, Arg_GetInt32(args, 1), Arg_GetBool(args, 2), Arg_GetInt32(args, 3));
    });
}

KW_BUILTIN(F_font_add_sprite_ext) {
    (void)self, (void)other;
    KW_ARGS(4);
    AddSpriteFont(result, args, [&](int32_t sprite) {
        return Font_AddSpriteExt(sprite, Arg_GetString(args, 1), Arg_GetBool(args, 2), Arg_GetInt32(args, 3));
    });
}

// The replacing built-ins: a missing font is reported and the build still goes on (with errors
// suppressed), refused then by the table for an index outside it.
template <typename Replace>
void ReplaceSprite(RValue& result, const RValue* args, Replace replace) {
    int32_t font = FontArg(args, 0);
    if (!Font_Exists(font)) RaiseRuntimeErrorText("Trying to replace non-existing font.");
    int32_t sprite = Arg_GetInt32(args, 1);
    if (!SpriteExists(sprite)) {
        RaiseRuntimeErrorText("Trying to replace font from non-existing sprite.");
        RValue_AssignReal(&result, 0);
        return;
    }
    RValue_AssignReal(&result, replace(font, sprite) ? 1 : 0);
}

KW_BUILTIN(F_font_replace_sprite) {
    (void)self, (void)other;
    KW_ARGS(5);
    ReplaceSprite(result, args, [&](int32_t font, int32_t sprite) {
        return Font_ReplaceSprite(font, sprite, Arg_GetInt32(args, 2), Arg_GetBool(args, 3), Arg_GetInt32(args, 4));
    });
}

KW_BUILTIN(F_font_replace_sprite_ext) {
    (void)self, (void)other;
    KW_ARGS(5);
    ReplaceSprite(result, args, [&](int32_t font, int32_t sprite) {
        return Font_ReplaceSpriteExt(font, sprite, Arg_GetString(args, 2), Arg_GetBool(args, 3), Arg_GetInt32(args, 4));
    });
}

KW_BUILTIN(F_font_delete) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t font = FontArg(args, 0);
    if (!Font_Exists(font)) {
        RaiseRuntimeErrorText("Trying to delete non-existing font.");
        RValue_AssignReal(&result, 0);
        return;
    }
    RValue_AssignReal(&result, Font_Delete(font) ? 1 : 0);
}

KW_BUILTIN(F_font_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, Font_Exists(AnyFontArg(args, 0)) ? 1 : 0);
}

KW_BUILTIN(F_font_get_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_SetString(&result, Font_GetName(Arg_GetRefIndex(args, 0, kFontTag, Font_Count(), nullptr, true, false)));
}

KW_BUILTIN(F_font_get_fontname) {
    (void)self, (void)other;
    KW_ARGS(1);
    const CFontKW* font = Font_GetObject(FontArg(args, 0));
    RValue_SetString(&result, font ? font->name.c_str() : "");
}

KW_BUILTIN(F_font_get_bold) {
    (void)self, (void)other;
    KW_ARGS(1);
    const CFontKW* font = Font_GetObject(FontArg(args, 0));
    RValue_AssignReal(&result, font && font->bold ? 1 : 0);
}

KW_BUILTIN(F_font_get_italic) {
    (void)self, (void)other;
    KW_ARGS(1);
    const CFontKW* font = Font_GetObject(FontArg(args, 0));
    RValue_AssignReal(&result, font && font->italic ? 1 : 0);
}

KW_BUILTIN(F_font_get_first) {
    (void)self, (void)other;
    KW_ARGS(1);
    const CFontKW* font = Font_GetObject(FontArg(args, 0));
    RValue_AssignReal(&result, font ? font->first : -1);
}

KW_BUILTIN(F_font_get_last) {
    (void)self, (void)other;
    KW_ARGS(1);
    const CFontKW* font = Font_GetObject(FontArg(args, 0));
    RValue_AssignReal(&result, font ? font->last : -1);
}

KW_BUILTIN(F_font_get_size) {
    (void)self, (void)other;
    KW_ARGS(1);
    const CFontKW* font = Font_GetObject(FontArg(args, 0));
    RValue_AssignReal(&result, font ? font->size : 0);
}

KW_BUILTIN(F_font_set_cache_size) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, 0);
}

const resourcefn::Row kFontCacheRows[] = {
    {"font_set_cache_size", F_font_set_cache_size, 2},
};

const resourcefn::Row kFontRows[] = {
    {"font_exists", F_font_exists, 1},
    {"font_get_name", F_font_get_name, 1},
    {"font_get_fontname", F_font_get_fontname, 1},
    {"font_get_size", F_font_get_size, 1},
    {"font_get_bold", F_font_get_bold, 1},
    {"font_get_italic", F_font_get_italic, 1},
    {"font_get_first", F_font_get_first, 1},
    {"font_get_last", F_font_get_last, 1},
    {"font_add_enable_aa", F_font_add_enable_aa, 1},
    {"font_add_get_enable_aa", F_font_add_get_enable_aa, 0},
    {"font_add", F_font_add, 6},
    {"font_add_sprite", F_font_add_sprite, 4},
    {"font_add_sprite_ext", F_font_add_sprite_ext, 4},
    {"font_replace_sprite", F_font_replace_sprite, 5},
    {"font_replace_sprite_ext", F_font_replace_sprite_ext, 5},
    {"font_delete", F_font_delete, 1},
};

} // namespace

namespace resourcefn {
RowList FontCacheRows() { return graphicsfn::Rows(kFontCacheRows); }
RowList FontRows() { return graphicsfn::Rows(kFontRows); }
} // namespace resourcefn
