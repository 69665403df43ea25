#include "Files/Graphics_API/DirectX11/TexturesM.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_ImageScale.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/IO_Files.h"
#include "Files/Particle/Particle_RunnerImages.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Device.h"

using namespace host::gpu;

D3DTexture* g_TextureList = nullptr;
int32_t g_MaxTextureSize = 2048;
D3DTexture* g_ScreenTarget = nullptr;
D3DTexture* g_BlankStageTexture = nullptr;

namespace {

constexpr const char* kUnit = "Graphics_API/DirectX11/TexturesM";
constexpr int32_t kMaxDimension = 16384;
constexpr uint32_t kRawHeaderSize = 16;
bool g_DeviceLostReported = false;

uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

enum class ImageKind { Unknown, Raw, Png, Qoi, Gif, Jpeg, Dds };

ImageKind KindOf(const uint8_t* block, int32_t size) {
    if (!block || size < 4) return ImageKind::Unknown;
    if (std::memcmp(block, "RAW ", 4) == 0) return ImageKind::Raw;
    if (block[0] == 0x89 && std::memcmp(block + 1, "PNG", 3) == 0) return ImageKind::Png;
    if (std::memcmp(block, "fioq", 4) == 0 || std::memcmp(block, "2zoq", 4) == 0) return ImageKind::Qoi;
    if (std::memcmp(block, "GIF8", 4) == 0) return ImageKind::Gif;
    if (block[0] == 0xFF && block[1] == 0xD8 && block[2] == 0xFF) return ImageKind::Jpeg;
    if (std::memcmp(block, "DDS ", 4) == 0) return ImageKind::Dds;
    return ImageKind::Unknown;
}

// A "RAW " block's size and texel size when its header and texels fit in the block.
bool RawHeader(const uint8_t* block, int32_t size, int32_t* width, int32_t* height, int32_t* bytesPerTexel) {
    if (size < int32_t(kRawHeaderSize)) return false;
    uint32_t w = Load32(block + 4), h = Load32(block + 8);
    uint32_t bpp = Load32(block + 12) == 1 ? 2 : 4;
    if (w > uint32_t(kMaxDimension) || h > uint32_t(kMaxDimension)) return false;
    if (uint64_t(w) * h * bpp > uint64_t(size) - kRawHeaderSize) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    *bytesPerTexel = int32_t(bpp);
    return true;
}

bool ImageSize(ImageKind kind, const uint8_t* block, int32_t size, int32_t* width, int32_t* height) {
    int32_t bpp = 0;
    switch (kind) {
    case ImageKind::Raw: return RawHeader(block, size, width, height, &bpp);
    case ImageKind::Png: return GetPNGSize(block, uint32_t(size), width, height);
    case ImageKind::Qoi: return size >= 12 && QOI_GetSize(block, width, height);
    case ImageKind::Gif: return GIF_GetSize(block, uint32_t(size), width, height);
    case ImageKind::Jpeg: return JPEG_GetSize(block, uint32_t(size), width, height);
    default: return false;
    }
}

// Pixels decoded from the encoded image and how to give them back.
struct Decoded {
    const uint8_t* pixels = nullptr;
    uint8_t* owned = nullptr;
    int32_t width = 0, height = 0;
    ImageKind kind = ImageKind::Unknown;
};

void ReleaseDecoded(Decoded& d) {
    switch (d.kind) {
    case ImageKind::Png: if (d.owned) FreePNGReader(); break;
    case ImageKind::Qoi: FreeQOIPixels(d.owned); break;
    case ImageKind::Gif: FreeGIFPixels(d.owned); break;
    case ImageKind::Jpeg: FreeJPEGPixels(d.owned); break;
    default: break;
    }
    d.owned = nullptr;
    d.pixels = nullptr;
}

void Decode(D3DTexture* texture, Decoded* out) {
    // A page decodes when first drawn, long after the loader that named it.
    std::optional<ImageSubjectScope> subject;
    if (const GR_Texture* slot = texture->textureId >= 0 ? GR_Texture_Exists(texture->textureId) : nullptr) {
        if (slot->pageIndex >= 0) subject.emplace("texture page " + std::to_string(slot->pageIndex));
        else subject.emplace("texture " + std::to_string(texture->textureId));
    }
    bool scale = !(texture->flags & kTexNotScalable);
    const uint8_t* block = texture->image;
    uint32_t size = uint32_t(texture->imageSize);
    out->kind = KindOf(block, texture->imageSize);
    int32_t bpp = 0;
    switch (out->kind) {
    case ImageKind::Raw:
        if (RawHeader(block, texture->imageSize, &out->width, &out->height, &bpp)) out->pixels = block + kRawHeaderSize;
        return;
    case ImageKind::Png:
        FreePNGReader();
        out->owned = DecodePNG(block, size, &out->width, &out->height, scale);
        break;
    case ImageKind::Qoi:
        out->owned = DecodeQOI(block, size, &out->width, &out->height);
        if (scale) Image_ApplyTextureScale(out->owned, &out->width, &out->height, g_TextureGlobalScale);
        break;
    // Bled like the asynchronous GIF decode, so a page looks the same whichever path loaded it.
    case ImageKind::Gif: out->owned = ReadGIF(block, size, &out->width, &out->height, false, true); break;
    case ImageKind::Jpeg: out->owned = ReadJPEG(block, size, &out->width, &out->height); break;
    default: return;
    }
    if ((out->kind == ImageKind::Gif || out->kind == ImageKind::Jpeg) && scale)
        Image_ApplyTextureScale(out->owned, &out->width, &out->height, g_TextureGlobalScale);
    out->pixels = out->owned;
}

uint32_t TexelBytes(Format f) {
    switch (f) {
    case Format::Rgba32Float: return 16;
    case Format::Rgba16Float: return 8;
    case Format::Rgba8Unorm: case Format::R32Float: case Format::R24G8Typeless: return 4;
    case Format::Rg8Unorm: case Format::R16Float: case Format::Bgra4Unorm: return 2;
    default: return 1;
    }
}

// Row pitch and row count of one level; block rows hold 4 texel rows (at least one).
void LevelPitch(Format f, int32_t width, int32_t height, uint32_t* rowPitch, uint32_t* rows) {
    if (formatIsBlock(f)) {
        *rowPitch = uint32_t((width + 3) / 4) * formatBytes(f);
        *rows = uint32_t(std::max((height + 3) / 4, 1));
    } else {
        *rowPitch = uint32_t(width) * TexelBytes(f);
        *rows = uint32_t(height);
    }
}

template <class T>
void Release(T*& object) {
    if (object) object->release();
    object = nullptr;
}

// Each destination texel the truncated mean of its 2 x 2 (or 2 x 1) source texels.
void HalveLevel(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int32_t* outW, int32_t* outH) {
    int32_t dw = std::max(w / 2, 1), dh = std::max(h / 2, 1);
    if (w == 1 || h == 1) {
        int32_t n = std::max(dw, dh), length = std::max(w, h);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* a = src + size_t(2 * i) * 4;
            const uint8_t* b = src + size_t(std::min(2 * i + 1, length - 1)) * 4;
            for (int c = 0; c < 4; ++c) dst[size_t(i) * 4 + c] = uint8_t((a[c] + b[c]) / 2);
        }
    } else {
        for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x) {
                const uint8_t* p0 = src + (size_t(2 * y) * w + 2 * x) * 4;
                const uint8_t* p1 = p0 + size_t(w) * 4;
                for (int c = 0; c < 4; ++c)
                    dst[(size_t(y) * dw + x) * 4 + c] = uint8_t((p0[c] + p0[4 + c] + p1[c] + p1[4 + c]) / 4);
            }
    }
    *outW = dw;
    *outH = dh;
}

} // namespace

