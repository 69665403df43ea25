#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "host/gpu/Device.h"

int32_t g_ViewAreaWidth = 0, g_ViewAreaHeight = 0;

void GR_SetViewArea(int32_t width, int32_t height) {
    g_ViewAreaWidth = width;
    g_ViewAreaHeight = height;
}

void GR_ClearTarget(uint32_t colour, float, uint32_t, uint32_t flags) {
    if (!GR_D3D_Context || !(flags & 1)) return;
    host::gpu::Ref<host::gpu::TargetView> target;
    GR_D3D_Context->getRenderTargets(1, &target, nullptr);
    if (!target) return;
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 24) & 0xFF) / 255.0f};
    GR_D3D_Context->clearTarget(target.get(), rgba);
}
