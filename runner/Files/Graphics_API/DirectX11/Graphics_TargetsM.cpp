#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"

using namespace host::gpu;

RenderTargetStack g_RenderTargetStack = {};
D3DTexture* g_StageTextures[8] = {};
int32_t tswaps = 0;
int32_t g_ViewportX = 0, g_ViewportY = 0, g_ViewportW = 0, g_ViewportH = 0;
int32_t g_ScissorX = 0, g_ScissorY = 0, g_ScissorW = 0, g_ScissorH = 0;

namespace {

constexpr const char* kUnit = "Graphics_API/DirectX11/Graphics_FunctionsM";

// The views of a texture current for this device, rebuilt when missing or stale.
D3DTextureViews* CurrentViews(D3DTexture* texture) {
    if (!texture->views || texture->views->generation != g_DeviceGeneration) {
        D3DTexture_ReleaseGPU(texture);
        SetupD3DTexture(texture, -1, nullptr, 0, 0);
    }
    return texture->views;
}

void BindBlank(int32_t stage) {
    TextureView* view = nullptr;
    if (g_BlankStageTexture) {
        D3DTexture_Setup(g_BlankStageTexture, true, -1);
        if (g_BlankStageTexture->views) view = g_BlankStageTexture->views->shaderView;
    }
    GR_D3D_Context->setPixelTextures(uint32_t(stage), 1, &view);
}

// The region of a w x h rectangle at (x, y) that lies inside the texture.
struct Clip {
    int32_t x0, y0, w, h;
};
bool ClipTo(const D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h, Clip* out) {
    out->x0 = std::max(x, 0);
    out->y0 = std::max(y, 0);
    out->w = int32_t(std::min(int64_t(x) + w, int64_t(texture->width)) - out->x0);
    out->h = int32_t(std::min(int64_t(y) + h, int64_t(texture->height)) - out->y0);
    return out->w > 0 && out->h > 0;
}

Ref<Texture2D> Staging(uint32_t width, uint32_t height, Format format, uint32_t access) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 1;
    desc.format = format;
    desc.usage = Usage::Staging;
    desc.cpuAccess = access;
    Ref<Texture2D> staging;
    GR_CheckHRESULT(GR_D3D_Device->createTexture2D(desc, nullptr, &staging), "GR_D3D_Device->CreateTexture2D", kUnit,
                    __LINE__);
    return staging;
}

bool DepthUsable(D3DTexture* texture) {
    if (!texture || !GR_D3D_Device || texture->sampleCount > 1) return false;
    D3DTexture_Setup(texture, true, -1);
    return texture->views && texture->views->texture && texture->views->desc.format == Format::R24G8Typeless;
}

} // namespace

bool GR_PushRenderTarget() {
    RenderTargetStack& s = g_RenderTargetStack;
    if (s.top >= kRenderTargetLevels - 1) return false;
    s.levels[s.top + 1] = s.levels[s.top];
    ++s.top;
    return true;
}

bool GR_PopRenderTarget() {
    GR_Batch_Flush();
    if (g_RenderTargetStack.top > 0) --g_RenderTargetStack.top;
    GR_ApplyRenderTargets();
    return true;
}

bool GR_SetRenderTarget(int32_t slot, D3DTexture* texture, D3DTexture* depth) {
    GR_Batch_Flush();
    if (slot < 0 || slot > 3) return false;
    RenderTargetLevel& level = g_RenderTargetStack.levels[g_RenderTargetStack.top];
    level.colour[slot] = texture;
    if (slot == 0) level.depth = depth ? depth : texture;
    GR_ApplyRenderTargets();
    return true;
}

void GR_ApplyRenderTargets() {
    if (g_RenderTargetStack.top < 0 || !GR_D3D_Context) return;
    const RenderTargetLevel& level = g_RenderTargetStack.levels[g_RenderTargetStack.top];
    TargetView* targets[4] = {};
    DepthView* depth = nullptr;
    bool any = false;
    auto prepare = [](D3DTexture* texture) -> D3DTextureViews* {
        D3DTextureViews* views = CurrentViews(texture);
        if (views && (views->flags & 2)) views->flags |= 1;
        for (int32_t stage = 0; stage < 8; ++stage)
            if (g_StageTextures[stage] == texture) GR_SetTexture(stage, nullptr, true);
        return views;
    };
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (!level.colour[slot]) continue;
        D3DTextureViews* views = prepare(level.colour[slot]);
        if (views && views->targetView) {
            targets[slot] = views->targetView;
            any = true;
        }
    }
    if (level.depth) {
        D3DTextureViews* views = prepare(level.depth);
        if (views) depth = views->depthView;
    }
    // Without any target of its own the level draws into the back buffer.
    if (!any) targets[0] = GR_D3D_BackBufferView();
    GR_D3D_Context->setRenderTargets(4, targets, depth);
}