int32_t SurfaceFormat_BytesPerPixel(int32_t format) {
    switch (format) {
    case 6: case 8: case 10: return 4;
    case 9: case 11: case 13: return 2;
    case 14: return 8;
    case 15: return 16;
    default: return 1;
    }
}

Format SurfaceFormat_ToDevice(int32_t format) {
    switch (format) {
    case 1: case 2: return Format::Bc1Unorm;
    case 3: case 4: return Format::Bc2Unorm;
    case 5: return Format::Bc3Unorm;
    case 6: return Format::Rgba8Unorm;
    case 8: return Format::R24G8Typeless;
    case 9: return Format::R16Float;
    case 10: return Format::R32Float;
    case 11: return Format::Bgra4Unorm;
    case 12: return Format::R8Unorm;
    case 13: return Format::Rg8Unorm;
    case 14: return Format::Rgba16Float;
    case 15: return Format::Rgba32Float;
    case 16: return Format::Bc7Unorm;
    default: return Format::Unknown;
    }
}

D3DTexture* D3DTexture_Alloc(int32_t width, int32_t height, int32_t mipCount, uint32_t creationFlags, int32_t format) {
    D3DTexture* texture = new D3DTexture;
    texture->format = format;
    if (width > 0 && height > 0) {
        if (creationFlags & (kCreateTarget | kCreateDepth)) {
            texture->width = width;
            texture->height = height;
            if (!(creationFlags & kCreateTarget)) texture->flags |= kTexDepth;
        } else {
            texture->width = std::min(width, g_MaxTextureSize);
            texture->height = std::min(height, g_MaxTextureSize);
            texture->mipCount = mipCount;
            texture->pixelBytes = size_t(width) * size_t(height) * size_t(SurfaceFormat_BytesPerPixel(format));
            texture->pixels = static_cast<uint8_t*>(MemoryManager_Alloc(texture->pixelBytes, __FILE__, __LINE__, false));
            if (!texture->pixels) texture->pixelBytes = 0;
        }
        if (creationFlags & kCreateMips) texture->flags |= kTexMarkedForMips;
        if (creationFlags & kCreatePersistent) texture->flags |= kTexPersistent;
    }
    texture->next = g_TextureList;
    g_TextureList = texture;
    return texture;
}

