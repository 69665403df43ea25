// An evaluation node's matrix, composed from its transform values.
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Sequence/Sequence_Keys.h"

void TrackEvalValues::BuildMatrix() {
    Matrix_Identity(matrix);
    if (xorigin != 0 || yorigin != 0) {
        matrix[12] = -xorigin;
        matrix[13] = -yorigin;
    }
    float step[16];
    Matrix_Identity(step);
    step[0] = scalex;
    step[5] = scaley;
    Matrix_Multiply(matrix, matrix, step);
    Matrix_BuildRotationZ(step, rotation);
    Matrix_Multiply(matrix, matrix, step);
    Matrix_Identity(step);
    step[12] = posx;
    step[13] = posy;
    Matrix_Multiply(matrix, matrix, step);
}
