// The surface built-ins that use a surface's contents: the draw_surface family, one pixel read
// back, saves as PNG (to a file or into a buffer) and copies between surfaces.
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kSurfaceTag = 0x8000004;
constexpr uint32_t kWhite = 0xFFFFFF;

// A live surface, or -1 after "Trying to use non-existing surface." (errors suppressed).
int32_t LiveSurface(const RValue* args, int32_t i) {
    int32_t id = Arg_GetRefIndexChecked(args, i, kSurfaceTag, nullptr, true, false);
    if (Surface_Exists(id)) return id;
    RaiseRuntimeError("Trying to use non-existing surface.");
    return -1;
}

uint32_t Colour(const RValue* args, int32_t i) { return uint32_t(Arg_GetInt32(args, i)); }

KW_BUILTIN(F_draw_surface) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfaceSimple(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_draw_surface_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(8);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfaceExt(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                    Arg_GetFloat(args, 5), Colour(args, 6), Arg_GetFloat(args, 7));
}

KW_BUILTIN(F_draw_surface_stretched) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfaceStretched(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4), kWhite, GR_GetDrawAlpha());
}

KW_BUILTIN(F_draw_surface_stretched_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(7);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfaceStretched(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4), Colour(args, 5), Arg_GetFloat(args, 6));
}

KW_BUILTIN(F_draw_surface_part) {
    (void)self, (void)other, (void)result;
    KW_ARGS(7);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfacePart(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                     Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), 1, 1, kWhite, GR_GetDrawAlpha());
}

KW_BUILTIN(F_draw_surface_part_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(11);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfacePart(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                     Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                     Colour(args, 9), Arg_GetFloat(args, 10));
}

KW_BUILTIN(F_draw_surface_general) {
    (void)self, (void)other, (void)result;
    KW_ARGS(15);
    int32_t id = LiveSurface(args, 0);
    Draw_SurfaceGeneral(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                        Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7),
                        Arg_GetFloat(args, 8), Arg_GetFloat(args, 9), Colour(args, 10), Colour(args, 11),
                        Colour(args, 12), Colour(args, 13), Arg_GetFloat(args, 14));
}

// The tiled draws cover the current room; with no room they do nothing, not even the check.
void DrawTiled(RValue* args, float xscale, float yscale, uint32_t colour, float alpha) {
    if (!g_CurrentRoom) return;
    int32_t id = LiveSurface(args, 0);
    Draw_SurfaceTiled(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), xscale, yscale, true, true, 0, 0,
                      float(g_CurrentRoom->width), float(g_CurrentRoom->height), colour, alpha);
}

KW_BUILTIN(F_draw_surface_tiled) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    DrawTiled(args, 1, 1, kWhite, GR_GetDrawAlpha());
}

KW_BUILTIN(F_draw_surface_tiled_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(7);
    DrawTiled(args, Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Colour(args, 5), Arg_GetFloat(args, 6));
}

// ---- Pixels ----

bool PixelFormatReadable(int32_t format) {
    switch (format) {
    case 6: case 9: case 10: case 11: case 12: case 13: case 14: case 15: return true;
    default: return false;
    }
}

KW_BUILTIN(F_surface_getpixel_ext) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_Release(&result);
    RValue_InitReal(&result, 0);
    int32_t id = LiveSurface(args, 0);
    int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    D3DTexture* texture = id >= 0 ? GR_Texture_GetHandle(Surface_GetTexture(id)) : nullptr;
    if (!texture) return;
    if (!PixelFormatReadable(texture->format)) {
        RaiseRuntimeError("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                          SurfaceFormat_Name(texture->format));
        return;
    }
    uint8_t* pixel = D3DTexture_ReadPixels(texture, x, y, 1, 1);
    if (!pixel) return;
    Pixel_ToValue(&result, pixel, texture->format);
    MemoryManager_Free(pixel);
}

KW_BUILTIN(F_surface_getpixel) {
    F_surface_getpixel_ext(result, self, other, argc, args);
    if (RValue_Kind(&result) == VALUE_REAL) {
        double colour = double(int64_t(result.real) & 0xFFFFFF);
        RValue_InitReal(&result, colour);
    } else if (RValue_Kind(&result) == VALUE_ARRAY && Array_GetLength(&result) > 3) {
        RValue* items = result.arr->items;
        double r = items[0].real, g = items[1].real, b = items[2].real;
        Array_CreateFromReals(&result, 3, r, g, b);
    }
}

// ---- Saves ----

bool BufferExists(int32_t id) { return GetBufferByIndex(id) != nullptr; }

