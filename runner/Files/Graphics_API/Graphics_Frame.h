#pragma once
// Stand-in for the graphics back end until the device lands: frames begin, end and "present"
// nowhere, but a present still does what follows it (the window shows with its first frame,
// the shared block counts it). Without a device the present cannot pace frames, so it raises
// the flag that forbids present-interval pacing and the frame sleeps to the game speed itself.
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

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t windowFlags);
void Start_Frame();
void End_Frame(bool present);
// The swap chain's measured time per presented frame (timing method 3); false when none.
bool GR_GetMeasuredFrameTime(int64_t* microseconds);
// Presents the frame: uncloaks the window after its first frame and counts the frame in the
// shared runner block (game_change's parent waits on that count).
void Flip();
// The frame loop's step while a display reset counts down: applies a requested window size.
void Display_Flip();
void TextureLoadManager_Update();
void Video_Update();
void GR_ReleaseAll();
void GR_Texture_FreeAll();
// Clears the colour target (alpha in the top byte), depth to 1 and stencil to 0.
void Draw_Clear(uint32_t colour);
// A texture slot for a TXTR entry; the id it gets.
int32_t GR_Texture_AddPage(const uint8_t* image, uint32_t length, uint32_t flags, uint32_t width, uint32_t height);
int32_t GR_Texture_Count();
