// The text drawing, font and measuring built-ins of the graphics family.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"

namespace {

using graphicsfn::Row;

constexpr int32_t kFontTag = 0x1000006;
constexpr int32_t kSpriteTag = 0x1000001;

// A font reference argument, its index checked against the table.
int32_t FontArg(const RValue* args, int32_t i) { return Arg_GetRefIndex(args, i, kFontTag, Font_Count(), nullptr, false, false); }

uint32_t Colour(const RValue* args, int32_t i) { return static_cast<uint32_t>(Arg_GetInt32(args, i)); }

// ---- Drawing ----------------------------------------------------------------------------------

KW_BUILTIN(F_draw_text) {
    (void)result, (void)self, (void)other;
    KW_ARGS(3);
    Text_Draw(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1);
}

KW_BUILTIN(F_draw_text_ext) {
    (void)result, (void)self, (void)other;
    KW_ARGS(5);
    Text_Draw(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
              Arg_GetInt32(args, 4));
}

KW_BUILTIN(F_draw_text_colour) {
    (void)result, (void)self, (void)other;
    KW_ARGS(8);
    Text_DrawColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1, Colour(args, 3),
                    Colour(args, 4), Colour(args, 5), Colour(args, 6), Arg_GetFloat(args, 7));
}

KW_BUILTIN(F_draw_text_ext_colour) {
    (void)result, (void)self, (void)other;
    KW_ARGS(10);
    Text_DrawColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
                    Arg_GetInt32(args, 4), Colour(args, 5), Colour(args, 6), Colour(args, 7), Colour(args, 8),
                    Arg_GetFloat(args, 9));
}

KW_BUILTIN(F_draw_text_transformed) {
    (void)result, (void)self, (void)other;
    KW_ARGS(6);
    Text_DrawTransformed(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                         Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5));
}

KW_BUILTIN(F_draw_text_ext_transformed) {
    (void)result, (void)self, (void)other;
    KW_ARGS(8);
    Text_DrawTransformed(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
                         Arg_GetInt32(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7));
}

KW_BUILTIN(F_draw_text_transformed_colour) {
    (void)result, (void)self, (void)other;
    KW_ARGS(11);
    Text_DrawTransformedColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                               Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Colour(args, 6),
                               Colour(args, 7), Colour(args, 8), Colour(args, 9), Arg_GetFloat(args, 10));
}

KW_BUILTIN(F_draw_text_ext_transformed_colour) {
    (void)result, (void)self, (void)other;
    KW_ARGS(13);
    Text_DrawTransformedColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2),
                               Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetFloat(args, 5),
                               Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Colour(args, 8), Colour(args, 9),
                               Colour(args, 10), Colour(args, 11), Arg_GetFloat(args, 12));
}

// ---- Fonts ------------------------------------------------------------------------------------

const char* const kNoTexture = "trying to get texture from non-existing font";

// A glyph's member name: its character as UTF-8, "NP<position>" for the character 0.
std::string GlyphName(const FontGlyph* g, int32_t position) {
    char buffer[8];
    int32_t n = g->chr ? Utf8EncodeChar(buffer, g->chr) : 0;
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "NP" + std::to_string(position);
}