void SaveRect(RValue* args, const char* builtin, bool part) {
    const char* file = nullptr;
    IBuffer* buffer = nullptr;
    if (RValue_Kind(&args[1]) == VALUE_STRING) file = Arg_GetString(args, 1);
    else buffer = GetBufferByIndex(Arg_GetRefIndexChecked(args, 1, REFTAG_BUFFER, BufferExists, false, false));
    int32_t id = LiveSurface(args, 0);
    D3DTexture* texture = id >= 0 ? GR_Texture_GetHandle(Surface_GetTexture(id)) : nullptr;
    if (!texture || (!file && !buffer)) return;
    if (texture->format != eSurfaceFormat_RGBA8) {
        RaiseRuntimeError("%s: surface format is %s but must be %s", builtin, SurfaceFormat_Name(texture->format),
                          SurfaceFormat_Name(eSurfaceFormat_RGBA8));
        return;
    }
    int32_t x = 0, y = 0, w = Surface_GetWidth(id), h = Surface_GetHeight(id);
    if (part) x = Arg_GetInt32(args, 2), y = Arg_GetInt32(args, 3), w = Arg_GetInt32(args, 4), h = Arg_GetInt32(args, 5);
    // Parts outside the surface read as zero; a rectangle that misses it gives nothing.
    uint8_t* pixels = D3DTexture_ReadPixels(texture, x, y, w, h);
    if (!pixels) return;
    write_png_file(file, pixels, w, h, file ? nullptr : buffer);
    MemoryManager_Free(pixels);
}

KW_BUILTIN(F_surface_save) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    SaveRect(args, "F_SurfaceSave", false);
}

KW_BUILTIN(F_surface_save_part) {
    (void)self, (void)other, (void)result;
    KW_ARGS(6);
    SaveRect(args, "F_SurfaceSavePart", true);
}

// ---- Copies ----

void CopyRect(RValue* args, bool part) {
    int32_t destination = LiveSurface(args, 0);
    if (destination < 0) return;
    int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    int32_t source = LiveSurface(args, 3);
    if (source < 0) return;
    int32_t left = 0, top = 0, w = Surface_GetWidth(source), h = Surface_GetHeight(source);
    if (part) left = Arg_GetInt32(args, 4), top = Arg_GetInt32(args, 5), w = Arg_GetInt32(args, 6), h = Arg_GetInt32(args, 7);
    D3DTexture* to = GR_Texture_GetHandle(Surface_GetTexture(destination));
    D3DTexture* from = GR_Texture_GetHandle(Surface_GetTexture(source));
    // A surface copied onto itself goes through a copy of its rectangle, so the draw never
    // samples the target it writes.
    int32_t temporary = -1;
    if (from && from == to) {
        uint8_t* pixels = D3DTexture_ReadPixels(from, left, top, w, h);
        if (!pixels) return;
        temporary = GR_Texture_CreateFromPixels(w, h, pixels, w * h * SurfaceFormat_BytesPerPixel(from->format),
                                                from->format, 0);
        MemoryManager_Free(pixels);
        from = GR_Texture_GetHandle(temporary);
        left = top = 0;
    }
    Surface_SetTarget(0, destination, -1);
    g_RenderStateManager.SaveStates();
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    D3DTexture_CopyRect(to, x, y, from, left, top, w, h);
    g_RenderStateManager.RestoreStates(false);
    Surface_ResetTarget();
    if (temporary >= 0) GR_Texture_Free(temporary);
}

KW_BUILTIN(F_surface_copy) {
    (void)self, (void)other, (void)result;
    KW_ARGS(4);
    CopyRect(args, false);
}

KW_BUILTIN(F_surface_copy_part) {
    (void)self, (void)other, (void)result;
    KW_ARGS(8);
    CopyRect(args, true);
}

using graphicsfn::Row;

const Row kSurfaceDraw[] = {
    {"draw_surface", F_draw_surface, 3},
    {"draw_surface_ext", F_draw_surface_ext, 8},
    {"draw_surface_stretched", F_draw_surface_stretched, 5},
    {"draw_surface_stretched_ext", F_draw_surface_stretched_ext, 7},
    {"draw_surface_part", F_draw_surface_part, 7},
    {"draw_surface_part_ext", F_draw_surface_part_ext, 11},
    {"draw_surface_general", F_draw_surface_general, 15},
    {"draw_surface_tiled", F_draw_surface_tiled, 3},
    {"draw_surface_tiled_ext", F_draw_surface_tiled_ext, 7},
};

const Row kSurfaceCopy[] = {
    {"surface_getpixel", F_surface_getpixel, 3},
    {"surface_getpixel_ext", F_surface_getpixel_ext, 3},
    {"surface_save", F_surface_save, 2},
    {"surface_save_part", F_surface_save_part, 6},
    {"surface_copy", F_surface_copy, 4},
    {"surface_copy_part", F_surface_copy_part, 8},
};

} // namespace

namespace graphicsfn {
RowList SurfaceDrawRows() { return Rows(kSurfaceDraw); }
RowList SurfaceCopyRows() { return Rows(kSurfaceCopy); }
} // namespace graphicsfn
