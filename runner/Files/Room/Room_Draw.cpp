#include "Files/Room/Room_Draw.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Room/Room_AppSurface.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Files/UI/UI_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Debug/Profiler.h"

float g_VisibleRect[4] = {0, 0, 0, 0};
bool g_DrawingGUI = false;
int32_t g_CurrentViewCameraId = -1;
int32_t g_CurrentView = 0;
D3DTexture* g_ViewSurfaceActive = nullptr;
int32_t g_CursorImage = 0;
int64_t g_DrawClearTime = 0;

namespace {

// Event numbers of the Draw event type (8).
constexpr int32_t kDraw = 8;
constexpr int32_t kDrawGui = 64, kDrawBegin = 72, kDrawEnd = 73, kDrawGuiBegin = 74, kDrawGuiEnd = 75;
constexpr int32_t kPreDraw = 76, kPostDraw = 77;
// Layer-kind masks: room layers and view-space UI layers; screen-space UI layers.
constexpr int32_t kViewLayers = 3, kScreenLayers = 4;
// UI layer regions laid out per view and in the GUI pass.
constexpr int32_t kRegionView = 2, kRegionScreen = 4;

// The last 2-D set-ups: an area and the camera's matrices for it, stamped with the frame it
// was last used in (-1 empty).
struct CameraCacheEntry {
    int64_t frame = -1;
    float x, y, width, height, angle;
    float projMat[16], viewMat[16], viewProjMat[16], invProjMat[16], invViewMat[16], invViewProjMat[16];
};
constexpr int32_t kCameraCacheSize = 16;
CameraCacheEntry g_CameraCache[kCameraCacheSize];

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-05f; }

void StoreInCache(CameraCacheEntry* entry, const CViewCamera* camera, int64_t frame) {
    entry->frame = frame;
    entry->x = camera->viewX, entry->y = camera->viewY;
    entry->width = camera->viewWidth, entry->height = camera->viewHeight, entry->angle = camera->angle;
    std::memcpy(entry->projMat, camera->projMat, 64);
    std::memcpy(entry->viewMat, camera->viewMat, 64);
    std::memcpy(entry->viewProjMat, camera->viewProjMat, 64);
    std::memcpy(entry->invProjMat, camera->invProjMat, 64);
    std::memcpy(entry->invViewMat, camera->invViewMat, 64);
    std::memcpy(entry->invViewProjMat, camera->invViewProjMat, 64);
}

void LoadFromCache(CViewCamera* camera, const CameraCacheEntry& entry) {
    std::memcpy(camera->projMat, entry.projMat, 64);
    std::memcpy(camera->viewMat, entry.viewMat, 64);
    std::memcpy(camera->viewProjMat, entry.viewProjMat, 64);
    std::memcpy(camera->invProjMat, entry.invProjMat, 64);
    std::memcpy(camera->invViewMat, entry.invViewMat, 64);
    std::memcpy(camera->invViewProjMat, entry.invViewProjMat, 64);
    camera->viewX = entry.x, camera->viewY = entry.y;
    camera->viewWidth = entry.width, camera->viewHeight = entry.height, camera->angle = entry.angle;
}

CViewCamera* DefaultCamera() {
    CViewCamera* camera = CViewCameraManager::GetCamera(g_DefaultCameraId);
    return camera ? camera : CViewCameraManager::GetDefaultCamera();
}

void SetActiveCamera(CViewCamera* camera) {
    CViewCameraManager::SetActiveCamera(camera ? camera->GetId() : -1);
    g_CurrentViewCameraId = camera ? camera->GetId() : -1;
}

void ClearActiveCamera() {
    CViewCameraManager::SetActiveCamera(-1);
    g_CurrentViewCameraId = -1;
}

// Adds the microseconds since `start` to the frame's clear time.
void AddClearTime(int64_t start) { g_DrawClearTime += GetTimeMicroseconds() - start; }

// The room area the graphics layer's current view shows, as the pass's visible rectangle.
void VisibleRectFromView() {
    g_VisibleRect[0] = g_ViewRect[0], g_VisibleRect[1] = g_ViewRect[1];
    g_VisibleRect[2] = g_ViewRect[0] + g_ViewRect[2], g_VisibleRect[3] = g_ViewRect[1] + g_ViewRect[3];
}

bool SurfaceIsActive() { return g_AppSurfaceActive && Surface_Exists(g_ApplicationSurface); }

