#include "Files/Graphics_API/Graphics_Frame.h"

#include "Files/Run/Run_Trace.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

float g_RefreshRate = 60.0f;
int32_t g_PresentInterval = 0;
bool g_PresentPacingForbidden = false;
bool g_AutomaticDrawing = true;
int64_t g_PresentTimeStamp = 0;
int32_t g_PresentedFrames = 0;
int32_t g_ApplicationSurface = kNoApplicationSurface;
int32_t g_ApplicationSurfaceWidth = -1, g_ApplicationSurfaceHeight = -1;

namespace {
int32_t g_TextureCount = 0;
}

bool GR_D3D_Init(int32_t, int32_t, uint32_t) {
    g_PresentPacingForbidden = true;
    return true;
}

void Start_Frame() {}

void End_Frame(bool present) {
    if (present) Flip();
}

void Flip() {
    g_PresentTimeStamp = GetTimeMicroseconds();
    ++g_PresentedFrames;
    if (g_MainWindow) g_MainWindow->NotePresented();
    SharedRunnerBlock_CountPresentedFrame();
    RunTrace("present");
}

bool GR_GetMeasuredFrameTime(int64_t*) { return false; }
void Display_Flip() { GR_ApplyRequestedWindowSize(); }
void TextureLoadManager_Update() {}
void Video_Update() {}
void GR_ReleaseAll() {}
void GR_Texture_FreeAll() { g_TextureCount = 0; }

int32_t GR_Texture_AddPage(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) { return g_TextureCount++; }
int32_t GR_Texture_Count() { return g_TextureCount; }

void Draw_Clear(uint32_t) {}
