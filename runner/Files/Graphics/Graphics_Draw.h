#pragma once
// The untextured rectangle that the path and grid debug drawing use. Until primitive drawing
// lands it is the least they need: a rectangle put straight into the primitive batch. It is
// weak, so primitive drawing's own definition takes its place.
#include <cstdint>

// A filled (two triangles) or outlined rectangle with a colour (0x00BBGGRR) at each corner, in
// the order top-left, top-right, bottom-right, bottom-left; drawn opaque until the primitives
// read the draw alpha.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
