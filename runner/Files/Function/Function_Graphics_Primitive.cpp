// The primitive drawing built-ins. draw_path is built (the path draws itself); the other rows are
// stand-ins until primitive drawing lands: each keeps its name at its index and answers undefined.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Path/Path_Main.h"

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

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kPrimitive[] = {
    {"draw_point", NotBuiltYet, 2},
    {"draw_point_colour", NotBuiltYet, 3},
    {"draw_point_color", NotBuiltYet, 3},
    {"draw_line", NotBuiltYet, 4},
    {"draw_line_colour", NotBuiltYet, 6},
    {"draw_line_color", NotBuiltYet, 6},
    {"draw_line_width", NotBuiltYet, 5},
    {"draw_line_width_colour", NotBuiltYet, 7},
    {"draw_line_width_color", NotBuiltYet, 7},
    {"draw_arrow", NotBuiltYet, 5},
    {"draw_rectangle", NotBuiltYet, 5},
    {"draw_rectangle_colour", NotBuiltYet, 9},
    {"draw_rectangle_color", NotBuiltYet, 9},
    {"draw_roundrect", NotBuiltYet, 5},
    {"draw_roundrect_ext", NotBuiltYet, 7},
    {"draw_roundrect_colour", NotBuiltYet, 7},
    {"draw_roundrect_color", NotBuiltYet, 7},
    {"draw_roundrect_colour_ext", NotBuiltYet, 9},
    {"draw_roundrect_color_ext", NotBuiltYet, 9},
    {"draw_circle", NotBuiltYet, 4},
    {"draw_circle_colour", NotBuiltYet, 6},
    {"draw_circle_color", NotBuiltYet, 6},
    {"draw_ellipse", NotBuiltYet, 5},
    {"draw_ellipse_colour", NotBuiltYet, 7},
    {"draw_ellipse_color", NotBuiltYet, 7},
    {"draw_triangle", NotBuiltYet, 7},
    {"draw_triangle_colour", NotBuiltYet, 10},
    {"draw_triangle_color", NotBuiltYet, 10},
    {"draw_button", NotBuiltYet, 5},
    {"draw_healthbar", NotBuiltYet, 11},
    {"draw_path", F_draw_path, 4},
    {"draw_primitive_begin", NotBuiltYet, 1},
    {"draw_primitive_begin_texture", NotBuiltYet, 2},
    {"draw_primitive_end", NotBuiltYet, 0},
    {"draw_vertex", NotBuiltYet, 2},
    {"draw_vertex_colour", NotBuiltYet, 4},
    {"draw_vertex_color", NotBuiltYet, 4},
    {"draw_vertex_texture", NotBuiltYet, 4},
    {"draw_vertex_texture_colour", NotBuiltYet, 6},
    {"draw_vertex_texture_color", NotBuiltYet, 6},
    {"draw_clear", NotBuiltYet, 1},
    {"draw_clear_alpha", NotBuiltYet, 2},
    {"draw_clear_depth", NotBuiltYet, 1},
    {"draw_clear_stencil", NotBuiltYet, 1},
    {"draw_clear_ext", NotBuiltYet, -1},
    {"draw_getpixel", NotBuiltYet, 2},
    {"draw_getpixel_ext", NotBuiltYet, 2},
};

}  // namespace

namespace graphicsfn {
RowList PrimitiveRows() { return Rows(kPrimitive); }
}  // namespace graphicsfn
