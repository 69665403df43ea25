#pragma once
// The draw state and the untextured primitives that the path and grid debug drawing use.
// Until the drawing subsystem lands these are the least it needs: a fixed draw colour (black,
// alpha 255) and rectangles put straight into the primitive batch. Both are weak, so the
// drawing subsystem's own definitions take their place.
#include <cstdint>

// The packed draw colour (0xAABBGGRR).
uint32_t GR_GetDrawColour();
// A filled (two triangles) or outlined rectangle with a colour (0x00BBGGRR) at each corner, in
// the order top-left, top-right, bottom-right, bottom-left; drawn opaque until the draw alpha
// exists.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
