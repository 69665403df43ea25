#pragma once
// The one global draw state that every 2-D draw without explicit colour arguments reads: the
// draw colour and alpha, the primitive offsets, the circle tables, the corner-id option, the
// automatic-draw flag and the switches of the vector and skeleton renderers. Main thread only.
#include <cstdint>

// Packed draw colour 0xAABBGGRR; after any setter here its alpha byte equals g_DrawAlpha.
extern uint32_t g_DrawColour;
// The draw alpha, 0..255.
extern uint32_t g_DrawAlpha;
// What the draw colour returns to at game preparation and at game end ("@@DrawColour").
extern uint32_t g_InitialDrawColour;
// Added by the primitives to their coordinates (1, or 0 when the option is off).
extern float g_PrimitiveOffsetX, g_PrimitiveOffsetY;

// Steps around circles, ellipses and rounded corners: 4..64, a multiple of 4.
constexpr int32_t kMaxCirclePrecision = 64;
extern int32_t g_CirclePrecision;
// cos and sin of 2*pi*i/precision for i = 0..precision; the last entry equals the first.
extern float g_CircleCos[kMaxCirclePrecision + 1];
extern float g_CircleSin[kMaxCirclePrecision + 1];

// With the option on, bits 0 and 16 of each corner colour carry the corner number (0 top-left,
// 1 top-right, 2 bottom-right, 3 bottom-left), for shaders that tell the corners apart.
extern bool g_ShaderCornerId;
// Automatic drawing of the room; while false the frame draws and presents nothing.
extern bool g_DrawEventEnabled;
// Anti-aliasing of the two vector-sprite forms; the levels stay in [0, 1].
extern bool g_SvgAAEnabled, g_SwfAAEnabled;
extern float g_SvgAALevel, g_SwfAALevel;
// Skeleton slots may switch the normal blend to a premultiplied one / apply their own modes.
extern bool g_SkeletonBlendOverride;
extern bool g_SkeletonBlendModes;

// The colour keeps the current alpha byte, whatever the argument's top byte holds.
void GR_SetDrawColour(int32_t colour);
// alpha is clamped to [0, 1] and truncated to a byte.
void GR_SetDrawAlpha(float alpha);
uint32_t GR_GetDrawColour();
// The draw alpha, 0..1 (the stored byte / 255).
float GR_GetDrawAlpha();

// Four packed corner colours, in the order the caller emits the quad's corners (top-left,
// top-right, bottom-right, bottom-left): the 0xBBGGRR colour with trunc(alpha x 255), clamped
// to 0..255, in the top byte.
void GR_MakeQuadColours(int32_t colour, float alpha, uint32_t out[4]);
// Sets the corner-id bits of four corner colours when the option is on.
void GR_ApplyCornerIds(uint32_t colours[4]);

// n below 4 becomes 4, above 64 becomes 64, else it is rounded down to a multiple of 4; the
// tables are rebuilt for it.
void Draw_SetCirclePrecision(int32_t n);
// Precision 24 and its tables (start-up).
void Draw_InitCircleTable();

// Colour helpers on 0xBBGGRR colours; no clamping.
inline int32_t Colour_GetRed(int32_t c) { return c & 0xFF; }
inline int32_t Colour_GetGreen(int32_t c) { return (c >> 8) & 0xFF; }
inline int32_t Colour_GetBlue(int32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t Colour_MakeRGB(int32_t r, int32_t g, int32_t b) {
    return uint32_t(b & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(r & 0xFF);
}
// Unmasked: callers pass bytes.
inline uint32_t Colour_MakeFromBytes(uint32_t r, uint32_t g, uint32_t b) { return (b << 16) + (g << 8) + r; }
// a is a byte 0..255.
inline uint32_t ColourWithAlpha(uint32_t c, uint32_t a) { return a << 24 | (c & 0xFFFFFFu); }
