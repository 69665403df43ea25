#include "Files/Graphics_API/Graphics_Frame.h"

#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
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

int32_t g_FrameOpen = 0;
int64_t g_FrameEndTime = 0, g_PresentTime = 0;

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t screenFlags) {
    int32_t windowWidth = SharedRunnerBlock_GetWindowWidth(), windowHeight = SharedRunnerBlock_GetWindowHeight();
    g_ViewAreaWidth = windowWidth > 0 && width > windowWidth ? windowWidth : width;
    g_ViewAreaHeight = windowHeight > 0 && height > windowHeight ? windowHeight : height;
    bool ok = GR_D3D_InitDisplay(g_MainWindow, g_ViewAreaWidth, g_ViewAreaHeight, screenFlags) != 0;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_SetMatrix(MATRIX_WORLD, identity);
    g_RenderStateManager.SetDefaults();
    if (GR_D3D_Device) {
        StateManager_SetDefaults();
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        GR_SetStageTexture(0, nullptr);
        GR_SetInterpolation((screenFlags & kScreenInterpolate) != 0);
        GR_Batch_Flush();
        g_RenderStateManager.ApplyAll();
    }
    GR_ClearTarget(0, 1.0f, 0, 7);
    int32_t w = GR_D3D_BackBufferWidth(), h = GR_D3D_BackBufferHeight();
    if (GR_D3D_Device) GR_SetViewport(0, 0, w, h);
    GR_SetViewProjectionForArea(0, 0, float(w), float(h), 0);
    // The present does not pace frames yet, so the frame sleeps to the game speed itself.
    g_PresentPacingForbidden = true;
    return ok;
}

void GR_BeginFrame() {
    if (g_FrameOpen || !GR_D3D_Device) return;
    GR_ResetStageTextures();
    GR_SetRenderTarget(0, g_ScreenTarget, g_ScreenTarget);
    g_FrameOpen = 1;
}

void GR_EndFrame() {
    if (!g_FrameOpen) return;
    if (GR_D3D_Device) {
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        g_FrameOpen = 0;
    }
}

bool Start_Frame() {
    if (!GR_D3D_Device) return false;
    GR_BeginFrame();
    return true;
}

bool End_Frame(bool present) {
    if (!GR_D3D_Device) return false;
    GR_EndFrame();
    g_FrameEndTime = GetTimeMicroseconds();
    if (present) {
        int64_t t0 = GetTimeMicroseconds();
        Flip();
        g_PresentTime = GetTimeMicroseconds() - t0;
    } else {
        g_PresentTime = 0;
    }
    return true;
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
void Video_Update() {}
void GR_ReleaseAll() {}

void Draw_Clear(uint32_t colour) { GR_ClearTarget(colour, 1.0f, 0, 7); }
