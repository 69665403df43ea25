#include "Files/Graphics/Graphics_TextureDraw.h"

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"

namespace {

// The batcher's 24-byte textured 2-D vertex.
struct SpriteVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(SpriteVertex) == 24, "the batcher's 2-D vertex");

constexpr float kAxisAligned = 0.001f;        // below this angle nothing is rotated
constexpr float kGeneralAxisAligned = 0.0001f; // the same for the General operations

// A quad laid out as offsets from a pivot: its corners top-left, top-right, bottom-right,
// bottom-left, rotated about the pivot unless the angle is below the threshold.
struct Corners {
    float x[4], y[4];
};

Corners Place(float x, float y, float left, float top, float right, float bottom, float angle, float threshold) {
    const float px[4] = {left, right, right, left}, py[4] = {top, top, bottom, bottom};
    Corners out;
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) out.x[i] = x + px[i], out.y[i] = y + py[i];
        return out;
    }
    float s = std::sin(angle), c = std::cos(angle);
    for (int i = 0; i < 4; ++i) {
        out.x[i] = x + c * px[i] + s * py[i];
        out.y[i] = y - s * px[i] + c * py[i];
    }
    return out;
}

// Triangles 1-2-3 and 1-3-4: the second is 3-4-1 (the same triangle, the same winding) started
// at corner 1, so that both begin with the same two corners. The device then finds the quad's
// two triangles alike to the bit and fills each row as one run (about twice as fast for sprites).
inline void WriteQuad(SpriteVertex* v, const Corners& k, float u0, float v0, float u1, float v1, const uint32_t c[4]) {
    float z = g_GR_Depth;
    v[0] = {u0, v0, c[0], k.x[0], k.y[0], z};
    v[1] = {u1, v0, c[1], k.x[1], k.y[1], z};
    v[2] = {u1, v1, c[2], k.x[2], k.y[2], z};
    v[3] = v[0];
    v[4] = v[2];
    v[5] = {u0, v1, c[3], k.x[3], k.y[3], z};
}

void Submit(D3DTexture* texture, const Corners& k, float u0, float v0, float u1, float v1, const uint32_t c[4]) {
    auto* v = static_cast<SpriteVertex*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 24, 6));
    if (v) WriteQuad(v, k, u0, v0, u1, v1, c);
}

// A quad showing the item's whole source rectangle.
void SubmitItem(const GR_Texture* slot, const TexturePageItem* item, const Corners& k, const uint32_t c[4]) {
    float sx = item->sourceX, sy = item->sourceY;
    Submit(slot->texture, k, sx * slot->texelWidth, sy * slot->texelHeight,
           (sx + float(item->sourceWidth)) * slot->texelWidth, (sy + float(item->sourceHeight)) * slot->texelHeight,
           c);
}

// The slot of a texture id, as the texture family looks it up.
GR_Texture* TextureSlot(int32_t id) {
    if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) return nullptr;
    return GR_Texture_Get(id, false, false, false, true);
}

GR_Texture* ItemSlot(const TexturePageItem* item) {
    return item ? GR_Texture_Get(item->texture, false, false, false, true) : nullptr;
}

// A zero target size would draw nothing and divide by zero below: the item itself is mended.
void RepairTargetSize(TexturePageItem* item) {
    if (item->targetWidth == 0) item->targetWidth = 1;
    if (item->targetHeight == 0) item->targetHeight = 1;
}

uint32_t AlphaByteTruncated(float alpha) {
    int64_t a = int64_t(alpha * 255.0f);
    return uint32_t(std::clamp<int64_t>(a, 0, 255));
}

uint32_t AlphaByteRounded(float alpha) {
    float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return uint32_t(std::lround(a));
}

void FourColours(uint32_t out[4], uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t alpha) {
    out[0] = (c1 & 0xFFFFFFu) | alpha << 24;
    out[1] = (c2 & 0xFFFFFFu) | alpha << 24;
    out[2] = (c3 & 0xFFFFFFu) | alpha << 24;
    out[3] = (c4 & 0xFFFFFFu) | alpha << 24;
    GR_ApplyCornerIds(out);
}

