#include "Files/Function/Function_Gif.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_NeuQuant.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kSurfaceTag = 0x8000004;
// The quantiser needs at least this many pixels (its largest sampling step).
constexpr int32_t kQuantiserMinimumPixels = 503;

// The GIF id is the slot; a null slot is free.
std::vector<GifFileType*> g_GifWriters;

// The fixed palette: 8 levels of red and green, 4 of blue, each at the middle of its band.
const GifColorType* FixedPalette() {
    static GifColorType palette[256];
    static bool made = [] {
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b)
                    palette[r * 32 + g * 4 + b] = {static_cast<GifByteType>((r + 0.5) * 255 / 8),
                                                   static_cast<GifByteType>((g + 0.5) * 255 / 8),
                                                   static_cast<GifByteType>((b + 0.5) * 255 / 4)};
        return true;
    }();
    (void)made;
    return palette;
}

// Fixed-palette entry of a pixel with red in its low byte.
GifByteType FixedEntry(uint32_t pixel) {
    const uint32_t r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return static_cast<GifByteType>((r >> 5) * 32 + (g >> 5) * 4 + (b >> 6));
}

int32_t BufferOf(const GifFileType* gif) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(gif->UserData)); }

int GifWriteCallback(GifFileType* gif, const GifByteType* bytes, int count) {
    return WriteBufferBlock(BufferOf(gif), bytes, count) < 0 ? 0 : count;
}

GifFileType* GifOf(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_GifWriters.size() ? g_GifWriters[static_cast<size_t>(id)] : nullptr;
}

// Writes the whole GIF into its buffer and releases the encoder and the slot; the buffer's id,
// -1 when giflib failed (the buffer is then deleted).
int32_t Finish(int32_t id) {
    GifFileType* gif = g_GifWriters[static_cast<size_t>(id)];
    g_GifWriters[static_cast<size_t>(id)] = nullptr;
    const int32_t buffer = BufferOf(gif);
    // Closing the encoder does not free the frames: they are freed here once written.
    GifFileType frames{};
    frames.SavedImages = gif->SavedImages;
    frames.ImageCount = gif->ImageCount;
    // Writing the screen descriptor replaces the global colour map with a copy that closing
    // frees; the original is freed here once that has happened.
    ColorMapObject* global = gif->SColorMap;
    const bool written = EGifSpew(gif) != GIF_ERROR;
    if (!written) {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
    GifFreeSavedImages(&frames);
    if (written) {
        GifFreeMapObject(global);
        return buffer;
    }
    DestroyBuffer(buffer);
    return -1;
}

} // namespace

void F_gif_open(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc < 2) return RaiseRuntimeError("gif_open: must specify dimensions for gif");
    const int32_t width = Arg_GetInt32(args, 0), height = Arg_GetInt32(args, 1);
    size_t slot = 0;
    while (slot < g_GifWriters.size() && g_GifWriters[slot]) ++slot;
    if (slot == g_GifWriters.size()) g_GifWriters.resize(g_GifWriters.empty() ? 1 : g_GifWriters.size() * 2, nullptr);
    const int32_t buffer = CreateBuffer(16384, 1, 1);
    int error = 0;
    GifFileType* gif = buffer < 0 ? nullptr : EGifOpen(reinterpret_cast<void*>(static_cast<intptr_t>(buffer)), GifWriteCallback, &error);
    if (!gif) {
        if (buffer >= 0) DestroyBuffer(buffer);
        return;
    }
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = argc > 2 ? FixedEntry(static_cast<uint32_t>(Arg_GetInt32(args, 2))) : 0;
    gif->SColorMap = GifMakeMapObject(256, FixedPalette());
    g_GifWriters[slot] = gif;
    RValue_AssignReal(&result, static_cast<double>(slot));
}

