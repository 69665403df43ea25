#include "Files/Graphics_API/Graphics_Matrix.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Shader/Shader_Main.h"

bool g_ProjectionOrthographic = false;
float g_ProjectionNear = 1.0f, g_ProjectionFar = 32000.0f;
int32_t g_VerticalFlipSign = 1;

namespace {

#define KW_IDENTITY {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
float g_Matrices[MATRIX_MAX][16] = {KW_IDENTITY, KW_IDENTITY, KW_IDENTITY, KW_IDENTITY, KW_IDENTITY};
#undef KW_IDENTITY
bool g_ViewProjChanged = false;
FrustumPlanes g_Planes = {{{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}};

// The shader hand-over and the dirty transforms that follow every change.
void AfterChange() {
    if (g_CurrentShader) {
        int32_t uniform = g_CurrentShader->builtinUniforms[kShaderMatrices];
        if (uniform >= 0) Shader_SetUniformMatrix(uniform, MATRIX_MAX, &g_Matrices[0][0]);
    }
    g_StateManager.flags |= kStateDirtyTransform;
}

} // namespace

// The matrices are stored even without a device, so that a view set before the device
// exists (or in a windowless tool) is the one drawn with once it does.
void GR_SetMatrix(int32_t which, const float matrix[16]) {
    if (which < MATRIX_VIEW || which > MATRIX_WORLD) return;
    if (GR_D3D_Device) GR_Batch_Flush();
    std::memcpy(g_Matrices[which], matrix, sizeof g_Matrices[which]);
    Matrix_Multiply(g_Matrices[MATRIX_WORLD_VIEW], g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], g_Matrices[MATRIX_WORLD_VIEW],
                    g_Matrices[MATRIX_PROJECTION]);
    if (which != MATRIX_WORLD) g_ViewProjChanged = true;
    AfterChange();
}

void GR_SetViewProjection(const float* world, const float* view, const float* projection) {
    if (GR_D3D_Device) GR_Batch_Flush();
    if (view) std::memcpy(g_Matrices[MATRIX_VIEW], view, 64);
    if (projection) std::memcpy(g_Matrices[MATRIX_PROJECTION], projection, 64);
    if (view || projection) g_ViewProjChanged = true;
    if (world) std::memcpy(g_Matrices[MATRIX_WORLD], world, 64);
    if (view || world)
        Matrix_Multiply(g_Matrices[MATRIX_WORLD_VIEW], g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], g_Matrices[MATRIX_WORLD_VIEW],
                    g_Matrices[MATRIX_PROJECTION]);
    AfterChange();
}

void GR_GetMatrix(int32_t which, float out[16]) {
    if (const float* m = GR_GetMatrixPointer(which)) std::memcpy(out, m, 64);
}

const float* GR_GetMatrixPointer(int32_t which) {
    return which >= 0 && which < MATRIX_MAX ? g_Matrices[which] : nullptr;
}

bool Matrix_Inverse(float m[16]) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) return false;
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    for (int i = 0; i < 16; ++i) m[i] = inv[i] / det;
    return true;
}

void GR_ComputeFrustumPlanes(const float m[16], FrustumPlanes* out) {
    // Column k of the row-major matrix is (m[k], m[4 + k], m[8 + k], m[12 + k]).
    auto column = [&](int k, int i) { return m[4 * i + k]; };
    for (int i = 0; i < 4; ++i) {
        float c0 = column(0, i), c1 = column(1, i), c2 = column(2, i), c3 = column(3, i);
        out->plane[0][i] = c3 + c0;
        out->plane[1][i] = c3 - c0;
        out->plane[2][i] = c3 - c1;
        out->plane[3][i] = c3 + c1;
        out->plane[4][i] = c2;
        out->plane[5][i] = c3 - c2;
    }
    for (auto& p : out->plane) {
        float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length > 0.0f)
            for (int i = 0; i < 4; ++i) p[i] *= 1.0f / length;
    }
}

const FrustumPlanes& GR_GetFrustumPlanes() {
    if (g_ViewProjChanged) {
        float viewProjection[16];
        Matrix_Multiply(viewProjection, g_Matrices[MATRIX_VIEW], g_Matrices[MATRIX_PROJECTION]);
        GR_ComputeFrustumPlanes(viewProjection, &g_Planes);
        g_ViewProjChanged = false;
    }
    return g_Planes;
}
