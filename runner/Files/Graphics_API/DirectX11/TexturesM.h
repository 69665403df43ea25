#pragma once
// GPU texture objects: one 2-D texture of the back end with its size, surface format, flags,
// the CPU copy of its pixels or the encoded image it comes from, and the device objects made
// from them lazily (SetupD3DTexture) and re-made after a device re-creation. The CPU side
// stays, so device objects can be dropped at any time. Main thread only.
#include <cstddef>
#include <cstdint>

#include "host/gpu/Types.h"

namespace host::gpu {
class Texture2D;
class TextureView;
class TargetView;
class DepthView;
}

enum SurfaceFormat : int32_t {
    eSurfaceFormat_BC1 = 1,
    eSurfaceFormat_BC1A = 2,
    eSurfaceFormat_BC2 = 3,
    eSurfaceFormat_BC2A = 4,
    eSurfaceFormat_BC3 = 5,
    eSurfaceFormat_RGBA8 = 6,
    eSurfaceFormat_Depth = 7,
    eSurfaceFormat_DepthStencil = 8,
    eSurfaceFormat_R16F = 9,
    eSurfaceFormat_R32F = 10,
    eSurfaceFormat_RGBA4 = 11,
    eSurfaceFormat_R8 = 12,
    eSurfaceFormat_RG8 = 13,
    eSurfaceFormat_RGBA16F = 14,
    eSurfaceFormat_RGBA32F = 15,
    eSurfaceFormat_BC7 = 16,
};

int32_t SurfaceFormat_BytesPerPixel(int32_t format);
host::gpu::Format SurfaceFormat_ToDevice(int32_t format);

// Object flags.
enum D3DTextureFlags : uint32_t {
    kTexNotScalable = 0x2,
    kTexMarkedForMips = 0x10,
    kTexHasMips = 0x20,
    kTexCanGenerateMips = 0x40,
    kTexUnpacked = 0x80,
    kTexPersistent = 0x100,
    kTexDepth = 0x200,
    kTexImageMips = 0x400,
    kTexClearOnFirstBind = 0x800,  // a new render target: its first bind clears it
};
// Creation flags of D3DTexture_Alloc / _Create.
enum D3DTextureCreate : uint32_t {
    kCreateTarget = 0x2,
    kCreateDepth = 0x4,
    kCreateStencil = 0x8,
    kCreateMips = 0x20,
    kCreatePersistent = 0x40,
    kCreateRawCopy = 0x80,
};

struct D3DTextureViews {
    host::gpu::TextureDesc desc;
    host::gpu::Texture2D* texture;
    host::gpu::TextureView* shaderView;
    host::gpu::Texture2D* msTexture;
    host::gpu::TargetView* targetView;
    host::gpu::DepthView* depthView;
    int32_t generation;
    uint32_t flags;  // bit 0 rendered to since the last resolve, bit 1 multisampled
};

class D3DTexture {
public:
    int32_t format = 0;
    int32_t width = 0, height = 0;
    int32_t mipCount = 0;
    int32_t textureId = -1;
    int32_t sampleCount = 1;
    uint32_t flags = 0;
    D3DTextureViews* views = nullptr;
    uint8_t* pixels = nullptr;
    size_t pixelBytes = 0;  // size of the pixel buffer
    const uint8_t* image = nullptr;
    int32_t imageSize = 0;
    D3DTexture* next = nullptr;
};

struct TextureImageInfo {
    int32_t width, height, bitsPerPixel, mipLevels, format;
};

extern D3DTexture* g_TextureList;
extern int32_t g_MaxTextureSize;
extern D3DTexture* g_ScreenTarget;
extern D3DTexture* g_BlankStageTexture;

D3DTexture* D3DTexture_Alloc(int32_t width, int32_t height, int32_t mipCount, uint32_t creationFlags, int32_t format);
D3DTexture* D3DTexture_Create(const void* pixels, int32_t byteCount, int32_t width, int32_t height,
                              TextureImageInfo* info, int32_t format, uint32_t creationFlags);
// Keeps the block (not copied) as the object's encoded image; null for an unknown kind.
D3DTexture* D3DTexture_CreateFromImage(const uint8_t* block, int32_t byteCount, TextureImageInfo* info, bool scalable);
namespace Graphics {
bool CopySurface(D3DTexture* texture, int32_t width, int32_t height, const void* bytes, int32_t byteCount, int32_t format);
}
// mipMode: the using stage's mip setting (0 off, 1 on, 2 only textures marked for mips), -1 none.
void SetupD3DTexture(D3DTexture* texture, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height);
void D3DTexture_Setup(D3DTexture* texture, bool resolve, int32_t mipMode, const uint8_t* pixels = nullptr,
                      int32_t width = 0, int32_t height = 0);
void GR_Texture_UploadPixels(D3DTexture* texture, const uint8_t* pixels, int32_t width, int32_t height);
void D3DTexture_Prefetch(D3DTexture* texture);
bool D3DTexture_UpdateRect(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
void D3DTexture_ReleaseGPU(D3DTexture* texture);
void D3DTexture_Free(D3DTexture* texture);
// Levels the device texture would get for the mip mode (1 when no chain).
int32_t D3DTexture_MipLevels(const D3DTexture* texture, int32_t mipMode, int32_t width, int32_t height);

void GR_SetMaxTextureSize();
void GR_CreateBlankStageTexture();
void GR_CreateScreenTarget();
void GR_FreeBuiltinTargets();
void GR_RecreateBuiltinTargets();
void GR_RecreateScreenTarget();

// Reports a failed device call (nothing for success, nothing after a device loss was reported).
void GR_CheckHRESULT(int32_t result, const char* callText, const char* sourcePath, int32_t line);
// Forgets that a device loss was reported (a new device).
void GR_ResetDeviceLost();
