#pragma once
// The application surface's bookkeeping beyond its id and size (Graphics_Surface.h) and its
// switches (Graphics_Frame.h): the size kept while it is switched off, whether the draw pass
// copies it to the window itself, the copy, and the sizing of the drawing area at room start.
// Main thread only.
#include <cstdint>

// 0: the game copies the surface to the window itself (application_surface_draw_enable).
extern bool g_AppSurfaceAutoDraw;
// The size it had when application_surface_enable switched it off; it comes back at this size.
extern int32_t g_AppSurfaceSavedWidth, g_AppSurfaceSavedHeight;
// Set while the draw pass creates the application surface.
extern bool g_AppSurfaceCreating;

// At room start (and after a saved game restored the rooms): the drawing area becomes the
// extent of the visible views' ports (at least 8 x 8), or the room without views, clamped to
// the window.
void Room_UpdateApplicationSurfaceSize();
// Copies surface `id` into (x, y, w, h) of the current target: letterboxed with equal bars to
// keep its aspect, else stretched. With `reset` the copy runs without culling, depth, lighting,
// fog, blending, alpha test, stencil or shader, and the game's states come back afterwards.
void AppSurface_DrawToWindow(int32_t id, float x, float y, float w, float h, bool keepAspect, bool reset);
