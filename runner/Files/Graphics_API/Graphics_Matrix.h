#pragma once
// The matrices of the drawing pipeline: 4 x 4, single precision, row-major with row vectors
// (a point is transformed as p * M, the translation in the last row), left-handed.
#include <cstdint>

enum MatrixKind : int32_t { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2 };

void Matrix_Identity(float out[16]);
// Orthographic: 2/w, 2/h, 1/(far - near) and near/(near - far); the identity when width,
// height or the depth range is zero.
void Matrix_BuildOrtho(float out[16], float width, float height, float nearZ, float farZ);
void Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]);
void Matrix_Multiply(float out[16], const float a[16], const float b[16]);

// Stand-in for the device's matrix state until the back end lands: stores the matrix and
// recomputes the combined world-view-projection matrix.
void GR_SetMatrix(int32_t which, const float matrix[16]);
const float* GR_GetMatrix(int32_t which);
const float* GR_GetWorldViewProjMatrix();

// The record of the current projection, kept beside the matrix by whoever sets one.
extern bool g_ProjectionOrthographic;
extern float g_ProjectionNear, g_ProjectionFar;
extern int32_t g_VerticalFlipSign;  // 1 at start; -1 while drawing upside down into a target
