// The primitive drawing built-ins: shapes, paths, the primitive list, clears and pixel reads.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Win32/Win32_GameState.h"

namespace {

constexpr int32_t kPathTag = 0x1000004;

KW_BUILTIN(F_draw_path) {
    (void)result, (void)self, (void)other;
    KW_ARGS(4);
    int64_t index = Arg_GetRefOrIndex(args, 0, kPathTag, false);
    CPathAsset* path = index >= 0 && index <= INT32_MAX ? Path_GetByIndex(int32_t(index)) : nullptr;
    if (!path) {
        RaiseRuntimeErrorText("Trying to drawn non-existing path.");
        return;
    }
    path->Draw(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetBool(args, 3));
}

// Flags of GR_ClearTarget.
constexpr uint32_t kClearColour = 1, kClearDepth = 2, kClearStencil = 4;

KW_BUILTIN(F_draw_clear) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Draw_Clear(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_draw_clear_alpha) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    Draw_ClearAlpha(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

KW_BUILTIN(F_draw_clear_depth) {
    (void)result, (void)self, (void)other;
    if (argc != 1) {
        RaiseRuntimeErrorText("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    Draw_ClearDepth(Arg_GetFloat(args, 0));
}

KW_BUILTIN(F_draw_clear_stencil) {
    (void)result, (void)self, (void)other;
    if (argc != 1) {
        RaiseRuntimeErrorText("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    Draw_ClearStencil(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_draw_clear_ext) {
    (void)result, (void)self, (void)other;
    auto given = [&](int i) { return i < argc && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
    if (given(0) && !given(1)) {
        RaiseRuntimeErrorText("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
        return;
    }
    if (given(1) && !given(0)) {
        RaiseRuntimeErrorText("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
        return;
    }
    uint32_t flags = (given(0) ? kClearColour : 0u) | (given(2) ? kClearDepth : 0u) | (given(3) ? kClearStencil : 0u);
    uint32_t colour = given(0) ? ColourWithAlpha(uint32_t(Arg_GetInt32(args, 0)), uint32_t(ClampUnitToByte(Arg_GetFloat(args, 1))))
                               : 0u;
    float depth = given(2) ? Arg_GetFloat(args, 2) : 1.0f;
    int32_t stencil = given(3) ? Arg_GetInt32(args, 3) : 0;
    Draw_ClearExt(colour, depth, stencil, flags);
}

// Shorthands for the shape built-ins, whose arguments are all read by position.
float F(const RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
int32_t C(const RValue* args, int32_t i) { return Arg_GetInt32(args, i); }
bool B(const RValue* args, int32_t i) { return Arg_GetBool(args, i); }

#define KW_SHAPE(name, count, body)                  \
    KW_BUILTIN(name) {                               \
        (void)result, (void)self, (void)other;       \
        KW_ARGS(count);                              \
        body;                                        \
    }

KW_SHAPE(F_draw_point, 2, Draw_Point(F(args, 0), F(args, 1)))
KW_SHAPE(F_draw_point_colour, 3, Draw_PointColour(F(args, 0), F(args, 1), C(args, 2)))
KW_SHAPE(F_draw_line, 4, Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3)))
KW_SHAPE(F_draw_line_colour, 6, Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5)))
KW_SHAPE(F_draw_line_width, 5, Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)))
KW_SHAPE(F_draw_line_width_colour, 7,
         Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), C(args, 6)))
KW_SHAPE(F_draw_arrow, 5, Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)))
KW_SHAPE(F_draw_rectangle, 5, Draw_Rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)))
KW_SHAPE(F_draw_rectangle_colour, 9,
         Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), C(args, 6),
                              C(args, 7), B(args, 8)))
// The plain forms draw corners 10 x 10; the _ext form reads its outline as a number.
KW_SHAPE(F_draw_roundrect, 5, Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, B(args, 4)))
KW_SHAPE(F_draw_roundrect_ext, 7,
         Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6) > 0.0f))
KW_SHAPE(F_draw_roundrect_colour, 7,
         Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, C(args, 4), C(args, 5),
                              B(args, 6)))
KW_SHAPE(F_draw_roundrect_colour_ext, 9,
         Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                              C(args, 7), B(args, 8)))
KW_SHAPE(F_draw_circle, 4, Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3)))
KW_SHAPE(F_draw_circle_colour, 6,
         Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4), B(args, 5)))
KW_SHAPE(F_draw_ellipse, 5, Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)))
KW_SHAPE(F_draw_ellipse_colour, 7,
         Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), B(args, 6)))
// draw_triangle reads its outline as a number, the colour form as a boolean.
KW_SHAPE(F_draw_triangle, 7,
         Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6) > 0.0f))
KW_SHAPE(F_draw_triangle_colour, 10,
         Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                             C(args, 7), C(args, 8), B(args, 9)))
KW_SHAPE(F_draw_button, 5, Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4)))
KW_SHAPE(F_draw_healthbar, 11,
         Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), C(args, 6),
                        int32_t(Colour_Merge(C(args, 6), C(args, 7), 0.5f)), C(args, 7), C(args, 8), B(args, 9),
                        B(args, 10)))