D3DTexture* D3DTexture_Create(const void* pixels, int32_t byteCount, int32_t width, int32_t height,
                              TextureImageInfo* info, int32_t format, uint32_t creationFlags) {
    if (info) {
        info->width = std::min(width, g_MaxTextureSize);
        info->height = std::min(height, g_MaxTextureSize);
        info->bitsPerPixel = 8 * SurfaceFormat_BytesPerPixel(format);
        info->mipLevels = 0;
        info->format = format;
    }
    D3DTexture* texture = D3DTexture_Alloc(width, height, 0, creationFlags, format);
    if (!pixels || !texture->pixels) return texture;
    if (creationFlags & kCreateRawCopy)
        std::memcpy(texture->pixels, pixels, std::min(texture->pixelBytes, size_t(std::max(byteCount, 0))));
    else
        Graphics::CopySurface(texture, width, height, pixels, byteCount, format);
    return texture;
}

D3DTexture* D3DTexture_CreateFromImage(const uint8_t* block, int32_t byteCount, TextureImageInfo* info, bool scalable) {
    ImageKind kind = KindOf(block, byteCount);
    if (kind == ImageKind::Unknown) return nullptr;
    D3DTexture* texture = D3DTexture_Alloc(0, 0, 0, 0, eSurfaceFormat_RGBA8);
    texture->image = block;
    texture->imageSize = byteCount;
    texture->width = texture->height = 1;
    int32_t bits = 32, levels = 0, w = 0, h = 0;
    bool readable;
    if (kind == ImageKind::Dds) {
        int32_t format = 0;
        readable = DDS_ReadHeader(block, uint32_t(byteCount), &w, &h, &levels, &format, 0, nullptr, nullptr);
        if (readable) {
            texture->format = format;
            if (levels > 1) {
                texture->flags |= kTexImageMips;
                texture->mipCount = levels;
            }
            bits = format == eSurfaceFormat_RGBA8 ? 32 : 16;
        }
    } else {
        readable = ImageSize(kind, block, byteCount, &w, &h);
        if (kind == ImageKind::Raw && readable && Load32(block + 12) == 1) {
            texture->format = eSurfaceFormat_RGBA4;
            bits = 16;
        }
        if (kind != ImageKind::Raw && !scalable) texture->flags |= kTexNotScalable;
    }
    if (readable) {
        texture->width = w;
        texture->height = h;
    } else {
        ImageSubject_Report("an error occured");
    }
    if (info) {
        info->width = std::min(texture->width, g_MaxTextureSize);
        info->height = std::min(texture->height, g_MaxTextureSize);
        info->bitsPerPixel = bits;
        info->mipLevels = levels;
        info->format = texture->format;
    }
    return texture;
}

