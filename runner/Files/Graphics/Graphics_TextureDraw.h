#pragma once
// Texture and page-item drawing: one texture slot (by texture id) or one texture page item
// becomes textured quads in the primitive batch, placed, scaled, rotated (radians), cropped,
// tiled and tinted. The last step of every sprite, background, surface and tile draw. Each
// operation answers false when its texture or item is not available. Main thread only.
#include <cstdint>

class D3DTexture;
struct TexturePageItem;

// Two triangles over the corners top-left (1), top-right (2), bottom-right (3), bottom-left (4):
// 1-2-3 and 3-4-1, the second written from corner 1 (1-3-4).
void GR_DrawQuad(D3DTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);

bool GR_DrawTexture(int32_t texture, float originX, float originY, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
bool GR_DrawPageItem(TexturePageItem* item, float originX, float originY, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha);
bool GR_DrawTexturePart(int32_t texture, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_DrawPageItemPart(TexturePageItem* item, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_DrawTextureGeneral(int32_t texture, float left, float top, float width, float height, float x, float y,
                           float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, float alpha);
bool GR_DrawPageItemGeneral(TexturePageItem* item, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
bool GR_DrawPageItemPos(TexturePageItem* item, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                        float y4, uint32_t colour, float alpha);
bool GR_DrawTextureSimple(int32_t texture, float x, float y);
bool GR_DrawPageItemSimple(TexturePageItem* item, float x, float y);
bool GR_DrawTextureTiled(int32_t texture, float originX, float originY, float x, float y, float xscale, float yscale,
                         bool tileHorizontally, bool tileVertically, float areaX, float areaY, float areaWidth,
                         float areaHeight, uint32_t colour, float alpha);
bool GR_DrawPageItemTiled(TexturePageItem* item, float originX, float originY, float x, float y, float xscale,
                          float yscale, bool tileHorizontally, bool tileVertically, uint32_t colour, float alpha);
