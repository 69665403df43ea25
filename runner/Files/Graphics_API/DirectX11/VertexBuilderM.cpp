#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"

#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"

D3DTexture* g_BatchTexture = nullptr;

void GR_Batch_Flush() { g_RenderStateManager.Flush(); }

void GR_Batch_ForgetTexture(D3DTexture* texture) {
    if (g_BatchTexture == texture) g_BatchTexture = nullptr;
}

void GR_Batch_FreeRing() {}
void GR_CreateBuiltinShaders() {}
