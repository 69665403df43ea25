#pragma once
// The 2-D depth range: everything drawn in 2-D lies between -16000 and 16000, and the standard
// 2-D camera looks from -16000 towards 0.
#include <cstdint>

constexpr float kDepthNearest = -16000.0f;
constexpr float kDepthFarthest = 16000.0f;

extern float g_GR_Depth;            // z written into the next 2-D vertices

float Layer_ClampDepth(float depth);
void SetCurrentDrawDepth(float depth);
// View and projection of a 2-D view of the rectangle, rotated by `angle` degrees; turns sprite
// culling off (g_SpriteCullOff).
void GR_SetView2D(float x, float y, float width, float height, float angle);
