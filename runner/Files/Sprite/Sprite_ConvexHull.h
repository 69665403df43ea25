#pragma once
// The convex hull of a sprite frame's opaque pixels, relative to the sprite's origin.
#include <cstdint>
#include <vector>

class CSprite;

// Fills `points` with x0, y0, x1, y1, ... in hull order; empty without a sprite or a readable
// frame. With maxPoints > 0 a larger hull is reduced by merging its shortest edges. The frame
// wraps into the sprite's frames as drawing wraps it.
void Sprite_ConvexHull(CSprite* sprite, int32_t maxPoints, int32_t frame, std::vector<float>* points);