// Step 1: the application surface created, resized or freed as the game asks.
void PrepareApplicationSurface() {
    if (g_AppSurfaceEnabled) {
        if (!g_AppSurfaceActive && g_AppSurfaceSavedWidth > 0 && g_AppSurfaceSavedHeight > 0) {
            g_ApplicationSurfaceWidth = g_AppSurfaceSavedWidth;
            g_ApplicationSurfaceHeight = g_AppSurfaceSavedHeight;
        }
        if (g_ApplicationSurface < 0 || !Surface_Exists(g_ApplicationSurface)) {
            // The size it comes back at, else the window's windowed client size, else the
            // back buffer's.
            int32_t width = g_ApplicationSurfaceWidth, height = g_ApplicationSurfaceHeight;
            if (width <= 0 || height <= 0) width = Window_GetWindowedWidth(), height = Window_GetWindowedHeight();
            if (width <= 0 || height <= 0) width = GR_D3D_BackBufferWidth(), height = GR_D3D_BackBufferHeight();
            g_AppSurfaceCreating = true;
            int32_t id = Surface_Create(width, height, -1, eSurfaceFormat_RGBA8);
            g_AppSurfaceCreating = false;
            g_ApplicationSurface = id < 0 ? kNoApplicationSurface : id;
            g_ApplicationSurfaceWidth = width;
            g_ApplicationSurfaceHeight = height;
        }
        if (g_ApplicationSurfaceResizePending) {
            g_ApplicationSurfaceResizePending = false;
            Surface_Resize(g_ApplicationSurface, g_ApplicationSurfaceResizeWidth, g_ApplicationSurfaceResizeHeight);
            g_ApplicationSurfaceWidth = g_ApplicationSurfaceResizeWidth;
            g_ApplicationSurfaceHeight = g_ApplicationSurfaceResizeHeight;
        }
    } else {
        g_ApplicationSurfaceWidth = GR_D3D_BackBufferWidth();
        g_ApplicationSurfaceHeight = GR_D3D_BackBufferHeight();
        if (Surface_Exists(g_ApplicationSurface)) Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
    g_AppSurfaceActive = g_AppSurfaceEnabled;
}

// Step 5: each visible view through its port (or into its own surface).
void DrawViews(CRoom* room) {
    if (room->clearViewportBackground) Draw_Clear(int32_t(Window_GetColour()));
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        g_CurrentView = i;
        const RoomView& view = room->views[i];
        if (!view.visible) continue;
        float savedScaleX = g_PortScaleX, savedScaleY = g_PortScaleY;
        float portWidth, portHeight;
        CViewCamera* camera = CViewCameraManager::GetCamera(view.cameraID);
        if (view.surfaceId != -1 && Surface_Exists(view.surfaceId)) {
            GR_Batch_Flush();
            SetActiveCamera(camera);
            Surface_SetTarget(0, view.surfaceId, -1);
            g_ViewSurfaceActive = GR_Texture_GetHandle(Surface_GetTexture(view.surfaceId));
            int32_t w = Surface_GetWidth(view.surfaceId), h = Surface_GetHeight(view.surfaceId);
            GR_SetViewport(0, 0, w, h);
            portWidth = float(w), portHeight = float(h);
        } else {
            float sx = g_PortScaleX, sy = g_PortScaleY;
            GR_SetViewport(int32_t(float(view.xport) * sx + 0.5f), int32_t(float(view.yport) * sy + 0.5f),
                           int32_t(float(view.wport) * sx + 0.5f), int32_t(float(view.hport) * sy + 0.5f));
            portWidth = float(view.wport), portHeight = float(view.hport);
        }
        SetActiveCamera(camera);
        float width = portWidth, height = portHeight;
        if (camera) {
            camera->RunBeginScript();
            camera->Apply();
            width = camera->GetViewWidth(), height = camera->GetViewHeight();
        }
        VisibleRectFromView();
        DrawTheRoom(g_VisibleRect, width, height);
        if ((camera = CViewCameraManager::GetCamera(view.cameraID))) {
            SetActiveCamera(camera);
            camera->RunEndScript();
        }
        ClearActiveCamera();
        if (g_ViewSurfaceActive) {
            g_ViewSurfaceActive = nullptr;
            Surface_ResetTarget();
        }
        g_PortScaleX = savedScaleX, g_PortScaleY = savedScaleY;
    }
    GR_Batch_Flush();
}

// Step 6: the whole room through the default camera.
void DrawWithoutViews(CRoom* room) {
    g_CurrentView = 0;
    GR_Batch_Flush();
    GR_SetViewport(0, 0, g_ApplicationSurfaceWidth, g_ApplicationSurfaceHeight);
    View_ApplyCurrentCamera(0, 0, float(room->width), float(room->height), 0);
    g_CurrentViewCameraId = CViewCameraManager::GetActiveCamera() ? CViewCameraManager::GetActiveCamera()->GetId() : -1;
    float width = float(g_ApplicationSurfaceWidth), height = float(g_ApplicationSurfaceHeight);
    if (CViewCamera* camera = CViewCameraManager::GetActiveCamera()) {
        camera->RunBeginScript();
        camera->Apply();
        width = camera->GetViewWidth(), height = camera->GetViewHeight();
    }
    VisibleRectFromView();
    DrawTheRoom(g_VisibleRect, width, height);
    DefaultCamera()->RunEndScript();
    ClearActiveCamera();
}

