#include "Files/Graphics/Graphics_Texture.h"

int32_t g_TextureDebugMessages = 0;
int32_t g_TextureGlobalScale = 1;

void Texture_LogFlush(D3DTexture*) {}
void Texture_LogUnpack(D3DTexture*) {}
void GR_Texture_UpdateGroupStatus(int32_t) {}
void GR_DrawQuad(D3DTexture*, const float*, const float*, float, float, float, float, const uint32_t*) {}
