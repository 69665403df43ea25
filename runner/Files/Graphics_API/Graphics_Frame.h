#pragma once
// The frame of the graphics back end: initialisation, the begin and end of each frame (the
// end presents and paces it, DirectX11/Graphics_PresentM), reading a pixel back and shutdown.
#include <cstdint>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"

struct RValue;
struct GR_Texture;

// The room renderer's application-surface switches: wanted, and in use this frame.
extern bool g_AppSurfaceEnabled, g_AppSurfaceActive;
// From port coordinates to application-surface pixels while the views draw (1 otherwise).
extern float g_PortScaleX, g_PortScaleY;

// Frames rendered so far: advanced when a frame's drawing ends; the glyph cache stamps its slots
// with it.
extern int32_t GR_FrameCounter;
// 1 between Start_Frame and End_Frame.
extern int32_t g_FrameOpen;
// How long the last present took less its pacing wait (0 when the frame was not shown).
extern int64_t g_PresentTime;

// A 1 x 1 opaque white texture for untextured drawing, made by GR_D3D_Init.
struct WhiteTexture {
    int32_t id = -1;
    GR_Texture* record = nullptr;
};
extern WhiteTexture g_WhiteTexture;

// Starts the display on the main window (none: frames present nowhere) and sets the first
// states, views and clear.
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t screenFlags);
// False without a device.
bool Start_Frame();
// Presents the frame when asked; otherwise paces it by sleeping (or counting vblanks).
bool End_Frame(bool present);
void GR_BeginFrame();
void GR_EndFrame();
// The frame loop's step while a display reset counts down: applies a requested window size.
void Display_Flip();
// Reads the pixel (x, y) of the current colour target (the screen target when none is set) into
// `result` through Pixel_ToValue, numbers as unsigned 32-bit values; false, with the number 0,
// when it cannot be read.
bool Draw_GetPixelExt(int32_t x, int32_t y, RValue* result);
// Shutdown: the white texture, surface targets, frozen buffers' GPU parts, then the device.
void GR_ReleaseAll();
