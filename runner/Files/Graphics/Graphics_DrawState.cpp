#include "Files/Graphics/Graphics_DrawState.h"

uint32_t g_DrawColour = 0xFFFFFFFFu;
int32_t g_DrawAlpha = 255;
bool g_ShaderCornerId = false;

void GR_ApplyCornerIds(uint32_t colours[4]) {
    if (!g_ShaderCornerId) return;
    constexpr uint32_t kBits = 0x00010001u;
    const uint32_t ids[4] = {0, 0x1u, 0x10000u, 0x10001u};
    for (int i = 0; i < 4; ++i) colours[i] = (colours[i] & ~kBits) | ids[i];
}

void GR_MakeQuadColours(uint32_t colour, float alpha, uint32_t out[4]) {
    float scaled = alpha * 255.0f;
    uint32_t a = scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : uint32_t(scaled);
    uint32_t packed = (colour & 0xFFFFFFu) | a << 24;
    for (int i = 0; i < 4; ++i) out[i] = packed;
    GR_ApplyCornerIds(out);
}

float GR_GetDrawAlpha() { return float(g_DrawAlpha) / 255.0f; }
