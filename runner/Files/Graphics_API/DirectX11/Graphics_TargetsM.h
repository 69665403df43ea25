#pragma once
// What the pipeline draws into and samples from: the render-target stack (four colour targets
// and one depth target per level), the eight pixel-shader stages, viewport and scissor, and
// moving pixels between GPU textures and memory. Main thread only.
#include <cstdint>
#include <vector>

class D3DTexture;

constexpr int32_t kRenderTargetLevels = 9;

struct RenderTargetLevel {
    D3DTexture* colour[4];
    D3DTexture* depth;
};
struct RenderTargetStack {
    RenderTargetLevel levels[kRenderTargetLevels];
    int32_t top;
};
extern RenderTargetStack g_RenderTargetStack;
extern D3DTexture* g_StageTextures[8];
extern int32_t tswaps;
extern int32_t g_ViewportX, g_ViewportY, g_ViewportW, g_ViewportH;
extern int32_t g_ScissorX, g_ScissorY, g_ScissorW, g_ScissorH;

bool GR_PushRenderTarget();
bool GR_PopRenderTarget();
bool GR_SetRenderTarget(int32_t slot, D3DTexture* texture, D3DTexture* depth);
void GR_ApplyRenderTargets();
// Whether any level holds the texture as a colour target.
bool GR_IsColourTarget(const D3DTexture* texture);
// Takes the texture out of the colour and depth slots of every level.
void GR_RemoveFromTargets(const D3DTexture* texture);

void GR_SetTexture(int32_t stage, D3DTexture* texture, bool force);
void GR_SetStageTexture(int32_t stage, D3DTexture* texture);
void GR_ResetStageTextures();
bool GR_StageHasTexture(int32_t stage);
void GR_UnbindTexture(D3DTexture* texture);
void GR_FlushAllTextures(bool force);

void GR_ApplyViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);

// w x h x bytes-per-pixel bytes (MemoryManager block, caller frees) or null.
uint8_t* D3DTexture_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The swap chain's back buffer as RGBA bytes (rows from the top) with its size; empty without one.
std::vector<uint8_t> GR_ReadBackBuffer(int32_t* width, int32_t* height);
uint8_t* GR_GrabTarget(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* formatOut);
// width x height floats (MemoryManager block, caller frees) or null.
float* D3DTexture_ReadDepth(D3DTexture* texture);
bool D3DTexture_WriteDepth(const float* values, D3DTexture* texture);
void D3DTexture_WriteRect(const void* pixels, D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
void D3DTexture_CopyRect(D3DTexture* destination, int32_t x, int32_t y, D3DTexture* source, int32_t sourceX,
                         int32_t sourceY, int32_t w, int32_t h);
bool GR_SurfaceFormatSupported(int32_t format);
