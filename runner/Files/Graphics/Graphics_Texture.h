#pragma once
// The texture table's services that GPU texture objects call. Stand-ins until the texture
// pages, groups and run-time texture built-ins land: no group status is kept, quads are not
// drawn (no batcher yet), debug messages are off and the global texture scale is 1.
#include <cstdint>

class D3DTexture;

// texture_debug_messages level (0 off).
extern int32_t g_TextureDebugMessages;
// texture_global_scale: a positive power of two, 1 = none.
extern int32_t g_TextureGlobalScale;

void Texture_LogFlush(D3DTexture* texture);
void Texture_LogUnpack(D3DTexture* texture);
void GR_Texture_UpdateGroupStatus(int32_t textureId);
// A textured quad through the batcher: corners clockwise from the top left, texture
// coordinates of the top-left and bottom-right corners, one colour per corner.
void GR_DrawQuad(D3DTexture* texture, const float x[4], const float y[4], float u0, float v0, float u1, float v1,
                 const uint32_t colours[4]);
