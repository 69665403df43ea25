#pragma once
// The draw state that texture and page-item drawing read. A stand-in until the drawing
// built-ins land: the draw colour and alpha are kept here with the corner-id option, and only
// the quad colours and the draw alpha are derived from them.
#include <cstdint>

// Packed draw colour 0xAABBGGRR; its alpha byte is the draw alpha.
extern uint32_t g_DrawColour;
// The draw alpha, 0..255.
extern int32_t g_DrawAlpha;
// With the option on, bits 0 and 16 of each corner colour carry the corner number (0 top-left,
// 1 top-right, 2 bottom-right, 3 bottom-left), for shaders that tell the corners apart.
extern bool g_ShaderCornerId;

// Four packed corner colours (top-left, top-right, bottom-right, bottom-left) of the 0xBBGGRR
// colour with alpha x 255 (clamped to 0..255, truncated) in the top byte.
void GR_MakeQuadColours(uint32_t colour, float alpha, uint32_t out[4]);
// Sets the corner-id bits of four corner colours when the option is on.
void GR_ApplyCornerIds(uint32_t colours[4]);
// The draw alpha, 0..1.
float GR_GetDrawAlpha();