bool Graphics::CopySurface(D3DTexture* texture, int32_t w, int32_t h, const void* bytes, int32_t byteCount,
                           int32_t format) {
    if (texture->width == 0 || texture->height == 0 || w <= 0 || h <= 0) return true;
    if (format != texture->format) {
        g_DebugConsole.Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    size_t b = size_t(SurfaceFormat_BytesPerPixel(format));
    int32_t n = std::min(texture->height, h);
    if (byteCount < 0 || size_t(byteCount) < b * size_t(n) * size_t(w)) {
        g_DebugConsole.Output("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (!texture->pixels) return false;
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    uint8_t* dst = texture->pixels;
    size_t srcStride = size_t(w) * b, dstStride = size_t(texture->width) * b;
    size_t copy = size_t(std::min(texture->width, w)) * b;
    for (int32_t r = 0; r < n; ++r) std::memcpy(dst + r * dstStride, src + r * srcStride, copy);
    // Edge padding, so that filtering at the image's border samples its own edge.
    if (w < texture->width)
        for (int32_t r = 0; r < n; ++r) std::memcpy(dst + r * dstStride + size_t(w) * b, src + r * srcStride + srcStride - b, b);
    if (h < texture->height) {
        std::memcpy(dst + size_t(h) * dstStride, src + size_t(h - 1) * srcStride, copy);
        if (w < texture->width)
            std::memcpy(dst + size_t(h) * dstStride + size_t(w) * b, src + size_t(h - 1) * srcStride + srcStride - b, b);
    }
    if (texture->views && texture->views->texture && GR_D3D_Context) {
        const TextureDesc& desc = texture->views->desc;
        if (int32_t(desc.width) == texture->width && int32_t(desc.height) == texture->height)
            GR_D3D_Context->updateSubresource(texture->views->texture, 0, nullptr, texture->pixels, uint32_t(dstStride),
                                              uint32_t(dstStride) * uint32_t(texture->height));
    }
    return true;
}

int32_t D3DTexture_MipLevels(const D3DTexture* texture, int32_t mipMode, int32_t width, int32_t height) {
    uint32_t flags = texture->flags;
    if ((flags & kTexCanGenerateMips) && (mipMode == 1 || (mipMode == 2 && (flags & kTexMarkedForMips)))) {
        int32_t levels = 1;
        for (int32_t m = std::max(width, height); m > 1; m /= 2) ++levels;
        if (texture->mipCount > 0) levels = std::min(levels, texture->mipCount + 1);
        return levels;
    }
    if (flags & kTexImageMips) return std::max(texture->mipCount, 1);
    return 1;
}

void SetupD3DTexture(D3DTexture* texture, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!GR_D3D_Device) return;
    texture->flags &= ~uint32_t(kTexHasMips);
    Decoded decoded;
    bool targetMode = false;
    const uint8_t* source = nullptr;
    int32_t w = texture->width, h = texture->height;
    if (!texture->image) {
        source = texture->pixels;
        targetMode = source == nullptr;
    } else if (pixels) {
        source = pixels;
        w = width;
        h = height;
    } else {
        Decode(texture, &decoded);
        source = decoded.pixels;
        if (source) {
            w = decoded.width;
            h = decoded.height;
        }
    }
    if (w > kMaxDimension || h > kMaxDimension) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                      "maximum allowable dimension (%d)\n",
                      texture->width, texture->height, kMaxDimension);
        ShowMessageBoxUTF8(text);
        ReleaseDecoded(decoded);
        return;
    }
    if (w <= 0 || h <= 0) {
        ReleaseDecoded(decoded);
        return;
    }
    Format format = SurfaceFormat_ToDevice(texture->format);
    D3DTextureViews* views = new D3DTextureViews{};
    TextureDesc& desc = views->desc;
    desc.width = uint32_t(w);
    desc.height = uint32_t(h);
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = format;
    desc.samples = 1;
    desc.quality = 0;
    desc.usage = Usage::Default;
    desc.bind = kBindSampled;
    if (format == Format::Rgba8Unorm && source) texture->flags |= kTexCanGenerateMips;
    int32_t levels = D3DTexture_MipLevels(texture, mipMode, w, h);
    Ref<Texture2D> made;
    bool depth = (texture->flags & kTexDepth) != 0;
    if (depth) {
        desc.format = Format::R24G8Typeless;
        desc.bind = kBindDepth | kBindSampled;
        desc.mipLevels = uint32_t(levels);
        GR_CheckHRESULT(GR_D3D_Device->createTexture2D(desc, nullptr, &made), "GR_D3D_Device->CreateTexture2D", kUnit, __LINE__);
        if (made) {
            DepthViewDesc dv;
            dv.format = Format::D24UnormS8Uint;
            Ref<DepthView> dsv;
            GR_CheckHRESULT(GR_D3D_Device->createDepthView(made.get(), &dv, &dsv), "GR_D3D_Device->CreateDepthStencilView",
                            kUnit, __LINE__);
            TextureViewDesc sv;
            sv.format = Format::R24UnormX8Typeless;
            sv.mipLevels = uint32_t(levels);
            Ref<TextureView> srv;
            GR_CheckHRESULT(GR_D3D_Device->createTextureView(made.get(), &sv, &srv),
                            "GR_D3D_Device->CreateShaderResourceView", kUnit, __LINE__);
            views->depthView = dsv.detach();
            views->shaderView = srv.detach();
        }
    } else {
        if (targetMode) {
            uint32_t quality = 0;
            if (g_MultisampleCount > 1 &&
                succeeded(GR_D3D_Device->checkMultisampleQualityLevels(format, uint32_t(g_MultisampleCount), &quality)) &&
                quality > 0) {
                TextureDesc ms = desc;
                ms.samples = uint32_t(g_MultisampleCount);
                ms.bind = kBindTarget;
                Ref<Texture2D> msTexture;
                GR_CheckHRESULT(GR_D3D_Device->createTexture2D(ms, nullptr, &msTexture), "GR_D3D_Device->CreateTexture2D",
                                kUnit, __LINE__);
                if (msTexture) {
                    texture->sampleCount = g_MultisampleCount;
                    views->msTexture = msTexture.detach();
                    views->flags |= 2;
                }
            }
            if (!views->msTexture) desc.bind |= kBindTarget;
        }
        desc.mipLevels = uint32_t(levels);
        GR_CheckHRESULT(GR_D3D_Device->createTexture2D(desc, nullptr, &made), "GR_D3D_Device->CreateTexture2D", kUnit, __LINE__);
        if (made && source) {
            uint32_t rowPitch = 0, rows = 0;
            LevelPitch(format, w, h, &rowPitch, &rows);
            Box box;
            box.right = uint32_t(w);
            box.bottom = uint32_t(h);
            GR_D3D_Context->updateSubresource(made.get(), 0, &box, source, rowPitch, rowPitch * rows);
            if (levels > 1 && (texture->flags & kTexImageMips)) {
                const uint8_t* level = source + size_t(rowPitch) * rows;
                int32_t lw = w, lh = h;
                for (int32_t i = 1; i < levels; ++i) {
                    lw = (lw + 1) / 2;
                    lh = (lh + 1) / 2;
                    LevelPitch(format, lw, lh, &rowPitch, &rows);
                    GR_D3D_Context->updateSubresource(made.get(), uint32_t(i), nullptr, level, rowPitch, rowPitch * rows);
                    level += size_t(rowPitch) * rows;
                }
                texture->flags |= kTexHasMips;
            } else if (levels > 1) {
                size_t scratchBytes = size_t(std::max(w / 2, 1)) * size_t(std::max(h / 2, 1)) * 4;
                uint8_t* a = static_cast<uint8_t*>(MemoryManager_Alloc(scratchBytes, __FILE__, __LINE__, false));
                uint8_t* b = static_cast<uint8_t*>(MemoryManager_Alloc(scratchBytes, __FILE__, __LINE__, false));
                const uint8_t* from = source;
                int32_t lw = w, lh = h;
                for (int32_t i = 1; a && b && i < levels && (lw > 1 || lh > 1); ++i) {
                    HalveLevel(from, lw, lh, a, &lw, &lh);
                    GR_D3D_Context->updateSubresource(made.get(), uint32_t(i), nullptr, a, uint32_t(lw) * 4,
                                                      uint32_t(lw * lh) * 4);
                    from = a;
                    std::swap(a, b);
                }
                MemoryManager_Free(a);
                MemoryManager_Free(b);
                texture->flags |= kTexHasMips;
            }
        }
        if (made) {
            TextureViewDesc sv;
            sv.mipLevels = uint32_t(levels);
            Ref<TextureView> srv;
            GR_CheckHRESULT(GR_D3D_Device->createTextureView(made.get(), &sv, &srv),
                            "GR_D3D_Device->CreateShaderResourceView", kUnit, __LINE__);
            views->shaderView = srv.detach();
            if (targetMode) {
                Ref<TargetView> rtv;
                Resource* target = views->msTexture ? static_cast<Resource*>(views->msTexture) : made.get();
                GR_CheckHRESULT(GR_D3D_Device->createTargetView(target, nullptr, &rtv),
                                "GR_D3D_Device->CreateRenderTargetView", kUnit, __LINE__);
                views->targetView = rtv.detach();
            }
        }
    }
    views->texture = made.detach();
    views->generation = g_DeviceGeneration;
    texture->views = views;
    ReleaseDecoded(decoded);
    if (!(texture->flags & kTexUnpacked)) {
        texture->flags |= kTexUnpacked;
        if (g_TextureDebugMessages) Texture_LogUnpack(texture);
        GR_Texture_UpdateGroupStatus(texture->textureId);
    }
}

