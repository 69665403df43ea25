#pragma once
// Drawing a surface's contents into the current target: textured quads of its colour texture in
// the batch, placed, scaled, turned (degrees), cropped, tiled and tinted (colours 0xBBGGRR).
// Each does nothing for a missing surface. Draw_SurfaceStretched is in Graphics_Surface.
#include <cstdint>

void Draw_SurfaceSimple(int32_t id, float x, float y);
void Draw_SurfaceExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
// False for a missing surface.
bool Draw_SurfacePart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha);
void Draw_SurfaceGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha);
void Draw_SurfaceTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                       float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
