#include "Files/Graphics/Graphics_SurfaceStack.h"

void SurfaceStack_ForgetCamera(int32_t) {}
