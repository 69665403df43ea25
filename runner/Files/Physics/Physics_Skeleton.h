#pragma once
// What sprite drawing needs of the skeletal-animation wrappers: the kind-2 path of the sprite
// drawing functions. The drawing instance (g_DrawingInstance) is the skeleton's owner when it
// draws its own sprite: its skeleton is posed (raising its Other event 58) and shown.
#include <cstdint>

class CSprite;

void Skeleton_DrawSprite(CSprite* sprite, float imageIndex, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
