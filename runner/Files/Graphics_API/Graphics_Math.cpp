#include "Files/Graphics_API/Graphics_Math.h"

#include <cmath>
#include <cstring>

namespace {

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

void Zero(float out[16]) { std::memset(out, 0, 16 * sizeof(float)); }

} // namespace

void Matrix_Identity(float out[16]) {
    Zero(out);
    out[0] = out[5] = out[10] = out[15] = 1.0f;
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

void Matrix_MultiplyArray(float out[16], const float* a, const float b[16]) { Matrix_Multiply(out, a, b); }

void Matrix_BuildLookAt(float out[16], const float eye[3], const float at[3], const float up[3]) {
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalise(z);
    float u[3] = {up[0], up[1], up[2]};
    Normalise(u);
    float x[3];
    Cross(x, u, z);
    Normalise(x);
    float y[3];
    Cross(y, z, x);
    Normalise(y);
    const float rows[16] = {x[0], y[0], z[0], 0.0f,  x[1], y[1], z[1], 0.0f,
                            x[2], y[2], z[2], 0.0f,  -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f};
    std::memcpy(out, rows, sizeof rows);
}

void Matrix_BuildOrtho(float out[16], float width, float height, float nearZ, float farZ) {
    if (width == 0.0f || height == 0.0f || nearZ == farZ) {
        Matrix_Identity(out);
        return;
    }
    Zero(out);
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / (farZ - nearZ);
    out[14] = nearZ / (nearZ - farZ);
    out[15] = 1.0f;
}

void Matrix_BuildPerspective(float out[16], float width, float height, float nearZ, float farZ) {
    if (width == 0.0f || height == 0.0f || nearZ == farZ) {
        Matrix_Identity(out);
        return;
    }
    Zero(out);
    out[0] = 2.0f * nearZ / width;
    out[5] = 2.0f * nearZ / height;
    out[10] = farZ / (farZ - nearZ);
    out[11] = 1.0f;
    out[14] = -nearZ * farZ / (farZ - nearZ);
}

void Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float nearZ, float farZ) {
    if (fov == 0.0f || aspect == 0.0f || nearZ == farZ) {
        Matrix_Identity(out);
        return;
    }
    Zero(out);
    float t = std::tan(fov / 2.0f);
    out[5] = 1.0f / t;
    out[0] = (1.0f / t) / aspect;
    out[10] = farZ / (farZ - nearZ);
    out[11] = 1.0f;
    out[14] = -nearZ * farZ / (farZ - nearZ);
}

void Matrix_BuildRotationZ(float out[16], float degrees) {
    float a = degrees * 0.017453292f;
    float s = std::sin(a), c = std::cos(a);
    Zero(out);
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
    out[10] = 1.0f;
    out[15] = 1.0f;
}

void Geometry_ProjectPolygon(const GeometryPoint* points, int32_t count, GeometryPoint axis, float* min, float* max) {
    if (count < 1) {
        // No caller passes an empty list; an empty projection is the point 0.
        *min = *max = 0.0f;
        return;
    }
    float d = axis.x * points[0].x + axis.y * points[0].y;
    *min = *max = d;
    for (int32_t i = 1; i < count; ++i) {
        d = axis.x * points[i].x + axis.y * points[i].y;
        if (d < *min)
            *min = d;
        else if (d > *max)
            *max = d;
    }
}
