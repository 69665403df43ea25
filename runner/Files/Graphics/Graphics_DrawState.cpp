#include "Files/Graphics/Graphics_DrawState.h"

#include <cmath>

uint32_t g_DrawColour = 0xFF000000u;
uint32_t g_DrawAlpha = 255;
uint32_t g_InitialDrawColour = 0xFFFFFFFFu;
float g_PrimitiveOffsetX = 1.0f, g_PrimitiveOffsetY = 1.0f;
int32_t g_CirclePrecision = 24;
float g_CircleCos[kMaxCirclePrecision + 1];
float g_CircleSin[kMaxCirclePrecision + 1];
bool g_ShaderCornerId = false;
bool g_DrawEventEnabled = true;
bool g_SvgAAEnabled = false, g_SwfAAEnabled = false;
float g_SvgAALevel = 1.0f, g_SwfAALevel = 1.0f;
bool g_SkeletonBlendOverride = true;
bool g_SkeletonBlendModes = false;

namespace {

// alpha x 255 truncated toward zero and clamped to a byte; NaN gives 0.
uint32_t AlphaByte(float alpha) {
    float a = alpha * 255.0f;
    if (!(a > 0.0f)) return 0;
    return a >= 255.0f ? 255u : uint32_t(a);
}

void BuildCircleTables(int32_t n) {
    g_CirclePrecision = n;
    // Single precision throughout, with pi as the float 3.1415927, so every build gets the same
    // table bits.
    for (int32_t i = 0; i <= n; ++i) {
        float angle = float(2 * i) * 3.1415927f / float(n);
        g_CircleCos[i] = std::cos(angle);
        g_CircleSin[i] = std::sin(angle);
    }
}

// The tables hold precision 24 before anything runs.
[[maybe_unused]] const bool kTablesBuilt = (BuildCircleTables(24), true);

}  // namespace

void GR_SetDrawColour(int32_t colour) { g_DrawColour = ColourWithAlpha(uint32_t(colour), g_DrawAlpha); }

void GR_SetDrawAlpha(float alpha) {
    float clamped = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
    g_DrawAlpha = AlphaByte(clamped);
    g_DrawColour = ColourWithAlpha(g_DrawColour, g_DrawAlpha);
}

uint32_t GR_GetDrawColour() { return g_DrawColour; }

float GR_GetDrawAlpha() { return float(g_DrawAlpha) / 255.0f; }

void GR_ApplyCornerIds(uint32_t colours[4]) {
    if (!g_ShaderCornerId) return;
    constexpr uint32_t kBits = 0x00010001u;
    const uint32_t ids[4] = {0, 0x1u, 0x10000u, 0x10001u};
    for (int i = 0; i < 4; ++i) colours[i] = (colours[i] & ~kBits) | ids[i];
}

void GR_MakeQuadColours(int32_t colour, float alpha, uint32_t out[4]) {
    // Opaque white is by far the most common case: four fixed words.
    if ((colour & 0xFFFFFF) == 0xFFFFFF && alpha >= 1.0f) {
        static const uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        static const uint32_t kWhiteCorners[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
        const uint32_t* words = g_ShaderCornerId ? kWhiteCorners : kWhite;
        for (int i = 0; i < 4; ++i) out[i] = words[i];
        return;
    }
    uint32_t packed = ColourWithAlpha(uint32_t(colour), AlphaByte(alpha));
    for (int i = 0; i < 4; ++i) out[i] = packed;
    GR_ApplyCornerIds(out);
}

void Draw_SetCirclePrecision(int32_t n) {
    if (n < 4) n = 4;
    n = n > kMaxCirclePrecision ? kMaxCirclePrecision : n & ~3;
    BuildCircleTables(n);
}

void Draw_InitCircleTable() { BuildCircleTables(24); }
