#include "Files/Graphics/Graphics_Draw.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Code_Nursery.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"

PrimVertex g_PrimVertices[kPrimMaxVertices];
int32_t g_PrimCount = 0;
int32_t g_PrimKind = 0;
int32_t g_PrimTextureId = -1;
const TexturePageItem* g_PrimPageItem = nullptr;
float g_PrimTextureWidth = 1.0f, g_PrimTextureHeight = 1.0f;

namespace {

// The batcher's 16-byte coloured vertex; the 24-byte one is PrimVertex.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
struct Point {
    float x, y;
};

// Untextured shapes sample the white texture; before the device made it, the batcher's blank
// stage texture (also white) stands in.
D3DTexture* White() { return g_WhiteTexture.record ? g_WhiteTexture.record->texture : nullptr; }

ColourVertex* ReserveColour(int32_t primType, int32_t count) {
    return static_cast<ColourVertex*>(GR_Batch_Reserve(primType, White(), 16, count));
}
PrimVertex* ReserveTextured(int32_t primType, int32_t count) {
    return static_cast<PrimVertex*>(GR_Batch_Reserve(primType, White(), 24, count));
}
// Untextured 24-byte vertices carry (0, 0) as texture coordinates.
PrimVertex Textured(float x, float y, uint32_t colour) { return {0.0f, 0.0f, colour, x, y, g_GR_Depth}; }

uint32_t Pack(int32_t colour) { return ColourWithAlpha(uint32_t(colour), g_DrawAlpha); }

// An integral upper edge moves out by a hundredth of the offset, so that it lies inside the
// last pixel column or row instead of on its boundary.
float Nudge(float edge, float offset) { return edge == std::floor(edge) ? edge + offset * 0.01f : edge; }

void EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    x1 += g_PrimitiveOffsetX, x2 += g_PrimitiveOffsetX;
    y1 += g_PrimitiveOffsetY, y2 += g_PrimitiveOffsetY;
    float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f, z = g_GR_Depth;
    const int32_t n = g_CirclePrecision;
    if (outline) {
        ColourVertex* v = ReserveColour(PrimType_LineStrip, n + 1);
        if (!v) return;
        for (int32_t i = 0; i <= n; ++i) v[i] = {cx + rx * g_CircleCos[i], cy + ry * g_CircleSin[i], z, edge};
        return;
    }
    ColourVertex* v = ReserveColour(PrimType_TriangleList, 3 * n);
    if (!v) return;
    for (int32_t i = 0; i < n; ++i, v += 3) {
        v[0] = {cx, cy, z, centre};
        v[1] = {cx + rx * g_CircleCos[i], cy + ry * g_CircleSin[i], z, edge};
        v[2] = {cx + rx * g_CircleCos[i + 1], cy + ry * g_CircleSin[i + 1], z, edge};
    }
}

void RoundRectCore(float xLo, float yLo, float xHi, float yHi, float cornerWidth, float cornerHeight, uint32_t centre,
                   uint32_t edge, bool outline) {
    xLo += g_PrimitiveOffsetX, xHi += g_PrimitiveOffsetX;
    yLo += g_PrimitiveOffsetY, yHi += g_PrimitiveOffsetY;
    float w = xHi - xLo, h = yHi - yLo, cx = (xLo + xHi) / 2.0f, cy = (yLo + yHi) / 2.0f;
    float cw = std::min(cornerWidth, w), ch = std::min(cornerHeight, h);
    float u = w / 2.0f - cw / 2.0f, v = h / 2.0f - ch / 2.0f;
    const int32_t n = g_CirclePrecision;
    // The centre, then each corner's quarter (both ends included) and the first point again.
    auto* points = static_cast<Point*>(Nursery_Alloc(sizeof(Point) * size_t(n + 6)));
    if (!points) return;
    points[0] = {cx, cy};
    int32_t k = 1;
    const float quarterX[4] = {u, -u, -u, u}, quarterY[4] = {v, v, -v, -v};
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t i = q * n / 4; i <= (q + 1) * n / 4; ++i)
            points[k++] = {cx + quarterX[q] + cw / 2.0f * g_CircleCos[i], cy + quarterY[q] + ch / 2.0f * g_CircleSin[i]};
    points[k] = points[1];
    const Point* ring = points + 1;  // n + 5 points
    if (outline) {
        if (PrimVertex* out = ReserveTextured(PrimType_LineStrip, n + 5))
            for (int32_t i = 0; i < n + 5; ++i) out[i] = Textured(ring[i].x, ring[i].y, edge);
    } else if (PrimVertex* out = ReserveTextured(PrimType_TriangleList, 3 * (n + 4))) {
        for (int32_t i = 0; i < n + 4; ++i, out += 3) {
            out[0] = Textured(cx, cy, centre);
            out[1] = Textured(ring[i].x, ring[i].y, edge);
            out[2] = Textured(ring[i + 1].x, ring[i + 1].y, edge);
        }
    }
    Nursery_ReleaseLast(points);
}