void D3DTexture_Setup(D3DTexture* texture, bool resolve, int32_t mipMode, const uint8_t* pixels, int32_t width,
                      int32_t height) {
    if (!texture) return;
    bool stale = !texture->views || texture->views->generation != g_DeviceGeneration;
    uint32_t f = texture->flags;
    bool rebuild = stale;
    switch (mipMode) {
    case 0: rebuild = rebuild || (f & kTexHasMips); break;
    case 1: rebuild = rebuild || (!(f & kTexHasMips) && (f & kTexCanGenerateMips)); break;
    case 2:
        // A texture marked for mips that cannot have a generated chain (a target, or an image
        // that gave no RGBA8 pixels) would be rebuilt the same at every binding, and a target
        // would lose what was drawn into it.
        rebuild = rebuild || ((f & kTexMarkedForMips) && !(f & kTexHasMips) && (f & kTexCanGenerateMips)) ||
                  (!(f & (kTexMarkedForMips | kTexImageMips)) && (f & kTexHasMips));
        break;
    default: break;
    }
    if (rebuild) {
        D3DTexture_ReleaseGPU(texture);
        SetupD3DTexture(texture, mipMode, pixels, width, height);
    }
    D3DTextureViews* views = texture->views;
    if (resolve && views && (views->flags & 3) == 3 && views->msTexture && views->texture) {
        GR_D3D_Context->copyResource(views->texture, views->msTexture);
        views->flags &= ~1u;
    }
}

