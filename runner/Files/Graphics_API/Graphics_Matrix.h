#pragma once
// The matrices of the drawing pipeline: 4 x 4, single precision, row-major with row vectors
// (a point is transformed as p * M, the translation in the last row), left-handed.
//
// The table holds view, projection and world, and the two products derived from them:
// world-view = world x view and world-view-projection = world-view x projection. Setting a
// matrix flushes the batch (queued vertices were written for the old transform), hands all
// five to the active user shader and marks the built-in shaders' transforms dirty. Main
// thread only.
#include <cstdint>

#include "Files/Graphics_API/Graphics_Math.h"

enum MatrixKind : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
    MATRIX_MAX = 5
};

// Slots 0..2; others are ignored.
void GR_SetMatrix(int32_t which, const float matrix[16]);
// Each may be null (kept).
void GR_SetViewProjection(const float* world, const float* view, const float* projection);
// Copies slot 0..4 (nothing for another slot).
void GR_GetMatrix(int32_t which, float out[16]);
// Slot 0..4, null for another.
const float* GR_GetMatrixPointer(int32_t which);
// Inverts in place by cofactor expansion; false, unchanged, when the determinant is exactly 0.
bool Matrix_Inverse(float m[16]);

struct FrustumPlanes {
    float plane[6][4];  // a, b, c, d
};
// Left, right, top, bottom, near, far planes of the combined matrix, normalised.
void GR_ComputeFrustumPlanes(const float m[16], FrustumPlanes* out);
// The view volume's planes, recomputed from view x projection only after either changed;
// each (0, 0, 1, 0) until the first change.
const FrustumPlanes& GR_GetFrustumPlanes();

// The record of the current projection, kept beside the matrix by whoever sets one.
extern bool g_ProjectionOrthographic;
extern float g_ProjectionNear, g_ProjectionFar;
extern int32_t g_VerticalFlipSign;  // 1 at start; -1 while drawing upside down into a target
