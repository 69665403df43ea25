#pragma once
// What sprite drawing needs of the skeletal-animation wrappers: the kind-2 path of the sprite
// drawing functions. The drawing instance (g_DrawingInstance) is the skeleton's owner when it
// draws its own sprite: its skeleton is posed (raising its Other event 58) and shown, with its
// bounding polygons when its collision drawing is on; any other draw shows a temporary pose.
#include <cstdint>

class CSprite;

void Skeleton_DrawSprite(CSprite* sprite, float imageIndex, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