void F_gif_add_surface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc < 3) return;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t surface = Arg_GetRefIndexChecked(args, 1, kSurfaceTag, nullptr, true, false);
    const int32_t delay = Arg_GetInt32(args, 2);
    int32_t x = 0, y = 0, quality = 10;
    if (argc >= 5) {
        x = Arg_GetInt32(args, 3);
        y = Arg_GetInt32(args, 4);
    }
    if (argc >= 6) {
        switch (Arg_GetInt32(args, 5)) {
        case 0: quality = 0; break;
        case 1: quality = 30; break;
        case 3: quality = 1; break;
        default: quality = 10; break;
        }
    }
    GifFileType* gif = GifOf(id);
    if (!gif || !Surface_Exists(surface)) return;
    const int32_t format = Surface_GetFormat(surface);
    if (format != eSurfaceFormat_RGBA8) {
        g_DebugConsole.Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                              SurfaceFormat_Name(format), "surface_rgba8unorm");
        return;
    }
    const int32_t W = gif->SWidth, H = gif->SHeight;
    const int32_t sw = Surface_GetWidth(surface), sh = Surface_GetHeight(surface);
    const size_t count = static_cast<size_t>(W > 0 ? W : 0) * static_cast<size_t>(H > 0 ? H : 0);
    if (quality != 0 && count < static_cast<size_t>(kQuantiserMinimumPixels))
        return RaiseRuntimeError("Gif too small");
    uint8_t* read = D3DTexture_ReadPixels(GR_Texture_GetHandle(Surface_GetTexture(surface)), 0, 0, sw, sh);
    if (!read) return;
    // Frame pixel (i, j) is surface pixel (x + i, y + j) where that lies inside the surface.
    auto inside = [&](int32_t i, int32_t j) { return x + i >= 0 && y + j >= 0 && x + i < sw && y + j < sh; };
    auto pixel = [&](int32_t i, int32_t j) {
        uint32_t p;
        std::memcpy(&p, read + (static_cast<size_t>(y + j) * static_cast<size_t>(sw) + static_cast<size_t>(x + i)) * 4, 4);
        return p;
    };
    auto* raster = static_cast<GifByteType*>(std::malloc(count ? count : 1));
    std::memset(raster, gif->SBackGroundColor, count);
    ColorMapObject* map = nullptr;
    if (quality == 0) {
        for (int32_t j = 0; j < H; ++j)
            for (int32_t i = 0; i < W; ++i)
                if (inside(i, j)) raster[static_cast<size_t>(j) * W + i] = FixedEntry(pixel(i, j));
        map = GifMakeMapObject(256, FixedPalette());
    } else {
        std::vector<int32_t> pixels(count, 0);
        for (int32_t j = 0; j < H; ++j)
            for (int32_t i = 0; i < W; ++i)
                if (inside(i, j)) pixels[static_cast<size_t>(j) * W + i] = static_cast<int32_t>(pixel(i, j));
        NeuQuant quantiser(pixels.data(), static_cast<int32_t>(count));
        quantiser.Learn();
        GifColorType colours[256];
        for (int32_t n = 0; n < 256; ++n) {
            const int32_t* c = quantiser.Colour(n);
            colours[n] = {static_cast<GifByteType>(c[2]), static_cast<GifByteType>(c[1]), static_cast<GifByteType>(c[0])};
        }
        for (size_t k = 0; k < count; ++k) {
            const int32_t p = pixels[k];
            raster[k] = static_cast<GifByteType>(quantiser.Search((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
        map = GifMakeMapObject(256, colours);
    }
    MemoryManager_Free(read);
    // The saved image owns the raster, its colour map and its extension blocks from here on.
    SavedImage* frame = GifMakeSavedImage(gif, nullptr);
    if (!frame) {
        std::free(raster);
        GifFreeMapObject(map);
        return;
    }
    frame->ImageDesc = {0, 0, W, H, false, map};
    frame->RasterBits = raster;
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[] = {1, 0, 0};
    GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                         const_cast<GifByteType*>(kNetscape));
    GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                         const_cast<GifByteType*>(kLoopForever));
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType bytes[4];
    const size_t length = EGifGCBToExtension(&control, bytes);
    GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE,
                         static_cast<unsigned int>(length), bytes);
    RValue_AssignReal(&result, 0);
}

void F_gif_save(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc < 2) return;
    const int32_t id = Arg_GetInt32(args, 0);
    if (!GifOf(id)) return;
    const char* name = Arg_GetString(args, 1);
    const int32_t buffer = Finish(id);
    if (buffer < 0) return;
    IBuffer* b = GetBufferByIndex(buffer);
    if (b) b->Save(name, 0, -1); // buffer_save reports nothing either
    DestroyBuffer(buffer);
    RValue_AssignReal(&result, 0);
}

void F_gif_save_buffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc < 1) return;
    const int32_t id = Arg_GetInt32(args, 0);
    if (!GifOf(id)) return;
    RValue_AssignReal(&result, Finish(id));
}