void GR_Texture_UploadPixels(D3DTexture* texture, const uint8_t* pixels, int32_t width, int32_t height) {
    if (texture && pixels)
        D3DTexture_Setup(texture, true, int32_t(g_RenderStateManager.GetAppliedSamplerState(0, SS_MIPENABLE)), pixels,
                         width, height);
}

void D3DTexture_Prefetch(D3DTexture* texture) {
    D3DTexture_Setup(texture, true, int32_t(g_RenderStateManager.GetAppliedSamplerState(0, SS_MIPENABLE)));
}

bool D3DTexture_UpdateRect(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!texture || !texture->pixels) return false;
    if (!texture->views || !texture->views->texture || !GR_D3D_Context) return true;
    int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    int32_t x1 = int32_t(std::min(int64_t(x) + w, int64_t(texture->width)));
    int32_t y1 = int32_t(std::min(int64_t(y) + h, int64_t(texture->height)));
    if (x1 <= x0 || y1 <= y0) return true;
    size_t b = size_t(SurfaceFormat_BytesPerPixel(texture->format));
    size_t rowBytes = size_t(x1 - x0) * b;
    uint8_t* block = static_cast<uint8_t*>(MemoryManager_Alloc(rowBytes * size_t(y1 - y0), __FILE__, __LINE__, false));
    if (!block) return false;
    for (int32_t r = y0; r < y1; ++r)
        std::memcpy(block + size_t(r - y0) * rowBytes, texture->pixels + (size_t(r) * texture->width + x0) * b, rowBytes);
    Box box;
    box.left = uint32_t(x0);
    box.top = uint32_t(y0);
    box.right = uint32_t(x1);
    box.bottom = uint32_t(y1);
    GR_D3D_Context->updateSubresource(texture->views->texture, 0, &box, block, uint32_t(rowBytes),
                                      uint32_t(rowBytes) * uint32_t(y1 - y0));
    MemoryManager_Free(block);
    return true;
}