KW_BUILTIN(F_font_get_info) {
    (void)self, (void)other;
    KW_ARGS(1);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) return;
    RValue_NewPlainStruct(&result);
    VXObjectBase* out = result.obj;
    constexpr uint32_t kData = MEMBER_ATTRIBUTES_DATA;
    out->AddNamedReal("ascenderOffset", font->ascenderOffset, kData);
    out->AddNamedReal("ascender", font->ascender, kData);
    out->AddNamedReal("size", font->size, kData);
    out->AddNamedRef("spriteIndex", Ref_MakePayload(kSpriteTag, static_cast<uint32_t>(font->spriteIndex)), kData);
    out->AddNamedReal("texture", font->pageItem ? font->pageItem->texture : font->textureId, kData);
    out->AddNamedString("name", font->name.c_str(), kData);
    out->AddNamedBool("bold", font->bold, kData);
    out->AddNamedBool("italic", font->italic, kData);
    out->AddNamedBool("freetype", font->IsFreeType(), kData);
    out->AddNamedBool("sdfEnabled", font->sdfEnabled, kData);
    out->AddNamedBool("effectsEnabled", font->effectParams.effectsEnabled, kData);
    out->AddNamedReal("sdfSpread", font->sdfSpread, kData);
    RValue effects;
    effects.flags = 0;
    RValue_InitUndefined(&effects);
    font->GetEffectParams(&effects);
    out->AddNamedValue("effectParams", &effects, kData);
    RValue_Release(&effects);

    RValue glyphs;
    glyphs.flags = 0;
    RValue_InitUndefined(&glyphs);
    RValue_NewPlainStruct(&glyphs);
    float itemX = font->pageItem ? font->pageItem->sourceX : 0, itemY = font->pageItem ? font->pageItem->sourceY : 0;
    for (int32_t i = 0; i < font->glyphCount; ++i) {
        const FontGlyph* g = font->glyphs[i];
        RValue entry;
        entry.flags = 0;
        RValue_InitUndefined(&entry);
        RValue_NewPlainStruct(&entry);
        VXObjectBase* e = entry.obj;
        if (font->spriteIndex >= 0) {
            e->AddNamedReal("char", g->w, kData);
        } else {
            e->AddNamedReal("char", g->chr, kData);
            e->AddNamedReal("x", g->x + itemX, kData);
            e->AddNamedReal("y", g->y + itemY, kData);
            e->AddNamedReal("w", g->w, kData);
            e->AddNamedReal("h", g->h, kData);
            e->AddNamedReal("shift", g->shift, kData);
            e->AddNamedReal("offset", g->offset, kData);
            e->AddNamedReal("yoffset", g->yoffset, kData);
            if (g->kerningCount > 0) {
                RValue pairs;
                pairs.flags = 0;
                RValue_InitUndefined(&pairs);
                Array_CreateFromReals(&pairs, 0);
                for (uint16_t k = 0; k < g->kerningCount; ++k) {
                    KerningPair p = g->Kerning()[k];
                    RValue v;
                    v.flags = 0;
                    RValue_InitUndefined(&v);
                    RValue_AssignReal(&v, static_cast<int16_t>(p.chr));
                    Array_AppendValue(&pairs, &v);
                    RValue_AssignReal(&v, p.amount);
                    Array_AppendValue(&pairs, &v);
                }
                e->AddNamedValue("kerning", &pairs, kData);
                RValue_Release(&pairs);
            }
        }
        glyphs.obj->AddNamedValue(GlyphName(g, i).c_str(), &entry, kData);
        RValue_Release(&entry);
    }
    out->AddNamedValue("glyphs", &glyphs, kData);
    RValue_Release(&glyphs);
}

KW_BUILTIN(F_font_get_texture) {
    (void)self, (void)other;
    KW_ARGS(1);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText(kNoTexture);
        return;
    }
    RValue_Release(&result);
    result.ptr = font->pageItem ? static_cast<void*>(font->pageItem)
                                : reinterpret_cast<void*>(static_cast<intptr_t>(font->textureId));
    result.kind = VALUE_PTR;
}

KW_BUILTIN(F_font_get_uvs) {
    (void)self, (void)other;
    KW_ARGS(1);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText(kNoTexture);
        return;
    }
    const TexturePageItem* item = font->pageItem;
    const GR_Texture* texture = item ? GR_Texture_Exists(item->texture) : nullptr;
    if (texture && texture->width > 0 && texture->height > 0) {
        double w = texture->width, h = texture->height;
        Array_CreateFromReals(&result, 4, item->sourceX / w, item->sourceY / h, (item->sourceX + item->sourceWidth) / w,
                              (item->sourceY + item->sourceHeight) / h);
    } else {
        Array_CreateFromReals(&result, 4, 0.0, 0.0, 1.0, 1.0);
    }
}

KW_BUILTIN(F_font_cache_glyph) {
    (void)self, (void)other;
    KW_ARGS(2);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText(kNoTexture);
        return;
    }
    const FontGlyph* g = font->GetGlyph(Arg_GetInt32(args, 1), true);
    if (!g) return;
    float itemX = font->pageItem ? font->pageItem->sourceX : 0, itemY = font->pageItem ? font->pageItem->sourceY : 0;
    RValue_NewPlainStruct(&result);
    result.obj->AddNamedReal("x", g->x + itemX, MEMBER_ATTRIBUTES_DATA);
    result.obj->AddNamedReal("y", g->y + itemY, MEMBER_ATTRIBUTES_DATA);
}

KW_BUILTIN(F_font_enable_sdf) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText("font_enable_sdf() - font not found");
        return;
    }
    if (!font->IsFreeType()) {
        RaiseRuntimeErrorText("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for "
                              "freetype fonts added using font_add()");
        return;
    }
    font->SetSDF(Arg_GetBool(args, 1));
}

KW_BUILTIN(F_font_get_sdf_enabled) {
    (void)self, (void)other;
    KW_ARGS(1);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText("font_get_sdf_enabled() - font not found");
        return;
    }
    RValue_AssignReal(&result, font->sdfEnabled ? 1 : 0);
}

