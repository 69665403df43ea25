#pragma once
// The frame's drawing area and views: the view area and viewport, the 2-D view and projection
// of an area, the view and culling rectangles that sprite and tile drawing test against, and
// clearing the current targets. Main thread only.
#include <cstdint>

// The drawing area (the back-buffer size after a display reset).
extern int32_t g_ViewAreaWidth, g_ViewAreaHeight;
// The last viewport set through GR_SetViewport: x, y, width, height.
extern int32_t g_ViewportRect[4];
// The current 2-D view: x, y, width, height, angle in degrees.
extern float g_ViewRect[5];
struct CullRect {
    float left, top, right, bottom;
};
extern CullRect g_CullRect;

// Clamped to the window size; a repeat of the current area does nothing.
void GR_SetViewArea(int32_t width, int32_t height);
void GR_GetBackbufferSize(int32_t* width, int32_t* height);
void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_SetViewProjectionForArea(float x, float y, float width, float height, float angle);
void GR_SetCullRect(float x, float y, float width, float height, float angle);
// View and culling rectangles from arbitrary matrices; the inverses may be null (computed).
void GR_ApplyViewAndProjection(const float view[16], const float projection[16], const float* inverseView,
                               const float* inverseViewProjection);
// flags: 1 colour, 2 depth, 4 stencil; colour 0xAABBGGRR.
void GR_ClearTarget(uint32_t colour, float z, uint32_t stencil, uint32_t flags);
