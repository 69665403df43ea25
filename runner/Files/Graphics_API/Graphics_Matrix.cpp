#include "Files/Graphics_API/Graphics_Matrix.h"

#include <cstring>

#include "Files/Graphics_API/Graphics_StateBlock.h"

bool g_ProjectionOrthographic = false;
float g_ProjectionNear = 1.0f, g_ProjectionFar = 32000.0f;
int32_t g_VerticalFlipSign = 1;

namespace {
float g_Matrices[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
float g_WorldViewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

void GR_SetMatrix(int32_t which, const float matrix[16]) {
    if (which < MATRIX_VIEW || which > MATRIX_WORLD) return;
    std::memcpy(g_Matrices[which], matrix, sizeof g_Matrices[which]);
    float worldView[16];
    Matrix_Multiply(worldView, g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(g_WorldViewProj, worldView, g_Matrices[MATRIX_PROJECTION]);
    g_StateManager.flags |= kStateDirtyTransform;
}

const float* GR_GetMatrix(int32_t which) {
    return which >= MATRIX_VIEW && which <= MATRIX_WORLD ? g_Matrices[which] : nullptr;
}

const float* GR_GetWorldViewProjMatrix() { return g_WorldViewProj; }