void D3DTexture_ReleaseGPU(D3DTexture* texture) {
    if (!texture || !texture->views) return;
    if (texture->flags & kTexUnpacked) {
        texture->flags &= ~uint32_t(kTexUnpacked);
        if (g_TextureDebugMessages) Texture_LogFlush(texture);
        GR_Texture_UpdateGroupStatus(texture->textureId);
    }
    D3DTextureViews* views = texture->views;
    Release(views->targetView);
    Release(views->shaderView);
    Release(views->texture);
    Release(views->depthView);
    Release(views->msTexture);
    delete views;
    texture->views = nullptr;
}

void D3DTexture_Free(D3DTexture* texture) {
    if (!texture) return;
    g_RenderStateManager.ForgetTexture(texture);
    GR_Batch_ForgetTexture(texture);
    if (texture != g_ScreenTarget && GR_IsColourTarget(texture)) {
        RaiseRuntimeError("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return;
    }
    GR_RemoveFromTargets(texture);
    for (int32_t stage = 0; stage < 8; ++stage)
        if (g_StageTextures[stage] == texture) {
            g_RenderStateManager.RecordTexture(stage, nullptr);
            GR_SetTexture(stage, nullptr, true);
            g_StageTextures[stage] = nullptr;
        }
    D3DTexture_ReleaseGPU(texture);
    if (texture->image && !GameData_Contains(texture->image) && !RunnerImages_Contains(texture->image))
        MemoryManager_Free(const_cast<uint8_t*>(texture->image));
    MemoryManager_Free(texture->pixels);
    for (D3DTexture** link = &g_TextureList; *link; link = &(*link)->next)
        if (*link == texture) {
            *link = texture->next;
            break;
        }
    if (texture == g_ScreenTarget) g_ScreenTarget = nullptr;
    if (texture == g_BlankStageTexture) g_BlankStageTexture = nullptr;
    delete texture;
}

void GR_SetMaxTextureSize() {
    switch (GR_D3D_FeatureLevel()) {
    case uint32_t(FeatureLevel::L9_3): g_MaxTextureSize = 4096; break;
    case uint32_t(FeatureLevel::L10_0): case uint32_t(FeatureLevel::L10_1): g_MaxTextureSize = 8192; break;
    case uint32_t(FeatureLevel::L11_0): case uint32_t(FeatureLevel::L11_1): g_MaxTextureSize = 16384; break;
    default: g_MaxTextureSize = 2048; break;
    }
}

void GR_CreateBlankStageTexture() {
    g_BlankStageTexture = D3DTexture_Alloc(16, 16, 1, 0, eSurfaceFormat_RGBA8);
    uint8_t white[1024];
    std::memset(white, 0xFF, sizeof white);
    Graphics::CopySurface(g_BlankStageTexture, 16, 16, white, sizeof white, eSurfaceFormat_RGBA8);
}

void GR_CreateScreenTarget() {
    int32_t w = std::max(Window_GetWidth(), 1), h = std::max(Window_GetHeight(), 1);
    g_ScreenTarget = D3DTexture_Alloc(w, h, 0, 0x46, eSurfaceFormat_RGBA8);
    D3DTexture_Setup(g_ScreenTarget, true, -1);
}

void GR_FreeBuiltinTargets() {
    if (g_BlankStageTexture) D3DTexture_Free(g_BlankStageTexture);
    if (g_ScreenTarget) D3DTexture_Free(g_ScreenTarget);
    g_BlankStageTexture = g_ScreenTarget = nullptr;
}

void GR_RecreateBuiltinTargets() {
    GR_FreeBuiltinTargets();
    GR_CreateBlankStageTexture();
    GR_CreateScreenTarget();
}

void GR_RecreateScreenTarget() {
    if (g_ScreenTarget) D3DTexture_Free(g_ScreenTarget);
    g_ScreenTarget = nullptr;
    GR_CreateScreenTarget();
}

void GR_CheckHRESULT(int32_t result, const char* callText, const char* sourcePath, int32_t line) {
    if (succeeded(result) || g_DeviceLostReported) return;
    const char* file = sourcePath ? sourcePath : "";
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\') file = p + 1;
    const char* text = resultText(result);
    char message[1024];
    int n = text ? std::snprintf(message, sizeof message, "Win32 function failed: HRESULT: 0x%x - %s\n\nCall: %s at line %d in file %s",
                                 uint32_t(result), text, callText ? callText : "", line, file)
                 : std::snprintf(message, sizeof message, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                                 uint32_t(result), callText ? callText : "", line, file);
    if (result == kErrDeviceRemoved) {
        g_DeviceLostReported = true;
        // The device offers no removal reason: a loss is reported with the failure's own code.
        int32_t reason = result;
        if (n > 0 && size_t(n) < sizeof message)
            std::snprintf(message + n, sizeof message - size_t(n), "\nDevice lost - reason: 0x%x\n", uint32_t(reason));
        if (reason == kErrDeviceRemoved) {
            g_DebugConsole.Output("%s", message);
            return;
        }
    }
    ShowMessageBoxUTF8(message);
}

void GR_ResetDeviceLost() { g_DeviceLostReported = false; }
