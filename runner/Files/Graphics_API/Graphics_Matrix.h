#pragma once
// The matrices of the drawing pipeline: 4 x 4, single precision, row-major with row vectors
// (a point is transformed as p * M, the translation in the last row), left-handed.
#include <cstdint>

#include "Files/Graphics_API/Graphics_Math.h"

enum MatrixKind : int32_t { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2 };

// Stand-in for the device's matrix state until the back end lands: stores the matrix and
// recomputes the combined world-view-projection matrix.
void GR_SetMatrix(int32_t which, const float matrix[16]);
const float* GR_GetMatrix(int32_t which);
const float* GR_GetWorldViewProjMatrix();

// The record of the current projection, kept beside the matrix by whoever sets one.
extern bool g_ProjectionOrthographic;
extern float g_ProjectionNear, g_ProjectionFar;
extern int32_t g_VerticalFlipSign;  // 1 at start; -1 while drawing upside down into a target