bool GR_IsColourTarget(const D3DTexture* texture) {
    for (int32_t l = 0; l <= g_RenderTargetStack.top && l < kRenderTargetLevels; ++l)
        for (D3DTexture* c : g_RenderTargetStack.levels[l].colour)
            if (c == texture) return true;
    return false;
}

void GR_RemoveFromTargets(const D3DTexture* texture) {
    for (RenderTargetLevel& level : g_RenderTargetStack.levels) {
        for (D3DTexture*& c : level.colour)
            if (c == texture) c = nullptr;
        if (level.depth == texture) level.depth = nullptr;
    }
}

void GR_SetTexture(int32_t stage, D3DTexture* texture, bool force) {
    if (stage < 0 || stage > 7) return;
    if (!force) {
        if (g_StageTextures[stage] == texture) return;
        if (g_RenderTargetStack.top > 0 && texture) {
            const RenderTargetLevel& level = g_RenderTargetStack.levels[g_RenderTargetStack.top];
            if (level.depth == texture) {
                g_DebugConsole.Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (D3DTexture* c : level.colour)
                if (c == texture) {
                    g_DebugConsole.Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
        }
    }
    if (!GR_D3D_Device) return;
    if (!texture) {
        bool held = g_StageTextures[stage] != nullptr;
        g_StageTextures[stage] = nullptr;
        BindBlank(stage);
        ++tswaps;
        if (!held) g_StateManager.flags |= 0x10 << stage;
        return;
    }
    if (!g_StageTextures[stage]) g_StateManager.flags |= 0x10 << stage;
    g_StageTextures[stage] = texture;
    D3DTexture_Setup(texture, true, int32_t(g_RenderStateManager.GetAppliedSamplerState(stage, SS_MIPENABLE)));
    if (texture->views && texture->views->shaderView) {
        TextureView* view = texture->views->shaderView;
        GR_D3D_Context->setPixelTextures(uint32_t(stage), 1, &view);
    } else {
        g_StageTextures[stage] = nullptr;
        BindBlank(stage);
    }
    ++tswaps;
}

void GR_SetStageTexture(int32_t stage, D3DTexture* texture) {
    g_RenderStateManager.RecordTexture(stage, texture);
    GR_SetTexture(stage, texture, false);
}

void GR_ResetStageTextures() {
    if (!GR_D3D_Device) return;
    for (int32_t stage = 0; stage < 8; ++stage) {
        g_StageTextures[stage] = nullptr;
        BindBlank(stage);
        ++tswaps;
    }
}

bool GR_StageHasTexture(int32_t stage) { return stage >= 0 && stage < 8 && g_StageTextures[stage] != nullptr; }

void GR_UnbindTexture(D3DTexture* texture) {
    if (!texture) return;
    GR_Batch_ForgetTexture(texture);
    GR_RemoveFromTargets(texture);
    D3DTexture_ReleaseGPU(texture);
}

void GR_FlushAllTextures(bool force) {
    for (D3DTexture* t = g_TextureList; t; t = t->next)
        if (force || !(t->flags & kTexPersistent)) GR_UnbindTexture(t);
}

void GR_ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_ViewportX = x;
    g_ViewportY = y;
    g_ViewportW = width;
    g_ViewportH = height;
    if (GR_D3D_Context) {
        Viewport vp{float(x), float(y), float(width), float(height), 0.0f, 1.0f};
        GR_D3D_Context->setViewports(1, &vp);
    }
    GR_SetScissor(x, y, width, height);
}

void GR_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_ScissorX = x;
    g_ScissorY = y;
    g_ScissorW = width;
    g_ScissorH = height;
    if (GR_D3D_Context) {
        Rect r{x, y, x + width, y + height};
        GR_D3D_Context->setScissorRects(1, &r);
    }
}

