// The draw-state and colour built-ins: colour and alpha, circle precision, font and alignment,
// the corner-id and automatic-draw switches, the vector and skeleton switches, and the colour
// conversions.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/Graphics_Colour.h"

namespace {

constexpr int32_t kFontTag = 0x1000006;

float UnitClamp(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// ---- Colour and alpha -------------------------------------------------------------------------

KW_BUILTIN(F_draw_set_colour) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    GR_SetDrawColour(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_draw_get_colour) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(g_DrawColour & 0xFFFFFFu));
}

KW_BUILTIN(F_draw_set_alpha) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    GR_SetDrawAlpha(Arg_GetFloat(args, 0));
}

KW_BUILTIN(F_draw_get_alpha) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(GR_GetDrawAlpha()));
}

// ---- Circle precision -------------------------------------------------------------------------

KW_BUILTIN(F_draw_set_circle_precision) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_draw_get_circle_precision) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, g_CirclePrecision);
}

// ---- Font and alignment -----------------------------------------------------------------------

KW_BUILTIN(F_draw_set_font) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Font_SetCurrent(int32_t(Arg_GetRefOrIndex(args, 0, kFontTag, false)));
}

KW_BUILTIN(F_draw_get_font) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(kFontTag, uint32_t(Font_GetCurrent()));
    result.kind = VALUE_REF;
}

KW_BUILTIN(F_draw_set_halign) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Text_SetHAlign(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_draw_set_valign) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Text_SetVAlign(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_draw_get_halign) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Text_GetHAlign());
}

KW_BUILTIN(F_draw_get_valign) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Text_GetVAlign());
}

// ---- Switches ---------------------------------------------------------------------------------

// A bool switch set from the first argument.
template <bool* Flag>
KW_BUILTIN(F_enable) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    *Flag = Arg_GetBool(args, 0);
}

template <bool* Flag>
KW_BUILTIN(F_get_enabled) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignBool(&result, *Flag);
}

template <float* Level>
KW_BUILTIN(F_set_level) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    *Level = UnitClamp(Arg_GetFloat(args, 0));
}

template <float* Level>
KW_BUILTIN(F_get_level) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(*Level));
}

// ---- Colours ----------------------------------------------------------------------------------

template <int32_t (*Channel)(int32_t)>
KW_BUILTIN(F_colour_get_channel) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, Channel(Arg_GetInt32(args, 0)));
}

template <float HSVColour::*Component>
KW_BUILTIN(F_colour_get_hsv) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, double(Colour_GetHSV(Arg_GetInt32(args, 0)).*Component));
}

KW_BUILTIN(F_make_colour_rgb) {
    (void)self, (void)other;
    KW_ARGS(3);
    int32_t red = Arg_GetInt32(args, 0), green = Arg_GetInt32(args, 1), blue = Arg_GetInt32(args, 2);
    // Channels are not masked: one above 255 carries into the next, a negative one borrows.
    // Wrapping 32-bit arithmetic, done unsigned so that it is defined.
    uint32_t packed = (uint32_t(blue) * 256u + uint32_t(green)) * 256u + uint32_t(red);
    RValue_AssignReal(&result, int32_t(packed));
}

KW_BUILTIN(F_make_colour_hsv) {
    (void)self, (void)other;
    KW_ARGS(3);
    HSVColour hsv(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
    RValue_AssignReal(&result, hsv.ToRGB());
}

KW_BUILTIN(F_merge_colour) {
    (void)self, (void)other;
    KW_ARGS(3);
    int32_t a = Arg_GetInt32(args, 0), b = Arg_GetInt32(args, 1);
    RValue_AssignReal(&result, Colour_Merge(a, b, Arg_GetFloat(args, 2)));
}

using namespace graphicsfn;

const Row kDrawState[] = {
    {"draw_set_colour", F_draw_set_colour, 1},
    {"draw_set_color", F_draw_set_colour, 1},
    {"draw_get_colour", F_draw_get_colour, 0},
    {"draw_get_color", F_draw_get_colour, 0},
    {"draw_set_alpha", F_draw_set_alpha, 1},
    {"draw_get_alpha", F_draw_get_alpha, 0},
    {"draw_set_circle_precision", F_draw_set_circle_precision, 1},
    {"draw_get_circle_precision", F_draw_get_circle_precision, 0},
    {"draw_set_font", F_draw_set_font, 1},
    {"draw_get_font", F_draw_get_font, 0},
    {"draw_set_halign", F_draw_set_halign, 1},
    {"draw_set_valign", F_draw_set_valign, 1},
    {"draw_get_halign", F_draw_get_halign, 0},
    {"draw_get_valign", F_draw_get_valign, 0},
    {"draw_enable_drawevent", F_enable<&g_DrawEventEnabled>, 1},
    {"draw_enable_svg_aa", F_enable<&g_SvgAAEnabled>, 1},
    {"draw_enable_swf_aa", F_enable<&g_SwfAAEnabled>, 1},
    {"draw_set_svg_aa_level", F_set_level<&g_SvgAALevel>, 1},
    {"draw_set_swf_aa_level", F_set_level<&g_SwfAALevel>, 1},
    {"draw_get_svg_aa_level", F_get_level<&g_SvgAALevel>, 0},
    {"draw_get_swf_aa_level", F_get_level<&g_SwfAALevel>, 0},
    {"draw_enable_skeleton_blend_override", F_enable<&g_SkeletonBlendOverride>, 1},
    {"draw_enable_skeleton_blendmodes", F_enable<&g_SkeletonBlendModes>, 1},
    {"draw_get_enable_skeleton_blend_override", F_get_enabled<&g_SkeletonBlendOverride>, 0},
    {"draw_get_enable_skeleton_blendmodes", F_get_enabled<&g_SkeletonBlendModes>, 0},
};

const Row kColour[] = {
    {"colour_get_red", F_colour_get_channel<Colour_GetRed>, 1},
    {"color_get_red", F_colour_get_channel<Colour_GetRed>, 1},
    {"colour_get_green", F_colour_get_channel<Colour_GetGreen>, 1},
    {"color_get_green", F_colour_get_channel<Colour_GetGreen>, 1},
    {"colour_get_blue", F_colour_get_channel<Colour_GetBlue>, 1},
    {"color_get_blue", F_colour_get_channel<Colour_GetBlue>, 1},
    {"colour_get_hue", F_colour_get_hsv<&HSVColour::hue>, 1},
    {"color_get_hue", F_colour_get_hsv<&HSVColour::hue>, 1},
    {"colour_get_saturation", F_colour_get_hsv<&HSVColour::saturation>, 1},
    {"color_get_saturation", F_colour_get_hsv<&HSVColour::saturation>, 1},
    {"colour_get_value", F_colour_get_hsv<&HSVColour::value>, 1},
    {"color_get_value", F_colour_get_hsv<&HSVColour::value>, 1},
    {"make_colour_rgb", F_make_colour_rgb, 3},
    {"make_color_rgb", F_make_colour_rgb, 3},
    {"make_colour_hsv", F_make_colour_hsv, 3},
    {"make_color_hsv", F_make_colour_hsv, 3},
    {"merge_colour", F_merge_colour, 3},
    {"merge_color", F_merge_colour, 3},
};

const Row kCornerId[] = {
    {"shader_enable_corner_id", F_enable<&g_ShaderCornerId>, 1},
};

}  // namespace

namespace graphicsfn {
RowList DrawStateRows() { return Rows(kDrawState); }
RowList ColourRows() { return Rows(kColour); }
RowList CornerIdRows() { return Rows(kCornerId); }
}  // namespace graphicsfn
