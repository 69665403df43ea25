#include "Files/Physics/Physics_Skeleton.h"

void Skeleton_DrawSprite(CSprite*, float, float, float, float, float, float, uint32_t, float) {}
