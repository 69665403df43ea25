#include "Files/Graphics_API/Graphics_Matrix.h"

#include <cmath>
#include <cstring>

bool g_ProjectionOrthographic = false;
float g_ProjectionNear = 1.0f, g_ProjectionFar = 32000.0f;
int32_t g_VerticalFlipSign = 1;

namespace {

float g_Matrices[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
float g_WorldViewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Cross(float out[3], const float a[3], const float b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

void Matrix_Identity(float out[16]) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void Matrix_BuildOrtho(float out[16], float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0.0f || height == 0.0f || farZ == nearZ) return;
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / (farZ - nearZ);
    out[14] = nearZ / (nearZ - farZ);
}

void Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]) {
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float x[3];
    Cross(x, up, z);
    Normalise(x);
    float y[3];
    Cross(y, z, x);
    const float rows[16] = {x[0], y[0], z[0], 0.0f,  x[1], y[1], z[1], 0.0f,
                            x[2], y[2], z[2], 0.0f,  -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f};
    std::memcpy(out, rows, sizeof rows);
}

void Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

void GR_SetMatrix(int32_t which, const float matrix[16]) {
    if (which < MATRIX_VIEW || which > MATRIX_WORLD) return;
    std::memcpy(g_Matrices[which], matrix, sizeof g_Matrices[which]);
    float worldView[16];
    Matrix_Multiply(worldView, g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(g_WorldViewProj, worldView, g_Matrices[MATRIX_PROJECTION]);
}

const float* GR_GetMatrix(int32_t which) {
    return which >= MATRIX_VIEW && which <= MATRIX_WORLD ? g_Matrices[which] : nullptr;
}

const float* GR_GetWorldViewProjMatrix() { return g_WorldViewProj; }