KW_SHAPE(F_draw_primitive_begin, 1, Prim_Begin(C(args, 0)))
KW_BUILTIN(F_draw_primitive_end) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Prim_End();
}
KW_SHAPE(F_draw_vertex, 2, Prim_AddVertex(F(args, 0), F(args, 1)))
KW_SHAPE(F_draw_vertex_colour, 4, Prim_AddVertexColour(F(args, 0), F(args, 1), C(args, 2), F(args, 3)))
KW_SHAPE(F_draw_vertex_texture, 4, Prim_AddVertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3)))
KW_SHAPE(F_draw_vertex_texture_colour, 6,
         Prim_AddVertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5)))

#undef KW_SHAPE

KW_BUILTIN(F_draw_primitive_begin_texture) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    if (!Prim_BeginTexture(Arg_GetInt32(args, 0), Arg_GetNumberOrPointer(args, 1)))
        RaiseRuntimeErrorText("Illegal texture supplied.");
}

// The pixel under a room position, through the port of the view being drawn.
void ReadPixel(const RValue* args, RValue* out) {
    int32_t wx = 0, wy = 0;
    Port_RoomToWindow(g_CurrentView, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &wx, &wy);
    Draw_GetPixelExt(wx, wy, out);
}

KW_BUILTIN(F_draw_getpixel_ext) {
    (void)self, (void)other;
    KW_ARGS(2);
    ReadPixel(args, &result);
}

// As draw_getpixel_ext without alpha: the colour's low three bytes, or the first three reals.
KW_BUILTIN(F_draw_getpixel) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue pixel;
    pixel.flags = 0;
    RValue_InitReal(&pixel, 0.0);
    ReadPixel(args, &pixel);
    if (RValue_Kind(&pixel) == VALUE_ARRAY) {
        double channels[3] = {};
        for (int32_t i = 0; i < 3; ++i)
            if (RValue* element = RValue_PeekArrayElement(&pixel, i)) channels[i] = RValue_AsReal(element);
        RValue_Release(&result);
        Array_CreateFromReals(&result, 3, channels[0], channels[1], channels[2]);
    } else {
        RValue_AssignReal(&result, double(uint32_t(RValue_AsReal(&pixel)) & 0xFFFFFFu));
    }
    RValue_Release(&pixel);
}

using graphicsfn::Row;

const Row kPrimitive[] = {
    {"draw_point", F_draw_point, 2},
    {"draw_point_colour", F_draw_point_colour, 3},
    {"draw_point_color", F_draw_point_colour, 3},
    {"draw_line", F_draw_line, 4},
    {"draw_line_colour", F_draw_line_colour, 6},
    {"draw_line_color", F_draw_line_colour, 6},
    {"draw_line_width", F_draw_line_width, 5},
    {"draw_line_width_colour", F_draw_line_width_colour, 7},
    {"draw_line_width_color", F_draw_line_width_colour, 7},
    {"draw_arrow", F_draw_arrow, 5},
    {"draw_rectangle", F_draw_rectangle, 5},
    {"draw_rectangle_colour", F_draw_rectangle_colour, 9},
    {"draw_rectangle_color", F_draw_rectangle_colour, 9},
    {"draw_roundrect", F_draw_roundrect, 5},
    {"draw_roundrect_ext", F_draw_roundrect_ext, 7},
    {"draw_roundrect_colour", F_draw_roundrect_colour, 7},
    {"draw_roundrect_color", F_draw_roundrect_colour, 7},
    {"draw_roundrect_colour_ext", F_draw_roundrect_colour_ext, 9},
    {"draw_roundrect_color_ext", F_draw_roundrect_colour_ext, 9},
    {"draw_circle", F_draw_circle, 4},
    {"draw_circle_colour", F_draw_circle_colour, 6},
    {"draw_circle_color", F_draw_circle_colour, 6},
    {"draw_ellipse", F_draw_ellipse, 5},
    {"draw_ellipse_colour", F_draw_ellipse_colour, 7},
    {"draw_ellipse_color", F_draw_ellipse_colour, 7},
    {"draw_triangle", F_draw_triangle, 7},
    {"draw_triangle_colour", F_draw_triangle_colour, 10},
    {"draw_triangle_color", F_draw_triangle_colour, 10},
    {"draw_button", F_draw_button, 5},
    {"draw_healthbar", F_draw_healthbar, 11},
    {"draw_path", F_draw_path, 4},
    {"draw_primitive_begin", F_draw_primitive_begin, 1},
    {"draw_primitive_begin_texture", F_draw_primitive_begin_texture, 2},
    {"draw_primitive_end", F_draw_primitive_end, 0},
    {"draw_vertex", F_draw_vertex, 2},
    {"draw_vertex_colour", F_draw_vertex_colour, 4},
    {"draw_vertex_color", F_draw_vertex_colour, 4},
    {"draw_vertex_texture", F_draw_vertex_texture, 4},
    {"draw_vertex_texture_colour", F_draw_vertex_texture_colour, 6},
    {"draw_vertex_texture_color", F_draw_vertex_texture_colour, 6},
    {"draw_clear", F_draw_clear, 1},
    {"draw_clear_alpha", F_draw_clear_alpha, 2},
    {"draw_clear_depth", F_draw_clear_depth, 1},
    {"draw_clear_stencil", F_draw_clear_stencil, 1},
    {"draw_clear_ext", F_draw_clear_ext, -1},
    {"draw_getpixel", F_draw_getpixel, 2},
    {"draw_getpixel_ext", F_draw_getpixel_ext, 2},
};

}  // namespace

namespace graphicsfn {
RowList PrimitiveRows() { return Rows(kPrimitive); }
}  // namespace graphicsfn
