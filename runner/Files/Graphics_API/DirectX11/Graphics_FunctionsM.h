#pragma once
// The frame's view area and target clearing.
//
// Stand-ins until the frame code lands: the view area is only remembered, and a clear clears
// the bound colour target of the device.
#include <cstdint>

// The last view area set (the back-buffer size after a display reset).
extern int32_t g_ViewAreaWidth, g_ViewAreaHeight;
void GR_SetViewArea(int32_t width, int32_t height);
// flags: 1 colour, 2 depth, 4 stencil.
void GR_ClearTarget(uint32_t colour, float z, uint32_t stencil, uint32_t flags);
