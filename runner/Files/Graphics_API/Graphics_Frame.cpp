#include "Files/Graphics_API/Graphics_Frame.h"


#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Splash.h"
#include "Win32/Win32_Window.h"

bool g_AppSurfaceEnabled = true, g_AppSurfaceActive = true;
float g_PortScaleX = 1.0f, g_PortScaleY = 1.0f;
int32_t g_FrameOpen = 0;
int32_t GR_FrameCounter = 0;
int64_t g_PresentTime = 0;
WhiteTexture g_WhiteTexture;

namespace {

// What the splash screen draws with.
void InstallSplashGraphics() {
    SplashServices& s = g_SplashServices;
    s.createTexture = [](const uint8_t* data, size_t size, int* width, int* height) -> void* {
        TextureImageInfo info{};
        D3DTexture* texture = D3DTexture_CreateFromImage(data, int32_t(size), &info, false);
        if (texture) *width = texture->width, *height = texture->height;
        return texture;
    };
    s.freeTexture = [](void* texture) { D3DTexture_Free(static_cast<D3DTexture*>(texture)); };
    s.windowSize = [](float* width, float* height) {
        *width = float(GR_D3D_BackBufferWidth());
        *height = float(GR_D3D_BackBufferHeight());
    };
    s.setOrthoProjection = [](float width, float height) {
        float projection[16];
        Matrix_BuildOrtho(projection, width, -height, 1.0f, 32000.0f);
        GR_SetMatrix(MATRIX_PROJECTION, projection);
        g_ProjectionOrthographic = true;
        g_ProjectionNear = 1.0f;
        g_ProjectionFar = 32000.0f;
    };
    s.reserveFan = [](void* texture, int count) {
        return static_cast<SplashVertex*>(
            GR_Batch_Reserve(PrimType_TriangleFan, static_cast<D3DTexture*>(texture), 24, count));
    };
}

} // namespace

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t screenFlags) {
    int32_t windowWidth = SharedRunnerBlock_GetWindowWidth(), windowHeight = SharedRunnerBlock_GetWindowHeight();
    g_ViewAreaWidth = windowWidth > 0 && width > windowWidth ? windowWidth : width;
    g_ViewAreaHeight = windowHeight > 0 && height > windowHeight ? windowHeight : height;
    bool ok = GR_D3D_InitDisplay(g_MainWindow, g_ViewAreaWidth, g_ViewAreaHeight, screenFlags) != 0;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_SetMatrix(MATRIX_WORLD, identity);
    GR_Texture_ResetTable();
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
    DebugOverlay_InitGraphics();
    InstallSplashGraphics();
    if (g_WhiteTexture.id < 0) {
        const uint32_t white = 0xFFFFFFFFu;
        g_WhiteTexture.id = GR_Texture_CreateFromPixels(1, 1, &white, 4, eSurfaceFormat_RGBA8, 0);
        g_WhiteTexture.record = GR_Texture_Get(g_WhiteTexture.id, false, false, false, true);
    }
    return ok;
}

void GR_BeginFrame() {
    if (g_FrameOpen || !GR_D3D_Device) return;
    GR_ResetStageTextures();
    GR_SetRenderTarget(0, g_ScreenTarget, g_ScreenTarget);
    g_FrameOpen = 1;
    DebugOverlay_NewFrame();
}

void GR_EndFrame() {
    if (!g_FrameOpen) return;
    DebugOverlay_Draw();
    ++GR_FrameCounter;
    if (GR_D3D_Device) {
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        g_FrameOpen = 0;
    }
}

bool Start_Frame() {
    if (!GR_D3D_Device) return false;
    ProfilerScope zone(PZ_Start_Frame);
    GR_BeginFrame();
    return true;
}

bool End_Frame(bool present) {
    if (!GR_D3D_Device) return false;
    ProfilerScope zone(PZ_End_Frame);
    GR_EndFrame();
    g_PresentTimeStamp = GetTimeMicroseconds();
    if (present) {
        int64_t t0 = GetTimeMicroseconds();
        Flip();
        g_PresentTime = GetTimeMicroseconds() - t0 - g_FramePacer.pacingWait;
    } else {
        GR_PaceFrameBySleep();
        g_PresentTime = 0;
    }
    return true;
}

void Display_Flip() { GR_ApplyRequestedWindowSize(); }

bool Draw_GetPixelExt(int32_t x, int32_t y, RValue* result) {
    // The target being drawn into (a surface while one is set), else the screen target.
    D3DTexture* target = g_RenderTargetStack.levels[g_RenderTargetStack.top].colour[0];
    if (!target) target = g_ScreenTarget;
    uint8_t* pixel = D3DTexture_ReadPixels(target, x, y, 1, 1);
    int32_t format = target ? target->format : eSurfaceFormat_RGBA8;
    RValue_AssignReal(result, 0.0);
    if (!pixel) return false;
    Pixel_ToValue(result, pixel, format);
    uint32_t kind = RValue_Kind(result);
    if (kind == VALUE_REAL) RValue_AssignReal(result, double(uint32_t(int64_t(result->real))));
    else if (kind == VALUE_INT32) RValue_AssignReal(result, double(uint32_t(result->v32)));
    else if (kind == VALUE_INT64) RValue_AssignReal(result, double(uint32_t(result->v64)));
    MemoryManager_Free(pixel);
    return true;
}

void GR_ReleaseAll() {
    GR_Texture_Free(g_WhiteTexture.id);
    g_WhiteTexture = WhiteTexture{};
    Surface_FreeAllTargets();
    VertexBuffer_FreeAllGPU();
    GR_D3D_Shutdown();
}
