// Screen capture and texture queries: saving the drawn window area as PNG, the used fraction and
// uvs of textures and page items, the global texture scale and loading hints; and the tile-set
// texture queries registered with the layer built-ins.
#include <algorithm>
#include <cstdint>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Texture.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Platform/MemoryManager.h"

namespace {

using graphicsfn::Row;

// Reads the rectangle of the current target and writes it as a PNG file with every pixel opaque;
// targets of other formats are refused with the built-in's message.
void SaveScreenRect(const char* file, int32_t x, int32_t y, int32_t w, int32_t h, const char* builtin) {
    int32_t format = eSurfaceFormat_RGBA8;
    uint8_t* pixels = GR_GrabTarget(x, y, w, h, &format);
    if (!pixels) return;
    if (format != eSurfaceFormat_RGBA8) {
        MemoryManager_Free(pixels);
        RaiseRuntimeError("%s() trying to save screen from surface with unsupported format %s", builtin,
                          SurfaceFormat_Name(format));
        return;
    }
    size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
    write_png_file(file, pixels, w, h, nullptr);
    MemoryManager_Free(pixels);
}

KW_BUILTIN(F_screen_save) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Window_GetLetterbox(&left, &top, &right, &bottom);
    int32_t w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    SaveScreenRect(Arg_GetString(args, 0), left, top, w, h, "screen_save");
}

KW_BUILTIN(F_screen_save_part) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    int64_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    int64_t w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = std::min<int64_t>(w, Window_GetWidth() - x);
    h = std::min<int64_t>(h, Window_GetHeight() - y);
    if (w <= 0 || h <= 0) return;
    SaveScreenRect(Arg_GetString(args, 0), int32_t(x), int32_t(y), int32_t(w), int32_t(h), "screen_save_part");
}

KW_BUILTIN(F_texture_get_width) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, GR_Texture_GetWidth(Arg_GetNumberOrPointer(args, 0)));
}

KW_BUILTIN(F_texture_get_height) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, GR_Texture_GetHeight(Arg_GetNumberOrPointer(args, 0)));
}

// The item's place on its page as uvs, its offsets and its trimmed share of the frame; the
// whole texture for anything else.
void ItemUvs(RValue* result, const TexturePageItem* item) {
    GR_Texture* slot = item ? GR_Texture_Get(item->texture, true, false, false, true) : nullptr;
    if (!slot || slot->width <= 0 || slot->height <= 0) {
        Array_CreateFromReals(result, 8, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0);
        return;
    }
    float iw = 1.0f / float(slot->width), ih = 1.0f / float(slot->height);
    TexturePageItem p = *item;
    Array_CreateFromReals(result, 8, double(float(p.sourceX) * iw), double(float(p.sourceY) * ih),
                          double(float(p.sourceX + p.sourceWidth) * iw), double(float(p.sourceY + p.sourceHeight) * ih),
                          double(p.targetX), double(p.targetY), double(p.targetWidth) / double(p.boundingWidth),
                          double(p.targetHeight) / double(p.boundingHeight));
}

// A page item the runner knows, from a value greater than the texture count.
const TexturePageItem* ItemOf(int64_t value) {
    if (value <= 0 || value <= GR_Texture_Count() || uint64_t(value) > uint64_t(UINTPTR_MAX)) return nullptr;
    auto* item = reinterpret_cast<const TexturePageItem*>(uintptr_t(value));
    return TexturePageItem_IsKnown(item) ? item : nullptr;
}

KW_BUILTIN(F_texture_get_uvs) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_Release(&result);
    ItemUvs(&result, ItemOf(Arg_GetNumberOrPointer(args, 0)));
}

KW_BUILTIN(F_texture_global_scale) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    int32_t scale = Arg_GetInt32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        RaiseRuntimeErrorText("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_TextureGlobalScale = scale;
}

KW_BUILTIN(F_texture_preload) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    GR_Texture_Preload(TextureId_FromValue(&args[0]));
}

KW_BUILTIN(F_texture_set_priority) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    int32_t id = TextureId_FromValue(&args[0]);
    // Priorities are read for the argument check only: the load manager keeps no order.
    (void)Arg_GetInt32(args, 1);
    GR_Texture_SetPriority(id);
}

const Row kScreenSave[] = {
    {"screen_save", F_screen_save, 1},
    {"screen_save_part", F_screen_save_part, 5},
};

const Row kTexture[] = {
    {"texture_get_width", F_texture_get_width, 1},
    {"texture_get_height", F_texture_get_height, 1},
    {"texture_get_uvs", F_texture_get_uvs, 1},
    {"texture_global_scale", F_texture_global_scale, 1},
    {"texture_preload", F_texture_preload, 1},
    {"texture_set_priority", F_texture_set_priority, 2},
};

const CBackground* TilesetOrRaise(const RValue* args) {
    const CBackground* t = Background_GetByIndex(Arg_GetInt32(args, 0));
    if (!t) RaiseRuntimeErrorText("Trying to get texture from non-existing tileset.");
    return t;
}

}  // namespace

namespace graphicsfn {
RowList ScreenSaveRows() { return Rows(kScreenSave); }
RowList TextureRows() { return Rows(kTexture); }
}  // namespace graphicsfn

void F_tileset_get_texture(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    const CBackground* t = TilesetOrRaise(args);
    if (!t) return;
    RValue_Release(&result);
    result.ptr = reinterpret_cast<void*>(t->GetTexture());
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void F_tileset_get_uvs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(1);
    const CBackground* t = TilesetOrRaise(args);
    if (!t) return;
    RValue_Release(&result);
    ItemUvs(&result, t->pageItem);
}
