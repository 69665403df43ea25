#include "Files/Graphics/Graphics_Surface.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "host/gpu/Device.h"

int32_t g_ApplicationSurface = kNoApplicationSurface;
int32_t g_ApplicationSurfaceWidth = -1, g_ApplicationSurfaceHeight = -1;
int32_t g_ApplicationSurfaceResizeWidth = -1, g_ApplicationSurfaceResizeHeight = -1;
bool g_ApplicationSurfaceResizePending = false;
int32_t g_NextSurfaceId = 0;
bool g_SurfaceDepthEnabled = true;

namespace {

// The surface map: 128 buckets by id & 127, each a list with new nodes at its tail.
constexpr int32_t kBuckets = 128;

struct SurfaceNode {
    SurfaceNode* previous;
    SurfaceNode* next;
    int32_t key;
    Surface* value;
};

struct SurfaceBucket {
    SurfaceNode* head = nullptr;
    SurfaceNode* tail = nullptr;
};

struct SurfaceMap {
    SurfaceBucket buckets[kBuckets];
    int32_t count = 0;
};
SurfaceMap g_SurfaceMap;

SurfaceBucket& BucketOf(int32_t id) { return g_SurfaceMap.buckets[id & (kBuckets - 1)]; }

SurfaceNode* FindNode(int32_t id) {
    for (SurfaceNode* node = BucketOf(id).head; node; node = node->next)
        if (node->key == id) return node;
    return nullptr;
}

void Append(Surface* surface) {
    SurfaceBucket& bucket = BucketOf(surface->id);
    SurfaceNode* node = new SurfaceNode{bucket.tail, nullptr, surface->id, surface};
    if (bucket.tail) bucket.tail->next = node;
    else bucket.head = node;
    bucket.tail = node;
    ++g_SurfaceMap.count;
}

// Unlinks the node and frees it with its record.
void RemoveNode(SurfaceNode* node) {
    SurfaceBucket& bucket = BucketOf(node->key);
    (node->previous ? node->previous->next : bucket.head) = node->next;
    (node->next ? node->next->previous : bucket.tail) = node->previous;
    --g_SurfaceMap.count;
    delete node->value;
    delete node;
}

void Remove(int32_t id) {
    if (SurfaceNode* node = FindNode(id)) RemoveNode(node);
}

// A failed target leaves the application surface at 1 x 1 and no record behind.
int32_t CreateFailed(Surface* surface) {
    if (surface->id == g_ApplicationSurface) g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 1;
    Remove(surface->id);
    return -1;
}

// With a device the target is made at once, so a size or format the device refuses fails the
// creation here rather than at the first draw.
bool TargetMade(int32_t textureId) {
    if (textureId < 0) return false;
    if (!GR_D3D_Device) return true;
    D3DTexture* texture = GR_Texture_GetHandle(textureId);
    if (!texture) return false;
    D3DTexture_Setup(texture, true, -1);
    return texture->views && (texture->views->targetView || texture->views->depthView);
}

int32_t MakeTarget(int32_t width, int32_t height, int32_t format) {
    bool colour = format != eSurfaceFormat_Depth && format != eSurfaceFormat_DepthStencil;
    int32_t id = GR_Texture_CreateRenderTarget(width, height, colour, false, format);
    if (id >= 0 && !TargetMade(id)) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

} // namespace

int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format) {
    Surface* surface;
    if (id < 0) {
        while (FindNode(g_NextSurfaceId)) ++g_NextSurfaceId;
        surface = new Surface{g_NextSurfaceId, -1, -1, 0, 0};
        g_NextSurfaceId = surface->id + 1;
        Append(surface);
    } else {
        surface = Surface_GetRecord(id);
        if (!surface) return -1;
    }
    int32_t colour = MakeTarget(width, height, format);
    if (colour < 0) return CreateFailed(surface);
    int32_t depth = -1;
    if (g_SurfaceDepthEnabled) {
        depth = MakeTarget(width, height, eSurfaceFormat_DepthStencil);
        if (depth < 0) {
            GR_Texture_Free(colour);
            return CreateFailed(surface);
        }
    }
    surface->colourTexture = colour;
    surface->depthTexture = depth;
    surface->width = width;
    surface->height = height;
    if (surface->id == g_ApplicationSurface) {
        g_ApplicationSurfaceWidth = width;
        g_ApplicationSurfaceHeight = height;
    }
    return surface->id;
}

Surface* Surface_ReleaseTextures(int32_t id) {
    Surface* surface = Surface_GetRecord(id);
    if (!surface) return nullptr;
    // A stage 1 to 3 target may be bound with nothing stacked: there is no entry to pop then.
    if (Surface_IsBound(id) && g_SurfaceStackDepth > 0) Surface_ResetTarget();
    GR_Texture_Free(surface->colourTexture);
    GR_Texture_Free(surface->depthTexture);
    return surface;
}

void Surface_Free(int32_t id, bool force) {
    if (!force && id == g_ApplicationSurface) return;
    GR_Batch_Flush();
    if (Surface_ReleaseTextures(id)) Remove(id);
}

