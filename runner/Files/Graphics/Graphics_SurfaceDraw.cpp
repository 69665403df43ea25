#include "Files/Graphics/Graphics_SurfaceDraw.h"

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureDraw.h"

namespace {
// Degrees to the radians the texture draws take, in single precision.
constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

void Draw_SurfaceSimple(int32_t id, float x, float y) {
    if (const Surface* s = Surface_GetRecord(id)) GR_DrawTextureSimple(s->colourTexture, x, y);
}

void Draw_SurfaceExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha) {
    if (const Surface* s = Surface_GetRecord(id))
        GR_DrawTexture(s->colourTexture, 0, 0, x, y, xscale, yscale, angle * kDegreesToRadians, colour, alpha);
}

bool Draw_SurfacePart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha) {
    const Surface* s = Surface_GetRecord(id);
    if (!s) return false;
    return GR_DrawTexturePart(s->colourTexture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void Draw_SurfaceGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha) {
    if (const Surface* s = Surface_GetRecord(id))
        GR_DrawTextureGeneral(s->colourTexture, left, top, width, height, x, y, xscale, yscale,
                              angle * kDegreesToRadians, colour1, colour2, colour3, colour4, alpha);
}

void Draw_SurfaceTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                       float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    if (const Surface* s = Surface_GetRecord(id))
        GR_DrawTextureTiled(s->colourTexture, 0, 0, x, y, xscale, yscale, tileAcross, tileDown, areaLeft, areaTop,
                            areaWidth, areaHeight, colour, alpha);
}