void LineWidthCore(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2) {
    float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    x1 += g_PrimitiveOffsetX, x2 += g_PrimitiveOffsetX;
    y1 += g_PrimitiveOffsetY, y2 += g_PrimitiveOffsetY;
    float h = width / 2.0f, dx = (x2 - x1) * h / len, dy = (y2 - y1) * h / len, z = g_GR_Depth;
    ColourVertex* v = ReserveColour(PrimType_TriangleList, 6);
    if (!v) return;
    v[0] = {x1 - dy, y1 + dx, z, colour1};
    v[1] = {x2 - dy, y2 + dx, z, colour2};
    v[2] = {x2 + dy, y2 - dx, z, colour2};
    v[3] = {x2 + dy, y2 - dx, z, colour2};
    v[4] = {x1 + dy, y1 - dx, z, colour1};
    v[5] = {x1 - dy, y1 + dx, z, colour1};
}

void AddVertex(float x, float y, float u, float v, uint32_t colour) {
    if (g_PrimCount > kPrimMaxVertices - 1) return;
    g_PrimVertices[g_PrimCount++] = {u, v, colour, x, y, g_GR_Depth};
}

// Texture coordinates of the list: inside the page item's area when there is one.
void AddTexturedVertex(float x, float y, float u, float v, uint32_t colour) {
    if (const TexturePageItem* item = g_PrimPageItem) {
        u = (u * float(item->targetWidth) + float(item->sourceX)) / g_PrimTextureWidth;
        v = (v * float(item->targetHeight) + float(item->sourceY)) / g_PrimTextureHeight;
    }
    AddVertex(x, y, u, v, colour);
}

int32_t PrimitiveCount(int32_t kind, int32_t n) {
    switch (kind) {
    case PrimType_PointList: return n;
    case PrimType_LineList: return n / 2;
    case PrimType_LineStrip: return n - 1;
    case PrimType_TriangleList: return n / 3;
    case PrimType_TriangleStrip:
    case PrimType_TriangleFan: return n - 2;
    default: return 0;
    }
}

constexpr uint32_t kClearColour = 1, kClearDepth = 2, kClearStencil = 4;

} // namespace

void Draw_Point(float x, float y) { Draw_PointColour(x, y, int32_t(g_DrawColour)); }

void Draw_PointColour(float x, float y, int32_t colour) {
    if (ColourVertex* v = ReserveColour(PrimType_PointList, 1))
        v[0] = {x + g_PrimitiveOffsetX, y + g_PrimitiveOffsetY, g_GR_Depth, Pack(colour)};
}

void Draw_Line(float x1, float y1, float x2, float y2) {
    Draw_LineColour(x1, y1, x2, y2, int32_t(g_DrawColour), int32_t(g_DrawColour));
}

