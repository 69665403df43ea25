#pragma once
// What sprite drawing needs of the skeletal-animation wrappers. Until the skeleton layer lands
// there is no skeleton to pose, so a skeleton sprite draws nothing.
#include <cstdint>

class CSprite;

void Skeleton_DrawSprite(CSprite* sprite, float imageIndex, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
