// An evaluation node's matrix, composed from its transform values.
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Sequence/Sequence_Keys.h"

void TrackEvalValues::BuildMatrix(float x, float y, float xscale, float yscale, float rotationDegrees, float xorig,
                                  float yorig) {
    float local[16], step[16];
    Matrix_Identity(local);
    local[12] = -xorig;
    local[13] = -yorig;
    Matrix_Identity(step);
    step[0] = xscale;
    step[5] = yscale;
    Matrix_Multiply(local, local, step);
    Matrix_BuildRotationZ(step, rotationDegrees);
    Matrix_Multiply(local, local, step);
    Matrix_Identity(step);
    step[12] = x;
    step[13] = y;
    Matrix_Multiply(local, local, step);
    Matrix_Multiply(matrix, matrix, local);
}