// Step 9: the GUI pass in window space.
void DrawGui() {
    g_DrawingGUI = true;
    int32_t rect[4];
    Display_BeginGuiPass(rect);
    float r[4] = {float(rect[0]), float(rect[1]), float(rect[2]), float(rect[3])};
    UILayer_LayoutAll(r[0], r[1], r[2], r[3], kRegionScreen);
    Layer_PerformDrawEvent(r, kDraw, kDrawBegin, kScreenLayers);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, kDraw, kDrawGuiBegin, kViewLayers);
    UpdateActiveLists();
    DrawLayers(r, kScreenLayers);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, kDraw, kDrawGui, kViewLayers);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, kDraw, kDrawEnd, kScreenLayers);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, kDraw, kDrawGuiEnd, kViewLayers);
    UpdateActiveLists();
    g_DrawingGUI = false;
}

// Step 11: the cursor sprite in window pixels, never culled.
void DrawCursor(int32_t width, int32_t height) {
    CSprite* sprite = Sprite_GetByIndex(g_CursorSprite);
    if (!sprite) return;
    float view[16];
    Matrix_Identity(view);
    view[12] = -float(width) / 2, view[13] = -float(height) / 2, view[14] = 16000.0f;
    GR_SetViewProjection(nullptr, view, nullptr);
    uint8_t savedCullOff = g_SpriteCullOff;
    g_SpriteCullOff = 1;
    SpriteDraw(sprite, float(g_CursorImage), float(Window_MouseGetX()), float(Window_MouseGetY()), 1, 1, 0, 0xFFFFFF, 1);
    g_SpriteCullOff = savedCullOff;
}

} // namespace

void Camera_ClearCache() {
    for (CameraCacheEntry& entry : g_CameraCache) entry.frame = -1;
}

void Camera_ApplyToViewport(float x, float y, float w, float h, float angle, CViewCamera* camera) {
    if (!camera) return;
    if (!camera->Is2D()) {
        const float radians = -angle * 3.14159265358979f / 180.0f;
        const float eye[3] = {x + w / 2, y + h / 2, -w};
        const float at[3] = {x + w / 2, y + h / 2, 0};
        const float up[3] = {std::sin(radians), std::cos(radians), 0};
        float view[16], projection[16];
        Matrix_BuildLookAt(view, eye, at, up);
        Matrix_BuildPerspective(projection, 1.0f, -(h / w), 1.0f, 32000.0f);
        camera->SetViewMat(view);
        camera->SetProjMat(projection);
        camera->Apply();
        g_ViewRect[0] = x, g_ViewRect[1] = y, g_ViewRect[2] = w, g_ViewRect[3] = h, g_ViewRect[4] = angle;
        GR_SetCullRect(x, y, w, h, angle);
        return;
    }
    int64_t frame = DebugOverlay_FrameNumber();
    for (CameraCacheEntry& entry : g_CameraCache) {
        if (entry.frame < 0 || !Near(entry.height, h) || !Near(entry.width, w) || !Near(entry.x, x) ||
            !Near(entry.y, y) || !Near(entry.angle, angle))
            continue;
        entry.frame = frame;
        LoadFromCache(camera, entry);
        camera->Apply();
        return;
    }
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->SetAngle(angle);
    camera->RebuildOrtho(x + w / 2, y + h / 2);
    camera->Apply();
    CameraCacheEntry* slot = nullptr;
    for (CameraCacheEntry& entry : g_CameraCache) {
        if (entry.frame < 0) {
            slot = &entry;
            break;
        }
        if (!slot || entry.frame < slot->frame) slot = &entry;
    }
    StoreInCache(slot, camera, frame);
}

CViewCamera* View_ApplyCurrentCamera(float x, float y, float width, float height, float angle) {
    CViewCamera* before = CViewCameraManager::GetActiveCamera();
    CViewCamera* camera = DefaultCamera();
    Camera_ApplyToViewport(x, y, width, height, angle, camera);
    CViewCameraManager::SetActiveCamera(camera->GetId());
    return before;
}

