#include "Files/Graphics_API/Graphics_Depth.h"

#include <cmath>

#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Sprite/Sprite_Class.h"

float g_GR_Depth = 0.0f;

float Layer_ClampDepth(float depth) {
    if (depth < kDepthNearest) return kDepthNearest;
    if (depth > kDepthFarthest) return kDepthFarthest;
    return depth;
}

void SetCurrentDrawDepth(float depth) { g_GR_Depth = Layer_ClampDepth(depth); }

void GR_SetView2D(float x, float y, float width, float height, float angle) {
    const float pi = 3.14159265358979f;
    float cx = x + width * 0.5f, cy = y + height * 0.5f;
    float a = -angle * pi / 180.0f;
    const float eye[3] = {cx, cy, kDepthNearest};
    const float target[3] = {cx, cy, 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    float view[16];
    Matrix_BuildLookAt(view, eye, target, up);
    GR_SetMatrix(MATRIX_VIEW, view);
    float projection[16];
    Matrix_BuildOrtho(projection, width, -height * float(g_VerticalFlipSign), 1.0f, 32000.0f);
    g_ProjectionOrthographic = true;
    g_ProjectionNear = 1.0f;
    g_ProjectionFar = 32000.0f;
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    g_SpriteCullOff = 1;
}