void Surface_FreeAllTargets() {
    for (SurfaceBucket& bucket : g_SurfaceMap.buckets)
        for (SurfaceNode* node = bucket.head; node; node = node->next) Surface_ReleaseTextures(node->key);
    for (SurfaceBucket& bucket : g_SurfaceMap.buckets)
        while (bucket.head) RemoveNode(bucket.head);
    g_ApplicationSurface = kNoApplicationSurface;
}

bool Surface_Exists(int32_t id) { return FindNode(id) != nullptr; }

void Surface_ForEach(void (*visit)(Surface* surface, void* user), void* user) {
    for (SurfaceBucket& bucket : g_SurfaceMap.buckets)
        for (SurfaceNode* node = bucket.head; node; node = node->next)
            if (node->value) visit(node->value, user);
}

Surface* Surface_GetRecord(int32_t id) {
    SurfaceNode* node = FindNode(id);
    return node ? node->value : nullptr;
}

int32_t Surface_Count() { return g_SurfaceMap.count; }

int32_t Surface_GetWidth(int32_t id) {
    if (id == g_ApplicationSurface) return g_ApplicationSurfaceWidth;
    Surface* surface = Surface_GetRecord(id);
    return surface ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
    if (id == g_ApplicationSurface) return g_ApplicationSurfaceHeight;
    Surface* surface = Surface_GetRecord(id);
    return surface ? surface->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
    Surface* surface = Surface_GetRecord(id);
    return surface ? surface->colourTexture : -1;
}

int32_t Surface_GetDepthTexture(int32_t id) {
    Surface* surface = Surface_GetRecord(id);
    return surface ? surface->depthTexture : -1;
}

int32_t Surface_GetFormat(int32_t id) {
    Surface* surface = Surface_GetRecord(id);
    D3DTexture* texture = surface ? GR_Texture_GetHandle(surface->colourTexture) : nullptr;
    return texture ? texture->format : 0;
}

bool Surface_HasDepth(int32_t id) {
    Surface* surface = Surface_GetRecord(id);
    return surface && surface->depthTexture != -1;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
    if (Surface_IsInUse(id)) {
        RaiseRuntimeError("Surface in use via surface_set_target(). It can not be resized until it has been removed "
                          "from the surface stack.");
        return false;
    }
    int32_t format = Surface_GetFormat(id);
    GR_Batch_Flush();
    Surface* surface = Surface_ReleaseTextures(id);
    if (!surface) return false;
    surface->colourTexture = -1;
    surface->width = surface->height = 0;
    if (id == g_ApplicationSurface) g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 1;
    return Surface_Create(width, height, id, format) >= 0;
}

void Draw_SurfaceStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha) {
    Surface* surface = Surface_GetRecord(id);
    if (!surface || width <= 0 || height <= 0 || surface->width <= 0 || surface->height <= 0) return;
    GR_DrawTexture(surface->colourTexture, 0, 0, x, y, width / float(surface->width), height / float(surface->height), 0,
                   colour, alpha);
}

bool SurfaceFormat_IsCreatable(int32_t format) { return format == eSurfaceFormat_RGBA8 || (format >= 9 && format <= 15); }

const char* SurfaceFormat_Name(int32_t format) {
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

TBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!GR_D3D_Device || width <= 0 || height <= 0) return nullptr;
    GR_Batch_Flush();
    Surface* surface = Surface_GetRecord(id);
    D3DTexture* texture = surface ? GR_Texture_GetHandle(surface->colourTexture) : nullptr;
    if (!texture) return nullptr;
    if (texture->format != eSurfaceFormat_RGBA8) {
        g_DebugConsole.Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                              SurfaceFormat_Name(texture->format), SurfaceFormat_Name(eSurfaceFormat_RGBA8));
        return nullptr;
    }
    size_t rowBytes = size_t(width) * 4;
    uint8_t* pixels;
    if (x < 0 || y < 0 || int64_t(x) + width > texture->width || int64_t(y) + height > texture->height) {
        g_DebugConsole.Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                              width, height);
        pixels = static_cast<uint8_t*>(MemoryManager_Alloc(rowBytes * size_t(height), __FILE__, __LINE__, true));
        if (!pixels) return nullptr;
        int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
        int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + width, texture->width));
        int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + height, texture->height));
        if (x1 > x0 && y1 > y0) {
            uint8_t* inside = D3DTexture_ReadPixels(texture, x0, y0, x1 - x0, y1 - y0);
            if (inside) {
                size_t insideRow = size_t(x1 - x0) * 4;
                for (int32_t row = 0; row < y1 - y0; ++row)
                    std::memcpy(pixels + size_t(row + y0 - y) * rowBytes + size_t(x0 - x) * 4, inside + size_t(row) * insideRow,
                                insideRow);
                MemoryManager_Free(inside);
            }
        }
    } else {
        pixels = D3DTexture_ReadPixels(texture, x, y, width, height);
        if (!pixels) return nullptr;
    }
    TBitmap* bitmap = new TBitmap;
    bitmap->SetFormat(eBitmap_32Bit);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* destination = nullptr;
        int32_t stride = 0;
        uint8_t* token = bitmap->Lock(row, &destination, &stride);
        if (destination) std::memcpy(destination, pixels + size_t(row) * rowBytes, rowBytes);
        bitmap->Unlock(token);
    }
    MemoryManager_Free(pixels);
    return bitmap;
}

void Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format) {
    auto u16 = [pixel](int32_t i) {
        uint16_t v;
        std::memcpy(&v, pixel + 2 * i, 2);
        return v;
    };
    auto f32 = [pixel](int32_t i) {
        float v;
        std::memcpy(&v, pixel + 4 * i, 4);
        return double(v);
    };
    switch (format) {
    case eSurfaceFormat_RGBA8: {
        uint32_t packed;
        std::memcpy(&packed, pixel, 4);
        RValue_AssignReal(result, double(packed));
        break;
    }
    case eSurfaceFormat_RGBA4: {
        uint16_t bits = u16(0);
        auto channel = [bits](int32_t shift) { return uint32_t(float((bits >> shift) & 0xF) / 15.0f * 255.0f); };
        RValue_AssignReal(result, double(channel(8) | channel(4) << 8 | channel(0) << 16 | channel(12) << 24));
        break;
    }
    case eSurfaceFormat_R8: RValue_AssignReal(result, double(pixel[0])); break;
    case eSurfaceFormat_RG8: RValue_AssignReal(result, double(u16(0))); break;
    case eSurfaceFormat_R16F: Array_CreateFromReals(result, 4, double(HalfToFloat(u16(0))), 0.0, 0.0, 0.0); break;
    case eSurfaceFormat_R32F: Array_CreateFromReals(result, 4, f32(0), 0.0, 0.0, 0.0); break;
    case eSurfaceFormat_RGBA16F:
        Array_CreateFromReals(result, 4, double(HalfToFloat(u16(0))), double(HalfToFloat(u16(1))),
                              double(HalfToFloat(u16(2))), double(HalfToFloat(u16(3))));
        break;
    case eSurfaceFormat_RGBA32F: Array_CreateFromReals(result, 4, f32(0), f32(1), f32(2), f32(3)); break;
    default: break;
    }
}

// ---- What the buffer's surface copies read and write -------------------------------------------

namespace {

// The surface's colour or depth texture, loaded; null when either is missing.
D3DTexture* SurfaceTexture(int32_t id, bool depth) {
    const Surface* s = Surface_GetRecord(id);
    if (!s) return nullptr;
    int32_t texture = depth ? s->depthTexture : s->colourTexture;
    return texture < 0 ? nullptr : GR_Texture_GetHandle(texture);
}

} // namespace

// Depth is read and written as one float per pixel.
bool BufferSurface_GetLayout(int32_t id, bool depth, int32_t* rowBytes, int32_t* rows) {
    const D3DTexture* texture = SurfaceTexture(id, depth);
    if (!texture || texture->width <= 0 || texture->height <= 0) return false;
    int64_t bytes = int64_t(texture->width) * (depth ? 4 : SurfaceFormat_BytesPerPixel(texture->format));
    if (bytes <= 0 || bytes * texture->height > INT32_MAX) return false;
    *rowBytes = int32_t(bytes);
    *rows = texture->height;
    return true;
}

uint8_t* BufferSurface_ReadPixels(int32_t id, bool depth) {
    D3DTexture* texture = SurfaceTexture(id, depth);
    if (!texture) return nullptr;
    if (depth) return reinterpret_cast<uint8_t*>(D3DTexture_ReadDepth(texture));
    return D3DTexture_ReadPixels(texture, 0, 0, texture->width, texture->height);
}

bool BufferSurface_WritePixels(int32_t id, bool depth, const uint8_t* bytes) {
    D3DTexture* texture = SurfaceTexture(id, depth);
    if (!texture || !bytes || !GR_D3D_Context) return false;
    GR_Batch_Flush();
    if (depth) {
        // Whole floats only: the bytes need not be aligned.
        size_t count = size_t(texture->width) * size_t(texture->height);
        auto* values = static_cast<float*>(MemoryManager_Alloc(count * sizeof(float), __FILE__, __LINE__, false));
        if (!values) return false;
        std::memcpy(values, bytes, count * sizeof(float));
        bool written = D3DTexture_WriteDepth(values, texture);
        MemoryManager_Free(values);
        if (!written) return false;
    } else {
        D3DTexture_Setup(texture, true, -1);
        // A multisampled target holds its pixels in a texture the copy cannot reach.
        if (!texture->views || !texture->views->texture || texture->sampleCount > 1) return false;
        uint32_t rowBytes = uint32_t(texture->width) * uint32_t(SurfaceFormat_BytesPerPixel(texture->format));
        GR_D3D_Context->updateSubresource(texture->views->texture, 0, nullptr, bytes, rowBytes,
                                          rowBytes * uint32_t(texture->height));
    }
    texture->flags &= ~uint32_t(kTexClearOnFirstBind);
    return true;
}
