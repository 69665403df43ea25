// An evaluation node's matrix, composed from its transform values.
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Sequence/Sequence_Keys.h"

void TrackEvalValues::BuildMatrix() {
    Matrix_Identity(matrix);
    BuildMatrix(posx, posy, scalex, scaley, rotation, xorigin, yorigin);
}