void Draw_LineColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2) {
    ColourVertex* v = ReserveColour(PrimType_LineList, 2);
    if (!v) return;
    float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY, z = g_GR_Depth;
    v[0] = {x1 + ox, y1 + oy, z, Pack(colour1)};
    v[1] = {x2 + ox, y2 + oy, z, Pack(colour2)};
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    LineWidthCore(x1, y1, x2, y2, width, g_DrawColour, g_DrawColour);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, int32_t colour1, int32_t colour2) {
    LineWidthCore(x1, y1, x2, y2, width, Pack(colour1), Pack(colour2));
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    float m = std::min(len, size), lx = (x2 - x1) * m / len, ly = (y2 - y1) * m / len;
    float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY, z = g_GR_Depth;
    uint32_t c = g_DrawColour;
    if (ColourVertex* v = ReserveColour(PrimType_LineList, 2)) {
        v[0] = {x1 + ox, y1 + oy, z, c};
        v[1] = {x2 + ox, y2 + oy, z, c};
    }
    if (PrimVertex* v = ReserveTextured(PrimType_TriangleList, 3)) {
        v[0] = Textured(x2 - lx - ly / 3.0f + ox, y2 - ly + lx / 3.0f + oy, c);
        v[1] = Textured(x2 + ox, y2 + oy, c);
        v[2] = Textured(x2 - lx + ly / 3.0f + ox, y2 - ly - lx / 3.0f + oy, c);
    }
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    int32_t c = int32_t(g_DrawColour);
    Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2, int32_t colour3,
                          int32_t colour4, bool outline) {
    float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY;
    // Only the second corner takes the offset, before the corners are sorted.
    x2 += ox, y2 += oy;
    float xLo = std::min(x1, x2), xHi = Nudge(std::max(x1, x2), ox);
    float yLo = std::min(y1, y2), yHi = Nudge(std::max(y1, y2), oy);
    const PrimVertex tl = Textured(xLo, yLo, Pack(colour1)), tr = Textured(xHi, yLo, Pack(colour2));
    const PrimVertex br = Textured(xHi, yHi, Pack(colour3)), bl = Textured(xLo, yHi, Pack(colour4));
    if (!outline) {
        if (PrimVertex* v = ReserveTextured(PrimType_TriangleList, 6)) {
            v[0] = tl, v[1] = tr, v[2] = br;
            v[3] = br, v[4] = bl, v[5] = tl;
        }
        return;
    }
    if (PrimVertex* v = ReserveTextured(PrimType_LineStrip, 5)) v[0] = tl, v[1] = tr, v[2] = br, v[3] = bl, v[4] = tl;
    // A strip can leave its corner pixels unlit; points light them.
    if (PrimVertex* v = ReserveTextured(PrimType_PointList, 4)) v[0] = tl, v[1] = tr, v[2] = br, v[3] = bl;
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight, bool outline) {
    int32_t c = int32_t(g_DrawColour);
    Draw_RoundRectColour(x1, y1, x2, y2, cornerWidth, cornerHeight, c, c, outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                          int32_t centreColour, int32_t edgeColour, bool outline) {
    float xLo = std::min(x1, x2), xHi = Nudge(std::max(x1, x2), g_PrimitiveOffsetX);
    float yLo = std::min(y1, y2), yHi = Nudge(std::max(y1, y2), g_PrimitiveOffsetY);
    RoundRectCore(xLo, yLo, xHi, yHi, cornerWidth, cornerHeight, Pack(centreColour), Pack(edgeColour), outline);
}

void Draw_Circle(float x, float y, float radius, bool outline) {
    EllipseCore(x - radius, y - radius, x + radius, y + radius, g_DrawColour, g_DrawColour, outline);
}

void Draw_CircleColour(float x, float y, float radius, int32_t centreColour, int32_t edgeColour, bool outline) {
    EllipseCore(x - radius, y - radius, x + radius, y + radius, Pack(centreColour), Pack(edgeColour), outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    EllipseCore(x1, y1, x2, y2, g_DrawColour, g_DrawColour, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, int32_t centreColour, int32_t edgeColour, bool outline) {
    EllipseCore(x1, y1, x2, y2, Pack(centreColour), Pack(edgeColour), outline);
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    int32_t c = int32_t(g_DrawColour);
    Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, int32_t colour1, int32_t colour2,
                         int32_t colour3, bool outline) {
    float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY;
    const PrimVertex a = Textured(x1 + ox, y1 + oy, Pack(colour1)), b = Textured(x2 + ox, y2 + oy, Pack(colour2));
    const PrimVertex c = Textured(x3 + ox, y3 + oy, Pack(colour3));
    if (outline) {
        if (PrimVertex* v = ReserveTextured(PrimType_LineStrip, 4)) v[0] = a, v[1] = b, v[2] = c, v[3] = a;
    } else if (PrimVertex* v = ReserveTextured(PrimType_TriangleList, 3)) {
        v[0] = a, v[1] = b, v[2] = c;
    }
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const int32_t white = 0xFFFFFF, grey = 0x808080;
    int32_t light = up ? white : grey, dark = up ? grey : white;
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, int32_t backColour, int32_t minColour,
                    int32_t midColour, int32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
    const int32_t black = 0;
    if (showBack) {
        Draw_RectangleColour(x1, y1, x2, y2, backColour, backColour, backColour, backColour, false);
        if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, black, black, black, black, true);
    }
    float r = std::clamp(amount, 0.0f, 100.0f);
    if (r == 0.0f) return;
    float f = r / 100.0f;
    switch (direction) {
    case 1: x1 = x2 - f * (x2 - x1); break;
    case 2: y2 = y1 + f * (y2 - y1); break;
    case 3: y1 = y2 - f * (y2 - y1); break;
    default: x2 = x1 + f * (x2 - x1); break;
    }
    int32_t colour = r > 50.0f ? int32_t(Colour_Merge(midColour, maxColour, (r - 50.0f) / 50.0f))
                               : int32_t(Colour_Merge(minColour, midColour, r / 50.0f));
    Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, black, black, black, black, true);
}

void Prim_Begin(int32_t kind) {
    g_PrimKind = kind;
    g_PrimTextureId = -1;
    g_PrimPageItem = nullptr;
    g_PrimCount = 0;
}

bool Prim_BeginTexture(int32_t kind, int64_t texture) {
    Prim_Begin(kind);
    if (texture == -1) return true;
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_EnsureLoaded(int32_t(texture), false, false, false, true)) {
        g_PrimTextureId = int32_t(texture);
        return true;
    }
    // Only a value the runner knows as a page item is read as one.
    auto* item = texture > 0 && uint64_t(texture) <= uint64_t(UINTPTR_MAX)
                     ? reinterpret_cast<const TexturePageItem*>(uintptr_t(texture))
                     : nullptr;
    if (!TexturePageItem_IsKnown(item)) return false;
    GR_Texture* slot = GR_Texture_Get(item->texture, false, false, false, true);
    g_PrimPageItem = item;
    g_PrimTextureId = item->texture;
    g_PrimTextureWidth = slot ? float(slot->width) : 1.0f;
    g_PrimTextureHeight = slot ? float(slot->height) : 1.0f;
    return true;
}

