// The surface built-ins: the surface stack and queries. Drawing, pixel access and copies are in
// Function_Graphics_SurfaceDraw.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Runner/Runner_Form.h"

namespace {

constexpr int32_t kSurfaceTag = 0x8000004;
constexpr int32_t kGraphicsEvents = 4;
constexpr int32_t kMaxResize = 8192;
constexpr int32_t kDefaultFormat = 6;  // rgba8unorm

// A surface argument: a surface reference or a number; anything else is a type error.
int32_t SurfaceArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndexChecked(args, i, kSurfaceTag, nullptr, true, false);
}

KW_BUILTIN(F_surface_create) {
    (void)self, (void)other;
    KW_ARGS(3);
    int32_t width = Arg_GetInt32(args, 0), height = Arg_GetInt32(args, 1);
    if (width <= 0 || height <= 0) {
        RaiseRuntimeErrorText("Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    int32_t format = kDefaultFormat;
    if (argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED) format = Arg_GetInt32(args, 2);
    if (!SurfaceFormat_IsCreatable(format)) {
        RaiseRuntimeError("Surface can't be created with format %d\n", format);
        return;
    }
    if (!GR_SurfaceFormatSupported(format)) {
        RaiseRuntimeError("Platform doesn't support surface created with format %d\n", format);
        return;
    }
    int32_t id = Surface_Create(width, height, -1, format);
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(kSurfaceTag, uint32_t(id));
    result.kind = VALUE_REF;
    if (!g_NoDebug) Debug_AddEvent(kGraphicsEvents, "Create %ix%i surface (id %i)", width, height, id);
}

KW_BUILTIN(F_surface_create_ext) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, -1.0);
    RaiseRuntimeErrorText("surface_create_ext() not supported");
}

KW_BUILTIN(F_surface_free) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    if (RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
    int32_t id = SurfaceArg(args, 0);
    if (id < 0) return;
    if (Surface_IsInUse(id)) {
        RaiseRuntimeErrorText("Surface in use via surface_set_target(). It can not be freed until it has been removed "
                              "from the surface stack.");
        return;
    }
    Surface_Free(id, false);
    if (!g_NoDebug) Debug_AddEvent(kGraphicsEvents, "Free surface (id %i)", id);
}

KW_BUILTIN(F_surface_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t id = int32_t(Arg_GetRefOrIndex(args, 0, kSurfaceTag, true));
    RValue_AssignReal(&result, Surface_Exists(id) ? 1.0 : 0.0);
}

KW_BUILTIN(F_surface_resize) {
    (void)self, (void)other;
    KW_ARGS(3);
    int32_t id = SurfaceArg(args, 0);
    int32_t width = Arg_GetInt32(args, 1), height = Arg_GetInt32(args, 2);
    if (width < 1 || height < 1 || width > kMaxResize || height > kMaxResize) {
        RaiseRuntimeErrorText("Invalid surface dimensions");
        return;
    }
    if (id == g_ApplicationSurface) {
        // The room draw pass applies it at its next frame.
        g_ApplicationSurfaceResizeWidth = width;
        g_ApplicationSurfaceResizeHeight = height;
        g_ApplicationSurfaceResizePending = true;
        RValue_AssignReal(&result, 1.0);
        return;
    }
    if (!Surface_Exists(id)) {
        RaiseRuntimeErrorText("Surface does not exist");
        return;
    }
    if (!Surface_Resize(id, width, height)) return;
    RValue_AssignReal(&result, 1.0);
    if (!g_NoDebug) Debug_AddEvent(kGraphicsEvents, "Resize surface to %ix%i (id %i)", width, height, id);
}

template <int32_t (*Query)(int32_t)>
void RealQuery(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    RValue_AssignReal(&result, double(Query(SurfaceArg(args, 0))));
}

template <int32_t (*Query)(int32_t)>
void TextureQuery(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    RValue_AssignInt64(&result, Query(SurfaceArg(args, 0)));
}

KW_BUILTIN(F_surface_format_is_supported) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t format = Arg_GetInt32(args, 0);
    RValue_AssignReal(&result, SurfaceFormat_IsCreatable(format) && GR_SurfaceFormatSupported(format) ? 1.0 : 0.0);
}

KW_BUILTIN(F_surface_has_depth) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t id = SurfaceArg(args, 0);
    if (!Surface_Exists(id)) {
        RaiseRuntimeErrorText("surface_has_depth() - surface does not exist!");
        return;
    }
    RValue_AssignBool(&result, Surface_HasDepth(id));
}

KW_BUILTIN(F_surface_depth_disable) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    g_SurfaceDepthEnabled = !Arg_GetBool(args, 0);
}

KW_BUILTIN(F_surface_get_depth_disable) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, g_SurfaceDepthEnabled ? 0.0 : 1.0);
}

KW_BUILTIN(F_surface_set_target) {
    (void)self, (void)other;
    KW_ARGS(2);
    int32_t surface = SurfaceArg(args, 0);
    int32_t depth = argc >= 2 ? SurfaceArg(args, 1) : surface;
    RValue_AssignReal(&result, Surface_SetTarget(0, surface, depth) ? 1.0 : 0.0);
}

KW_BUILTIN(F_surface_set_target_ext) {
    (void)self, (void)other;
    KW_ARGS(2);
    int32_t stage = Arg_GetInt32(args, 0);
    RValue_AssignReal(&result, Surface_SetTarget(stage, SurfaceArg(args, 1), -1) ? 1.0 : 0.0);
}

KW_BUILTIN(F_surface_reset_target) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Surface_ResetTarget() ? 1.0 : 0.0);
}

KW_BUILTIN(F_surface_get_target) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Surface_GetTarget());
}

KW_BUILTIN(F_surface_get_target_ext) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, Surface_GetTargetExt(Arg_GetInt32(args, 0)));
}

KW_BUILTIN(F_surface_get_target_depth) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Surface_GetTargetDepth());
}

using graphicsfn::Row;

const Row kSurface[] = {
    {"surface_create", F_surface_create, -1},
    {"surface_create_ext", F_surface_create_ext, 3},
    {"surface_free", F_surface_free, 1},
    {"surface_exists", F_surface_exists, 1},
    {"surface_resize", F_surface_resize, 3},
    {"surface_get_width", RealQuery<Surface_GetWidth>, 1},
    {"surface_get_height", RealQuery<Surface_GetHeight>, 1},
    {"surface_get_format", RealQuery<Surface_GetFormat>, 1},
    {"surface_format_is_supported", F_surface_format_is_supported, 1},
    {"surface_get_texture", TextureQuery<Surface_GetTexture>, 1},
    {"surface_get_texture_depth", TextureQuery<Surface_GetDepthTexture>, 1},
    {"surface_has_depth", F_surface_has_depth, 1},
    {"surface_depth_disable", F_surface_depth_disable, 1},
    {"surface_get_depth_disable", F_surface_get_depth_disable, 0},
    {"surface_set_target", F_surface_set_target, -1},
    {"surface_set_target_ext", F_surface_set_target_ext, 2},
    {"surface_reset_target", F_surface_reset_target, 0},
    {"surface_get_target", F_surface_get_target, 0},
    {"surface_get_target_ext", F_surface_get_target_ext, 1},
    {"surface_get_target_depth", F_surface_get_target_depth, 0},
};

}  // namespace

namespace graphicsfn {
RowList SurfaceRows() { return Rows(kSurface); }
}  // namespace graphicsfn
