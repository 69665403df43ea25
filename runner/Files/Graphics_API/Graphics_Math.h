#pragma once
// The 4 x 4 matrix helpers of the drawing code: single precision, row-major (m[4r + c]),
// row vectors (v' = v x M, translation in m[12..14]), so a product A x B applies A first.
// Also the one 2-D projection routine of the separating-axis tests.
#include <cstdint>

void Matrix_Identity(float out[16]);
// out = a x b; out may alias either factor.
void Matrix_Multiply(float out[16], const float a[16], const float b[16]);
// The same product with the left factor as a plain array of 16 floats.
void Matrix_MultiplyArray(float out[16], const float* a, const float b[16]);
void Matrix_BuildLookAt(float out[16], const float eye[3], const float at[3], const float up[3]);
// The identity when width or height is 0 or near equals far.
void Matrix_BuildOrtho(float out[16], float width, float height, float nearZ, float farZ);
void Matrix_BuildPerspective(float out[16], float width, float height, float nearZ, float farZ);
// fov in radians; the identity when fov or aspect is 0 or near equals far.
void Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float nearZ, float farZ);
void Matrix_BuildRotationZ(float out[16], float degrees);

struct GeometryPoint {
    float x, y;
};
// The smallest and largest dot product of the points with the (unnormalised) axis; count >= 1.
void Geometry_ProjectPolygon(const GeometryPoint* points, int32_t count, GeometryPoint axis, float* min, float* max);
