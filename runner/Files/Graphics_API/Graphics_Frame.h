#pragma once
// The frame of the graphics back end: initialisation, the begin and end of each frame.
// The present is still a stand-in: it does what follows a present (the window shows with its
// first frame, the shared block counts it) and draws nothing to the window yet.
#include <cstdint>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"

extern float g_RefreshRate;       // 60.0 at load
extern int32_t g_PresentInterval;
extern bool g_PresentPacingForbidden;
extern bool g_AutomaticDrawing;   // on at load
extern int64_t g_PresentTimeStamp; // clock time of the last present
extern int32_t g_PresentedFrames;
// The application surface's id (none yet: 0xfeeedead) and its cached size (-1 unknown).
constexpr int32_t kNoApplicationSurface = int32_t(0xfeeedeadu);
extern int32_t g_ApplicationSurface;
extern int32_t g_ApplicationSurfaceWidth, g_ApplicationSurfaceHeight;

// 1 between Start_Frame and End_Frame.
extern int32_t g_FrameOpen;
// When the last frame's drawing ended, and how long its present took (0 when not shown).
extern int64_t g_FrameEndTime, g_PresentTime;

// Starts the display on the main window (none: frames present nowhere) and sets the first
// states, views and clear.
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t screenFlags);
// False without a device.
bool Start_Frame();
bool End_Frame(bool present);
void GR_BeginFrame();
void GR_EndFrame();
// The swap chain's measured time per presented frame (timing method 3); false when none.
bool GR_GetMeasuredFrameTime(int64_t* microseconds);
// Presents the frame: uncloaks the window after its first frame and counts the frame in the
// shared runner block (game_change's parent waits on that count).
void Flip();
// The frame loop's step while a display reset counts down: applies a requested window size.
void Display_Flip();
void Video_Update();
void GR_ReleaseAll();
// Clears the colour target (alpha in the top byte), depth to 1 and stencil to 0. A stand-in
// over GR_ClearTarget until the drawing built-ins land.
void Draw_Clear(uint32_t colour);