void Views_Update() {
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    if (!room->enableViews) {
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) Port_Remove(i);
        return;
    }
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const RoomView& view = room->views[i];
        if (!view.visible) continue;
        g_CurrentView = i;
        if (view.cameraID == -1) continue;
        if (CViewCamera* camera = CViewCameraManager::GetCamera(view.cameraID)) camera->Update();
    }
    g_CurrentView = 0;
    float minX = 999999, minY = 999999, maxRight = -999999, maxBottom = -999999;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const RoomView& view = room->views[i];
        Port_Remove(i);
        if (!view.visible) continue;
        float vx = view.xview, vy = view.yview, vw = view.wview, vh = view.hview, angle = view.angle;
        if (CViewCamera* camera = CViewCameraManager::GetCamera(view.cameraID)) {
            vx = camera->GetViewX(), vy = camera->GetViewY();
            vw = camera->GetViewWidth(), vh = camera->GetViewHeight(), angle = camera->GetAngle();
        }
        Port_Set(i, float(view.xport), float(view.yport), float(view.wport), float(view.hport), vx, vy, vw, vh, angle,
                 view.surfaceId, view.cameraID);
        minX = std::fmin(minX, float(view.xport));
        minY = std::fmin(minY, float(view.yport));
        maxRight = std::fmax(maxRight, float(view.xport + view.wport));
        maxBottom = std::fmax(maxBottom, float(view.yport + view.hport));
    }
    g_PortScaleX = float(g_ApplicationSurfaceWidth) / (maxRight - minX);
    g_PortScaleY = float(g_ApplicationSurfaceHeight) / (maxBottom - minY);
}

void DrawTheRoom(const float rect[4], float width, float height) {
    ProfilerScope zone(PZ_DrawTheRoom);
    std::memmove(g_VisibleRect, rect, sizeof g_VisibleRect);
    CRoom* room = g_CurrentRoom;
    if (room && room->clearDisplayBuffer) {
        int64_t start = GetTimeMicroseconds();
        GR_ClearTarget(0, 1.0f, 0, 6);
        AddClearTime(start);
    }
    UILayer_LayoutAll(0, 0, width, height, kRegionView);
    Layer_PerformDrawEvent(g_VisibleRect, kDraw, kDrawBegin, kViewLayers);
    UpdateActiveLists();
    DrawLayers(g_VisibleRect, kViewLayers);
    UpdateActiveLists();
    Layer_PerformDrawEvent(g_VisibleRect, kDraw, kDrawEnd, kViewLayers);
    UpdateActiveLists();
}

void DrawRoom() {
    ProfilerScope zone(PZ_DrawRoom);
    RunTrace("DrawRoom");
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    PrepareApplicationSurface();
    int32_t bw = GR_D3D_BackBufferWidth(), bh = GR_D3D_BackBufferHeight();
    // Step 2: the window.
    GR_SetViewport(0, 0, bw, bh);
    View_ApplyCurrentCamera(0, 0, float(bw), float(bh), 0);
    g_PortScaleX = g_PortScaleY = 1;
    // Step 3: Pre-Draw, and the clear of the display that it did not do.
    float window[4] = {0, 0, float(bw), float(bh)};
    bool cleared = Layer_PerformPreDraw(window, kDraw, kPreDraw, room->clearDisplayBuffer);
    UpdateActiveLists();
    bool surfaceActive = SurfaceIsActive();
    bool clearAfterViews = false;
    if (room->clearDisplayBuffer && !cleared) {
        if (surfaceActive) clearAfterViews = true;
        else Draw_Clear(int32_t(Window_GetColour()));
    }
    // Step 4: into the application surface (a target that cannot be set is not popped).
    bool intoSurface = surfaceActive && Surface_SetTarget(0, g_ApplicationSurface, -1);
    Views_Update();
    g_ViewSurfaceActive = nullptr;
    // Steps 5 and 6.
    if (room->enableViews) DrawViews(room);
    else DrawWithoutViews(room);
    // Step 7: back to the window; Post-Draw.
    if (intoSurface) {
        int64_t start = GetTimeMicroseconds();
        Surface_ResetTarget();
        AddClearTime(start);
    }
    GR_SetViewport(0, 0, bw, bh);
    GR_SetViewProjectionForArea(0, 0, float(bw), float(bh), 0);
    View_ApplyCurrentCamera(0, 0, float(bw), float(bh), 0);
    float savedScaleX = g_PortScaleX, savedScaleY = g_PortScaleY;
    g_PortScaleX = g_PortScaleY = 1;
    if (clearAfterViews) Draw_Clear(int32_t(Window_GetColour()));
    Layer_PerformDrawEvent(window, kDraw, kPostDraw, kViewLayers);
    UpdateActiveLists();
    SetCurrentDrawDepth(0);
    g_PortScaleX = savedScaleX, g_PortScaleY = savedScaleY;
    // Step 8: the application surface to the window.
    if (g_AppSurfaceAutoDraw && surfaceActive)
        AppSurface_DrawToWindow(g_ApplicationSurface, 0, 0, float(bw), float(bh), g_PortKeepAspect, true);
    // Step 9.
    DrawGui();
    // Step 10: the game must leave the surface stack as it found it.
    if (g_SurfaceStackDepth > 0) {
        RaiseRuntimeError("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n",
                          g_SurfaceStackDepth);
        return;
    }
    // Step 11.
    DrawCursor(bw, bh);
    g_CurrentView = 0;
}