std::vector<uint8_t> GR_ReadBackBuffer(int32_t* width, int32_t* height) {
    std::vector<uint8_t> out;
    *width = *height = 0;
    Ref<Texture2D> buffer;
    if (!GR_D3D_Device || !g_SwapChain || failed(g_SwapChain->getBuffer(0, &buffer)) || !buffer) return out;
    const TextureDesc& desc = buffer->desc();
    if (desc.format != Format::Bgra8Unorm && desc.format != Format::Rgba8Unorm) return out;
    Ref<Texture2D> staging = Staging(desc.width, desc.height, desc.format, kCpuRead);
    if (!staging) return out;
    GR_D3D_Context->copyResource(staging.get(), buffer.get());
    MappedSubresource mapped;
    if (failed(GR_D3D_Context->map(staging.get(), 0, MapKind::Read, 0, &mapped))) return out;
    size_t w = desc.width, h = desc.height;
    out.resize(w * h * 4);
    bool swap = desc.format == Format::Bgra8Unorm;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(mapped.data) + y * mapped.rowPitch;
        uint8_t* to = out.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x) {
            to[x * 4 + 0] = row[x * 4 + (swap ? 2 : 0)];
            to[x * 4 + 1] = row[x * 4 + 1];
            to[x * 4 + 2] = row[x * 4 + (swap ? 0 : 2)];
            to[x * 4 + 3] = row[x * 4 + 3];
        }
    }
    GR_D3D_Context->unmap(staging.get(), 0);
    *width = int32_t(w), *height = int32_t(h);
    return out;
}

uint8_t* D3DTexture_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Batch_Flush();
    Clip c;
    if (!texture || !GR_D3D_Device || w <= 0 || h <= 0 || !ClipTo(texture, x, y, w, h, &c)) return nullptr;
    D3DTexture_Setup(texture, true, -1);
    if (!texture->views || !texture->views->texture) return nullptr;
    size_t b = size_t(SurfaceFormat_BytesPerPixel(texture->format));
    // A size that does not fit the address space gets nothing.
    if (uint64_t(w) * uint64_t(h) > uint64_t(SIZE_MAX) / 16) return nullptr;
    Ref<Texture2D> staging = Staging(uint32_t(w), uint32_t(h), texture->views->desc.format, kCpuRead);
    if (!staging) return nullptr;
    Box box;
    box.left = uint32_t(c.x0);
    box.top = uint32_t(c.y0);
    box.right = uint32_t(c.x0 + c.w);
    box.bottom = uint32_t(c.y0 + c.h);
    GR_D3D_Context->copySubresourceRegion(staging.get(), 0, 0, 0, 0, texture->views->texture, 0, &box);
    MappedSubresource mapped;
    Result r = GR_D3D_Context->map(staging.get(), 0, MapKind::Read, 0, &mapped);
    GR_CheckHRESULT(r, "GR_D3D_Context->Map", kUnit, __LINE__);
    if (failed(r)) return nullptr;
    uint8_t* out = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(w) * size_t(h) * b, __FILE__, __LINE__, true));
    if (out) {
        size_t outX = size_t(std::max(-x, 0)), outY = size_t(std::max(-y, 0));
        for (int32_t i = 0; i < c.h; ++i)
            std::memcpy(out + ((outY + size_t(i)) * size_t(w) + outX) * b,
                        static_cast<uint8_t*>(mapped.data) + size_t(i) * mapped.rowPitch, size_t(c.w) * b);
    }
    GR_D3D_Context->unmap(staging.get(), 0);
    return out;
}

uint8_t* GR_GrabTarget(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* formatOut) {
    GR_Batch_Flush();
    if (formatOut && g_ScreenTarget) *formatOut = g_ScreenTarget->format;
    return D3DTexture_ReadPixels(g_ScreenTarget, x, y, w, h);
}

float* D3DTexture_ReadDepth(D3DTexture* texture) {
    if (!DepthUsable(texture)) return nullptr;
    uint32_t w = uint32_t(texture->views->desc.width), h = uint32_t(texture->views->desc.height);
    Ref<Texture2D> staging = Staging(w, h, Format::R24G8Typeless, kCpuRead);
    if (!staging) return nullptr;
    GR_D3D_Context->copyResource(staging.get(), texture->views->texture);
    MappedSubresource mapped;
    Result r = GR_D3D_Context->map(staging.get(), 0, MapKind::Read, 0, &mapped);
    GR_CheckHRESULT(r, "GR_D3D_Context->Map", kUnit, __LINE__);
    if (failed(r)) return nullptr;
    float* out = static_cast<float*>(MemoryManager_Alloc(size_t(w) * h * sizeof(float), __FILE__, __LINE__, false));
    if (out)
        for (uint32_t yy = 0; yy < h; ++yy) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(mapped.data) + yy * mapped.rowPitch);
            for (uint32_t xx = 0; xx < w; ++xx) out[yy * w + xx] = float(double(row[xx] & 0xFFFFFFu) / 16777215.0);
        }
    GR_D3D_Context->unmap(staging.get(), 0);
    return out;
}