void Prim_AddVertex(float x, float y) { AddVertex(x, y, 0.0f, 0.0f, g_DrawColour); }

void Prim_AddVertexColour(float x, float y, int32_t colour, float alpha) {
    AddVertex(x, y, 0.0f, 0.0f, ColourWithAlpha(uint32_t(colour), uint32_t(ClampUnitToByte(alpha))));
}

void Prim_AddVertexTexture(float x, float y, float u, float v) { AddTexturedVertex(x, y, u, v, g_DrawColour); }

void Prim_AddVertexTextureColour(float x, float y, float u, float v, int32_t colour, float alpha) {
    AddTexturedVertex(x, y, u, v, ColourWithAlpha(uint32_t(colour), uint32_t(ClampUnitToByte(alpha))));
}

void Prim_End() {
    if (g_PrimKind < PrimType_PointList || g_PrimKind > PrimType_TriangleFan) return;
    if (PrimitiveCount(g_PrimKind, g_PrimCount) < 1) return;
    D3DTexture* texture = g_PrimTextureId >= 0 ? GR_Texture_GetHandle(g_PrimTextureId) : nullptr;
    if (void* out = GR_Batch_Reserve(g_PrimKind, texture, 24, g_PrimCount))
        std::copy(g_PrimVertices, g_PrimVertices + g_PrimCount, static_cast<PrimVertex*>(out));
}

void Draw_ClearExt(uint32_t colour, float depth, int32_t stencil, uint32_t flags) {
    GR_Batch_Flush();
    GR_ClearTarget(colour, depth, uint32_t(stencil), flags);
}

void Draw_Clear(int32_t colour) {
    Draw_ClearExt(uint32_t(colour) | 0xFF000000u, 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
}

void Draw_ClearAlpha(int32_t colour, float alpha) {
    Draw_ClearExt(ColourWithAlpha(uint32_t(colour), uint32_t(ClampUnitToByte(alpha))), 1.0f, 0,
                  kClearColour | kClearDepth | kClearStencil);
}

void Draw_ClearDepth(float depth) { Draw_ClearExt(0, depth, 0, kClearDepth); }

void Draw_ClearStencil(int32_t stencil) { Draw_ClearExt(0, 1.0f, stencil, kClearStencil); }
