#pragma once
// Untextured shapes, the open primitive list and clearing the target. Every shape becomes
// vertices at once in the primitive batch, coloured from the draw state (or the colours given,
// 0x00BBGGRR, with the draw alpha on top) at the current draw depth. All but the list add the
// primitive offsets. Main thread only.
#include <cstdint>

struct TexturePageItem;

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, int32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2);
// A zero-length line draws nothing.
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, int32_t colour1, int32_t colour2);
// The head is min(length, size) long; a zero-length arrow draws nothing.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// The colours stay at their corners (top-left, top-right, bottom-right, bottom-left) whichever
// order the corners are given in.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2, int32_t colour3,
                          int32_t colour4, bool outline);
// The corner sizes are the corner ellipse's full width and height.
void Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                          int32_t centreColour, int32_t edgeColour, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, int32_t centreColour, int32_t edgeColour, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, int32_t centreColour, int32_t edgeColour, bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, int32_t colour1, int32_t colour2,
                         int32_t colour3, bool outline);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount is a percentage; direction 0 grows right, 1 left, 2 down, 3 up.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, int32_t backColour, int32_t minColour,
                    int32_t midColour, int32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// The open primitive list: at most kPrimMaxVertices vertices, later ones are dropped.
constexpr int32_t kPrimMaxVertices = 1001;
struct PrimVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
extern PrimVertex g_PrimVertices[kPrimMaxVertices];
extern int32_t g_PrimCount;
extern int32_t g_PrimKind;
extern int32_t g_PrimTextureId;  // -1 none
extern const TexturePageItem* g_PrimPageItem;
extern float g_PrimTextureWidth, g_PrimTextureHeight;

// Stores the kind (unchecked) and empties the list, untextured.
void Prim_Begin(int32_t kind);
// As Prim_Begin, then takes a texture value: a usable texture id, -1 for none, or a page item
// the runner knows. False, with the list begun untextured, for any other value.
bool Prim_BeginTexture(int32_t kind, int64_t texture);
void Prim_AddVertex(float x, float y);
// alpha 0..1.
void Prim_AddVertexColour(float x, float y, int32_t colour, float alpha);
void Prim_AddVertexTexture(float x, float y, float u, float v);
void Prim_AddVertexTextureColour(float x, float y, float u, float v, int32_t colour, float alpha);
// Emits the list when its kind is 1..6 and it makes at least one primitive; the list stays.
void Prim_End();

// Each flushes the batch first. Colours 0x00BBGGRR; alpha 0..1.
void Draw_Clear(int32_t colour);
void Draw_ClearAlpha(int32_t colour, float alpha);
void Draw_ClearDepth(float depth);
void Draw_ClearStencil(int32_t stencil);
// flags: 1 colour (0xAABBGGRR), 2 depth, 4 stencil.
void Draw_ClearExt(uint32_t colour, float depth, int32_t stencil, uint32_t flags);