bool D3DTexture_WriteDepth(const float* values, D3DTexture* texture) {
    if (!values || GR_D3D_FeatureLevel() < uint32_t(FeatureLevel::L10_1) || !DepthUsable(texture)) return false;
    uint32_t w = uint32_t(texture->views->desc.width), h = uint32_t(texture->views->desc.height);
    Ref<Texture2D> staging = Staging(w, h, Format::R24G8Typeless, kCpuRead | kCpuWrite);
    if (!staging) return false;
    // Start from the texture's own words, so that its stencil values survive.
    GR_D3D_Context->copyResource(staging.get(), texture->views->texture);
    MappedSubresource mapped;
    Result r = GR_D3D_Context->map(staging.get(), 0, MapKind::ReadWrite, 0, &mapped);
    GR_CheckHRESULT(r, "GR_D3D_Context->Map", kUnit, __LINE__);
    if (failed(r)) return false;
    for (uint32_t yy = 0; yy < h; ++yy) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mapped.data) + yy * mapped.rowPitch);
        for (uint32_t xx = 0; xx < w; ++xx) {
            double f = std::min(std::max(double(values[yy * w + xx]), 0.0), 1.0);
            uint32_t z = uint32_t(std::trunc(f * 16777215.0));
            row[xx] = (row[xx] & 0xFF000000u) | z;
        }
    }
    GR_D3D_Context->unmap(staging.get(), 0);
    GR_D3D_Context->copyResource(texture->views->texture, staging.get());
    return true;
}

void D3DTexture_WriteRect(const void* pixels, D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Batch_Flush();
    Clip c;
    if (!pixels || !texture || !GR_D3D_Device || w <= 0 || h <= 0 || !ClipTo(texture, x, y, w, h, &c)) return;
    D3DTexture_Setup(texture, true, -1);
    if (!texture->views || !texture->views->texture) return;
    uint32_t b = uint32_t(SurfaceFormat_BytesPerPixel(texture->format));
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    if (c.w == w && c.h == h && x >= 0 && y >= 0) {
        Box box;
        box.left = uint32_t(x);
        box.top = uint32_t(y);
        box.right = uint32_t(x + w);
        box.bottom = uint32_t(y + h);
        GR_D3D_Context->updateSubresource(texture->views->texture, 0, &box, src, uint32_t(w) * b, uint32_t(w * h) * b);
        return;
    }
    for (int32_t r = c.y0; r < c.y0 + c.h; ++r) {
        Box box;
        box.left = uint32_t(c.x0);
        box.top = uint32_t(r);
        box.right = uint32_t(c.x0 + c.w);
        box.bottom = uint32_t(r + 1);
        const uint8_t* row = src + (size_t(r - y) * size_t(w) + size_t(std::max(-x, 0))) * b;
        GR_D3D_Context->updateSubresource(texture->views->texture, 0, &box, row, uint32_t(c.w) * b, uint32_t(c.w) * b);
    }
}

void D3DTexture_CopyRect(D3DTexture* destination, int32_t x, int32_t y, D3DTexture* source, int32_t sourceX,
                         int32_t sourceY, int32_t w, int32_t h) {
    if (!destination || !source || source->width <= 0 || source->height <= 0) return;
    GR_Batch_Flush();
    float saved[3][16];
    for (int32_t m = 0; m < 3; ++m) std::memcpy(saved[m], GR_GetMatrixPointer(m), sizeof saved[m]);
    GR_SetView2D(0, 0, float(destination->width), float(destination->height), 0.0f);
    const float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
    const uint32_t white = 0xFFFFFFFFu;
    float sw = float(source->width), sh = float(source->height);
    GR_DrawQuad(source, x0, y0, x1, y0, x1, y1, x0, y1, float(sourceX) / sw, float(sourceY) / sh,
                float(sourceX + w) / sw, float(sourceY + h) / sh, white, white, white, white);
    GR_Batch_Flush();
    for (int32_t m = 0; m < 3; ++m) GR_SetMatrix(m, saved[m]);
    GR_ApplyViewport(g_ViewportX, g_ViewportY, g_ViewportW, g_ViewportH);
}

bool GR_SurfaceFormatSupported(int32_t format) {
    if (!GR_D3D_Device) {
        switch (format) {
        case 6: case 9: case 10: case 12: case 13: case 14: case 15: return true;
        default: return false;
        }
    }
    uint32_t flags = 0;
    if (failed(GR_D3D_Device->checkFormatSupport(SurfaceFormat_ToDevice(format), &flags))) return false;
    const uint32_t needed = kSupportTexture2D | kSupportSample | kSupportRenderTarget | kSupportBlendable;
    return (flags & needed) == needed;
}