// The part of a page item's frame that a rectangle (frame pixels) covers, cropped to the
// trimmed image: the rectangle's drawn corner moves along the rotated axes by what lies outside.
struct Crop {
    float left, top, width, height, x, y;
};

Crop CropToImage(const TexturePageItem* item, float left, float top, float width, float height, float x, float y,
                 float xscale, float yscale, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    Crop k{0, 0, width, height, x, y};
    float d = float(item->targetX) - left;
    if (d > 0) {
        k.width -= d;
        k.x += d * c * xscale;
        k.y -= d * s * yscale;
    } else {
        k.left = left - float(item->targetX);
    }
    d = float(item->targetY) - top;
    if (d > 0) {
        k.height -= d;
        k.x += d * s * xscale;
        k.y += d * c * yscale;
    } else {
        k.top = top - float(item->targetY);
    }
    return k;
}

} // namespace

void GR_DrawQuad(D3DTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
    const Corners k{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    const uint32_t c[4] = {c1, c2, c3, c4};
    Submit(texture, k, u0, v0, u1, v1, c);
}

bool GR_DrawTexture(int32_t texture, float originX, float originY, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha) {
    GR_Texture* slot = TextureSlot(texture);
    if (!slot) return false;
    if (slot->width == 0 || slot->height == 0) {
        slot->width = slot->height = 8;
        slot->texelWidth = slot->texelHeight = 1.0f / 8.0f;
    }
    float left = -originX * xscale, top = -originY * yscale;
    Corners k = Place(x, y, left, top, left + float(slot->width) * xscale, top + float(slot->height) * yscale, angle,
                      kAxisAligned);
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    Submit(slot->texture, k, 0, 0, float(slot->width) * slot->texelWidth, float(slot->height) * slot->texelHeight, c);
    return true;
}

bool GR_DrawPageItem(TexturePageItem* item, float originX, float originY, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha) {
    if (!item) return false;
    RepairTargetSize(item);
    GR_Texture* slot = ItemSlot(item);
    if (!slot) return false;
    float left = (float(item->targetX) - originX) * xscale, top = (float(item->targetY) - originY) * yscale;
    Corners k = Place(x, y, left, top, left + float(item->targetWidth) * xscale,
                      top + float(item->targetHeight) * yscale, angle, kAxisAligned);
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    SubmitItem(slot, item, k, c);
    return true;
}

bool GR_DrawTexturePart(int32_t texture, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    GR_Texture* slot = TextureSlot(texture);
    if (!slot) return false;
    Corners k = Place(x, y, 0, 0, width * xscale, height * yscale, angle, kAxisAligned);
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    Submit(slot->texture, k, left * slot->texelWidth, top * slot->texelHeight, (left + width) * slot->texelWidth,
           (top + height) * slot->texelHeight, c);
    return true;
}

bool GR_DrawPageItemPart(TexturePageItem* item, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    GR_Texture* slot = ItemSlot(item);
    if (!slot) return false;
    Crop k = CropToImage(item, left, top, width, height, x, y, xscale, yscale, angle);
    float tw = float(item->targetWidth), th = float(item->targetHeight);
    if (k.left + k.width > tw) k.width = tw - k.left;
    if (k.top + k.height > th) k.height = th - k.top;
    if (k.width <= 0 || k.height <= 0 || tw <= 0 || th <= 0) return true;
    float rx = float(item->sourceWidth) / tw, ry = float(item->sourceHeight) / th;
    float u0 = (float(item->sourceX) + k.left * rx) * slot->texelWidth;
    float v0 = (float(item->sourceY) + k.top * ry) * slot->texelHeight;
    float u1 = u0 + k.width * rx * slot->texelWidth, v1 = v0 + k.height * ry * slot->texelHeight;
    Corners q = Place(k.x, k.y, 0, 0, k.width * xscale, k.height * yscale, angle, kAxisAligned);
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    Submit(slot->texture, q, u0, v0, u1, v1, c);
    return true;
}

bool GR_DrawTextureGeneral(int32_t texture, float left, float top, float width, float height, float x, float y,
                           float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, float alpha) {
    GR_Texture* slot = TextureSlot(texture);
    if (!slot) return false;
    Corners k = Place(x, y, 0, 0, width * xscale, height * yscale, angle, kGeneralAxisAligned);
    uint32_t c[4];
    FourColours(c, c1, c2, c3, c4, AlphaByteTruncated(alpha));
    Submit(slot->texture, k, left * slot->texelWidth, top * slot->texelHeight, (left + width) * slot->texelWidth,
           (top + height) * slot->texelHeight, c);
    return true;
}

bool GR_DrawPageItemGeneral(TexturePageItem* item, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
    GR_Texture* slot = ItemSlot(item);
    if (!slot) return false;
    Crop k = CropToImage(item, left, top, width, height, x, y, xscale, yscale, angle);
    k.width = std::min(float(item->targetWidth), k.width);
    k.height = std::min(float(item->targetHeight), k.height);
    float sx = float(item->sourceX) + k.left, sy = float(item->sourceY) + k.top;
    Corners q = Place(k.x, k.y, 0, 0, k.width * xscale, k.height * yscale, angle, kGeneralAxisAligned);
    uint32_t c[4];
    FourColours(c, c1, c2, c3, c4, AlphaByteRounded(alpha));
    Submit(slot->texture, q, slot->texelWidth * sx, slot->texelHeight * sy, slot->texelWidth * (sx + k.width),
           slot->texelHeight * (sy + k.height), c);
    return true;
}

bool GR_DrawPageItemPos(TexturePageItem* item, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                        float y4, uint32_t colour, float alpha) {
    GR_Texture* slot = ItemSlot(item);
    if (!slot) return false;
    const Corners k{{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    SubmitItem(slot, item, k, c);
    return true;
}

bool GR_DrawTextureSimple(int32_t texture, float x, float y) {
    GR_Texture* slot = TextureSlot(texture);
    if (!slot) return false;
    Corners k = Place(x, y, 0, 0, float(slot->width), float(slot->height), 0, kAxisAligned);
    uint32_t c[4];
    GR_MakeQuadColours(0xFFFFFF, GR_GetDrawAlpha(), c);
    Submit(slot->texture, k, 0, 0, float(slot->width) * slot->texelWidth, float(slot->height) * slot->texelHeight, c);
    return true;
}

bool GR_DrawPageItemSimple(TexturePageItem* item, float x, float y) {
    if (!item) return false;
    RepairTargetSize(item);
    GR_Texture* slot = ItemSlot(item);
    if (!slot) return false;
    float left = float(item->targetX), top = float(item->targetY);
    Corners k = Place(x, y, left, top, left + float(item->targetWidth), top + float(item->targetHeight), 0,
                      kAxisAligned);
    uint32_t c[4];
    GR_MakeQuadColours(0xFFFFFF, GR_GetDrawAlpha(), c);
    SubmitItem(slot, item, k, c);
    return true;
}

bool GR_DrawTextureTiled(int32_t texture, float originX, float originY, float x, float y, float xscale, float yscale,
                         bool tileHorizontally, bool tileVertically, float areaX, float areaY, float areaWidth,
                         float areaHeight, uint32_t colour, float alpha) {
    GR_Texture* slot = TextureSlot(texture);
    if (!slot) return false;
    float w = float(slot->width) * xscale, h = float(slot->height) * yscale;
    int64_t stepX = int64_t(std::trunc(w)), stepY = int64_t(std::trunc(h));
    if (stepX <= 0 || stepY <= 0) return false;
    // The first column (row) that reaches into the area, on the tile grid through the position.
    auto start = [](float at, int64_t step, bool tile, float areaStart) {
        int64_t r = int64_t(std::lround(at));
        if (!tile) return r;
        r %= step;
        if (r >= 1) r -= step;
        while (areaStart > float(r + step)) r += step;
        return r;
    };
    int64_t column0 = start(x, stepX, tileHorizontally, areaX), row = start(y, stepY, tileVertically, areaY);
    float ox = -xscale * originX, oy = -yscale * originY;
    float u1 = float(slot->width) * slot->texelWidth, v1 = float(slot->height) * slot->texelHeight;
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    for (; float(row) < areaY + areaHeight; row += stepY) {
        for (int64_t column = column0; float(column) < areaX + areaWidth; column += stepX) {
            auto* v = static_cast<SpriteVertex*>(GR_Batch_Reserve(PrimType_TriangleFan, slot->texture, 24, 4));
            if (v) {
                float left = float(column) + ox, top = float(row) + oy, z = g_GR_Depth;
                v[0] = {0, 0, c[0], left, top, z};
                v[1] = {u1, 0, c[1], left + w, top, z};
                v[2] = {u1, v1, c[2], left + w, top + h, z};
                v[3] = {0, v1, c[3], left, top + h, z};
            }
            if (!tileHorizontally) break;
        }
        if (!tileVertically) break;
    }
    return true;
}

bool GR_DrawPageItemTiled(TexturePageItem* item, float originX, float originY, float x, float y, float xscale,
                          float yscale, bool tileHorizontally, bool tileVertically, uint32_t colour, float alpha) {
    if (!item) return false;
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return true;
    GR_Texture* slot = ItemSlot(item);
    if (!slot) return false;
    // A projection with perspective terms (its w column) shows no endless plane to tile.
    const CViewCamera* camera = CViewCameraManager::GetActiveCamera();
    bool perspective = camera && (camera->projMat[3] != 0 || camera->projMat[7] != 0 || camera->projMat[11] != 0);
    if (perspective || (!tileHorizontally && !tileVertically)) {
        GR_DrawPageItem(item, originX, originY, x, y, xscale, yscale, 0, colour, alpha);
        return true;
    }
    float stepX = float(item->boundingWidth) * std::fabs(xscale), stepY = float(item->boundingHeight) * std::fabs(yscale);
    if (stepX <= 0 || stepY <= 0) return true;
    const CullRect& cull = g_CullRect;
    float spanX = stepX, spanY = stepY;
    if (tileHorizontally) {
        spanX = ((cull.right - cull.left + stepX - 1) / stepX + 2) * stepX;
        x = std::fmod(x - cull.left, stepX) + cull.left - (xscale >= 0 ? stepX : 0);
    }
    if (tileVertically) {
        spanY = ((cull.bottom - cull.top + stepY - 1) / stepY + 2) * stepY;
        y = std::fmod(y - cull.top, stepY) + cull.top - (yscale >= 0 ? stepY : 0);
    }
    int64_t columns = int64_t(std::trunc(spanX / stepX)), rows = int64_t(std::trunc(spanY / stepY));
    if (columns <= 0 || rows <= 0) return true;
    uint32_t c[4];
    GR_MakeQuadColours(colour, alpha, c);
    float u0 = float(item->sourceX) * slot->texelWidth, v0 = float(item->sourceY) * slot->texelHeight;
    float u1 = float(item->sourceX + item->sourceWidth) * slot->texelWidth;
    float v1 = float(item->sourceY + item->sourceHeight) * slot->texelHeight;
    float w = float(item->targetWidth) * xscale, h = float(item->targetHeight) * yscale;
    float baseX = x + float(item->targetX) * std::fabs(xscale), baseY = y + float(item->targetY) * std::fabs(yscale);
    // Tiles go into the batch in blocks of as many whole quads as one reservation holds.
    int64_t remaining = columns * rows * 6, tile = 0;
    while (remaining > 0) {
        int64_t block = std::min<int64_t>(remaining, GR_Batch_MaxVertices());
        if (block > 6) block -= block % 6;
        auto* v = static_cast<SpriteVertex*>(GR_Batch_Reserve(PrimType_TriangleList, slot->texture, 24, int32_t(block)));
        for (int64_t n = 0; n < block / 6; ++n, ++tile) {
            int64_t i = tile / columns, j = tile % columns;
            float left = baseX + float(j) * stepX, top = baseY + float(i) * stepY;
            Corners k{{left, left + w, left + w, left}, {top, top, top + h, top + h}};
            if (v) WriteQuad(v + n * 6, k, u0, v0, u1, v1, c);
        }
        remaining -= block;
    }
    return true;
}