KW_BUILTIN(F_font_sdf_spread) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText("font_sdf_spread() - font not found");
        return;
    }
    if (!font->IsFreeType()) {
        RaiseRuntimeErrorText(
            "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
        return;
    }
    int32_t spread = Arg_GetInt32(args, 1);
    if (spread < 2 || spread > 32) {
        g_DebugConsole.Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                              spread, 2, 32);
        return;
    }
    font->SetSDFSpread(spread);
}

KW_BUILTIN(F_font_get_sdf_spread) {
    (void)self, (void)other;
    KW_ARGS(1);
    CFontKW* font = Font_GetObject(FontArg(args, 0));
    if (!font) {
        RaiseRuntimeErrorText("font_get_sdf_spread() - font not found");
        return;
    }
    RValue_AssignReal(&result, font->sdfSpread);
}

KW_BUILTIN(F_font_enable_effects) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    CFontKW* font = Font_GetObject(Arg_GetInt32(args, 0));
    if (!font) {
        RaiseRuntimeErrorText("font_enable_effects() - font not found");
        return;
    }
    font->effectParams.effectsEnabled = Arg_GetBool(args, 1);
    if (argc > 2 && RValue_Kind(&args[2]) == VALUE_OBJECT) font->SetEffectParams(args[2].obj);
}

// ---- Measuring --------------------------------------------------------------------------------

// A real clamped to the 32-bit range and truncated.
int32_t ClampedInt(double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }

KW_BUILTIN(F_string_width) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, Text_StringWidth(Arg_GetString(args, 0), -1, 0));
}

KW_BUILTIN(F_string_width_ext) {
    (void)self, (void)other;
    KW_ARGS(3);
    const char* text = Arg_GetString(args, 0);
    (void)ClampedInt(Arg_GetReal(args, 1)); // read, not used
    RValue_AssignReal(&result, Text_StringWidth(text, ClampedInt(Arg_GetReal(args, 2)), 0));
}

KW_BUILTIN(F_string_height) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, Text_StringHeight(Arg_GetString(args, 0), -1, -1));
}

KW_BUILTIN(F_string_height_ext) {
    (void)self, (void)other;
    KW_ARGS(3);
    const char* text = Arg_GetString(args, 0);
    int32_t separation = ClampedInt(Arg_GetReal(args, 1));
    RValue_AssignReal(&result, Text_StringHeight(text, separation, ClampedInt(Arg_GetReal(args, 2))));
}

const Row kTextDraw[] = {
    {"draw_text", F_draw_text, 3},
    {"draw_text_ext", F_draw_text_ext, 5},
    {"draw_text_colour", F_draw_text_colour, 8},
    {"draw_text_color", F_draw_text_colour, 8},
    {"draw_text_ext_colour", F_draw_text_ext_colour, 10},
    {"draw_text_ext_color", F_draw_text_ext_colour, 10},
    {"draw_text_transformed", F_draw_text_transformed, 6},
    {"draw_text_ext_transformed", F_draw_text_ext_transformed, 8},
    {"draw_text_transformed_colour", F_draw_text_transformed_colour, 11},
    {"draw_text_transformed_color", F_draw_text_transformed_colour, 11},
    {"draw_text_ext_transformed_colour", F_draw_text_ext_transformed_colour, 13},
    {"draw_text_ext_transformed_color", F_draw_text_ext_transformed_colour, 13},
};

const Row kFont[] = {
    {"font_get_info", F_font_get_info, 1},
    {"font_get_texture", F_font_get_texture, 1},
    {"font_get_uvs", F_font_get_uvs, 2},
    {"font_cache_glyph", F_font_cache_glyph, 2},
    {"font_enable_sdf", F_font_enable_sdf, 2},
    {"font_get_sdf_enabled", F_font_get_sdf_enabled, 1},
    {"font_sdf_spread", F_font_sdf_spread, 2},
    {"font_get_sdf_spread", F_font_get_sdf_spread, 1},
    {"font_enable_effects", F_font_enable_effects, 2},
};

const Row kString[] = {
    {"string_width", F_string_width, 1},
    {"string_width_ext", F_string_width_ext, 3},
    {"string_height", F_string_height, 1},
    {"string_height_ext", F_string_height_ext, 3},
};

}  // namespace

namespace graphicsfn {
RowList TextDrawRows() { return Rows(kTextDraw); }
RowList FontRows() { return Rows(kFont); }
RowList StringRows() { return Rows(kString); }
}  // namespace graphicsfn
