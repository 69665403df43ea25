#pragma once
// "imgui_impl_kw_gfx": the overlay's renderer back end for Dear ImGui. Turns the GUI library's
// draw lists into the runner's batched triangle lists (24-byte vertices) on the current render
// target, one scissor rectangle per command, and keeps the font atlas in a runner texture.
// Main thread only.
struct ImDrawData;
class D3DTexture;

// The atlas as an RGBA texture, recorded as the atlas's texture id (the old one is freed).
bool DebugOverlay_CreateFontTexture();
// Whether a texture is still on the back end's list (not freed by a reset or by its owner).
bool DebugOverlay_TextureAlive(const D3DTexture* texture);
// The font atlas texture, null until built (or once something else freed it).
D3DTexture* DebugOverlay_FontTexture();
// Frees the atlas texture before the device goes; the next GUI frame builds it anew.
void DebugOverlay_FreeFontTexture();
// Draws the GUI frame's draw data; the render and sampler states, matrices and textures in use
// before are put back afterwards and the scissor is reset to the window.
void DebugOverlay_RenderDrawData(ImDrawData* drawData);
// The textures bound on the eight stages, taken once what is batched has drawn, and bound again
// after the GPU state is restored (which binds the recorded ones, stale for a texture that has
// since become the render target).
struct DebugOverlay_BoundStages {
    D3DTexture* textures[8];
};
DebugOverlay_BoundStages DebugOverlay_TakeBoundStages();
void DebugOverlay_PutBackBoundStages(const DebugOverlay_BoundStages& stages);
// Screen-space state over the window: 1:1 pixels, no culling, depth test, lighting or fog,
// blending on.
void DebugOverlay_SetupRenderState();
