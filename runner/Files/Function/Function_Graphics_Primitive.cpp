// The primitive drawing built-ins. draw_path and the clears are built (the path draws itself); the
// shape, list and pixel rows are stand-ins until primitive drawing lands: each keeps its name at
// its index and answers undefined.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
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

// Flags of GR_ClearTarget.
constexpr uint32_t kClearColour = 1, kClearDepth = 2, kClearStencil = 4;

void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    GR_Batch_Flush();
    GR_ClearTarget(colour, depth, stencil, flags);
}

uint32_t WithAlpha(int32_t colour, float alpha) {
    return (uint32_t(colour) & 0xFFFFFFu) | (uint32_t(ClampUnitToByte(alpha)) << 24);
}

KW_BUILTIN(F_draw_clear) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Clear(uint32_t(Arg_GetInt32(args, 0)) | 0xFF000000u, 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
}

KW_BUILTIN(F_draw_clear_alpha) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    Clear(WithAlpha(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1)), 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
}

KW_BUILTIN(F_draw_clear_depth) {
    (void)result, (void)self, (void)other;
    if (argc != 1) {
        RaiseRuntimeErrorText("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    Clear(0, Arg_GetFloat(args, 0), 0, kClearDepth);
}

KW_BUILTIN(F_draw_clear_stencil) {
    (void)result, (void)self, (void)other;
    if (argc != 1) {
        RaiseRuntimeErrorText("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    Clear(0, 1.0f, uint32_t(Arg_GetInt32(args, 0)), kClearStencil);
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
    uint32_t colour = given(0) ? WithAlpha(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1)) : 0u;
    float depth = given(2) ? Arg_GetFloat(args, 2) : 1.0f;
    uint32_t stencil = given(3) ? uint32_t(Arg_GetInt32(args, 3)) : 0u;
    Clear(colour, depth, stencil, flags);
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
    {"draw_clear", F_draw_clear, 1},
    {"draw_clear_alpha", F_draw_clear_alpha, 2},
    {"draw_clear_depth", F_draw_clear_depth, 1},
    {"draw_clear_stencil", F_draw_clear_stencil, 1},
    {"draw_clear_ext", F_draw_clear_ext, -1},
    {"draw_getpixel", NotBuiltYet, 2},
    {"draw_getpixel_ext", NotBuiltYet, 2},
};

}  // namespace

namespace graphicsfn {
RowList PrimitiveRows() { return Rows(kPrimitive); }
}  // namespace graphicsfn
