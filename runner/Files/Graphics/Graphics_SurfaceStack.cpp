#include "Files/Graphics/Graphics_SurfaceStack.h"

#include <algorithm>
#include <iterator>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/Sprite_Class.h"

int32_t g_SurfaceTargets[4] = {-1, -1, -1, -1};
int32_t g_SurfaceTargetDepth = -1;
SurfaceStackEntry g_SurfaceStack[kSurfaceStackSize];
int32_t g_SurfaceStackDepth = 0;

namespace {

// The back end's flag on a new render target: the first bind clears it.
bool TakeClearFlag(D3DTexture* texture) {
    if (!texture || !(texture->flags & kTexClearOnFirstBind)) return false;
    texture->flags &= ~uint32_t(kTexClearOnFirstBind);
    return true;
}

void SaveState(SurfaceStackEntry* entry) {
    entry->viewportX = g_ViewportRect[0];
    entry->viewportY = g_ViewportRect[1];
    entry->viewportWidth = g_ViewportRect[2];
    entry->viewportHeight = g_ViewportRect[3];
    if (CViewCamera* camera = CViewCameraManager::GetActiveCamera()) {
        entry->viewX = camera->GetViewX();
        entry->viewY = camera->GetViewY();
        entry->viewWidth = camera->GetViewWidth();
        entry->viewHeight = camera->GetViewHeight();
        entry->viewAngle = camera->GetAngle();
        camera->GetViewMat(entry->viewMatrix);
        camera->GetProjMat(entry->projMatrix);
        entry->cameraId = camera->GetId();
    } else {
        entry->viewX = g_ViewRect[0];
        entry->viewY = g_ViewRect[1];
        entry->viewWidth = g_ViewRect[2];
        entry->viewHeight = g_ViewRect[3];
        entry->viewAngle = g_ViewRect[4];
        entry->cameraId = -1;
    }
    entry->spriteCullOff = g_SpriteCullOff;
    std::copy(std::begin(g_SurfaceTargets), std::end(g_SurfaceTargets), entry->targets);
    entry->depthSurface = g_SurfaceTargetDepth;
}

void ApplySavedMatrices(CViewCamera* camera, const SurfaceStackEntry& entry) {
    camera->SetViewMat(entry.viewMatrix);
    camera->SetProjMat(entry.projMatrix);
    camera->Apply();
}

} // namespace

bool Surface_IsBound(int32_t id) {
    return id == g_SurfaceTargetDepth ||
           std::find(std::begin(g_SurfaceTargets), std::end(g_SurfaceTargets), id) != std::end(g_SurfaceTargets);
}

bool Surface_IsInUse(int32_t id) {
    if (id < 0) return false;
    if (Surface_IsBound(id)) return true;
    for (int32_t i = g_SurfaceStackDepth - 1; i >= 0; --i) {
        const SurfaceStackEntry& entry = g_SurfaceStack[i];
        if (entry.depthSurface == id || std::find(std::begin(entry.targets), std::end(entry.targets), id) !=
                                            std::end(entry.targets))
            return true;
    }
    return false;
}

bool Surface_SetTarget(int32_t stage, int32_t surface, int32_t depthSurface) {
    if (stage == 0 && depthSurface == -1) depthSurface = surface;
    if (stage < 0 || stage > 3) {
        g_DebugConsole.Output("surface_set_target failing as stage not valid %d %d\n", stage, g_SurfaceStackDepth);
        return false;
    }
    bool changed = surface != g_SurfaceTargets[stage] || (stage == 0 && depthSurface != g_SurfaceTargetDepth);
    if (changed) {
        if (!GR_D3D_Device) {
            g_DebugConsole.Output("surface_set_target failing as graphics are not valid %d\n", g_SurfaceStackDepth);
            return false;
        }
        GR_Batch_Flush();
    }
    Surface* record = Surface_GetRecord(surface);
    if (!record) {
        RaiseRuntimeError("Trying to set a surface target that does not exist.");
        return false;
    }
    D3DTexture* depth = nullptr;
    if (depthSurface != -1) {
        Surface* depthRecord = Surface_GetRecord(depthSurface);
        if (!depthRecord) {
            RaiseRuntimeError("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        depth = GR_Texture_GetHandle(depthRecord->depthTexture);
    }
    D3DTexture* colour = GR_Texture_GetHandle(record->colourTexture);
    if (!colour) {
        g_DebugConsole.Output("surface_set_target failing as texture is NULL\n");
        return false;
    }
    if (g_SurfaceStackDepth >= kSurfaceStackSize) {
        RaiseRuntimeError("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (stage != 0) {
        if (!changed) return true;
        g_SurfaceTargets[stage] = surface;
        bool bound = GR_SetRenderTarget(stage, colour, nullptr);
        if (TakeClearFlag(colour)) GR_ClearTarget(0, 1.0f, 0, 1u | 8u | (0x1000000u << stage));
        return bound;
    }
    SaveState(&g_SurfaceStack[g_SurfaceStackDepth++]);
    if (!changed) return true;
    if (!GR_PushRenderTarget()) {
        RaiseRuntimeError("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!GR_SetRenderTarget(0, colour, depth)) {
        g_DebugConsole.Output("surface_set_target failing as SetRenderTarget failed %d\n", g_SurfaceStackDepth);
        return false;
    }
    GR_SetViewport(0, 0, record->width, record->height);
    View_ApplyCurrentCamera(0, 0, float(record->width), float(record->height), 0);
    bool clearColour = TakeClearFlag(colour), clearDepth = TakeClearFlag(depth);
    if (clearColour || clearDepth)
        GR_ClearTarget(0, 1.0f, 0, (clearColour ? 1u : 0u) | (clearDepth ? 6u : 0u) | 8u | 0x1000000u);
    g_SurfaceTargets[0] = surface;
    g_SurfaceTargetDepth = depthSurface;
    return true;
}

bool Surface_ResetTarget() {
    if (g_SurfaceStackDepth <= 0) {
        RaiseRuntimeError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry& top = g_SurfaceStack[g_SurfaceStackDepth - 1];
    bool changed = top.depthSurface != g_SurfaceTargetDepth;
    for (int32_t stage = 3; stage >= 0 && !changed; --stage) changed = top.targets[stage] != g_SurfaceTargets[stage];
    if (changed) {
        if (!GR_D3D_Device) {
            g_DebugConsole.Output("surface_reset_target failing as graphics not valid %d\n", g_SurfaceStackDepth);
            return false;
        }
        GR_Batch_Flush();
        if (!GR_PopRenderTarget()) {
            g_DebugConsole.Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", g_SurfaceStackDepth);
            return false;
        }
    }
    const SurfaceStackEntry& entry = g_SurfaceStack[--g_SurfaceStackDepth];
    std::copy(std::begin(entry.targets), std::end(entry.targets), g_SurfaceTargets);
    g_SurfaceTargetDepth = entry.depthSurface;
    g_SpriteCullOff = entry.spriteCullOff;
    if (g_DrawingGUI && g_SurfaceStackDepth == 0) {
        GUI_ApplyProjection();
        return true;
    }
    if (!changed) return true;
    GR_SetViewport(entry.viewportX, entry.viewportY, entry.viewportWidth, entry.viewportHeight);
    if (entry.cameraId != -1 && entry.cameraId != -2) {
        if (CViewCamera* camera = CViewCameraManager::GetCamera(entry.cameraId)) {
            CViewCameraManager::SetActiveCamera(entry.cameraId);
            ApplySavedMatrices(camera, entry);
            if (entry.cameraId != g_CurrentViewCameraId) return true;
        }
    }
    CViewCamera* active = CViewCameraManager::GetActiveCamera();
    Camera_ApplyToViewport(entry.viewX, entry.viewY, entry.viewWidth, entry.viewHeight, entry.viewAngle, active);
    if (active && entry.cameraId != -1) ApplySavedMatrices(active, entry);
    return true;
}

int32_t Surface_GetTarget() { return g_SurfaceTargets[0]; }
int32_t Surface_GetTargetDepth() { return g_SurfaceTargetDepth; }
int32_t Surface_GetTargetExt(int32_t stage) { return stage >= 0 && stage <= 3 ? g_SurfaceTargets[stage] : -1; }

void Surface_ForgetCamera(int32_t cameraId) {
    for (int32_t i = g_SurfaceStackDepth - 1; i >= 0; --i)
        if (g_SurfaceStack[i].cameraId == cameraId) g_SurfaceStack[i].cameraId = -2;
}

void Surface_ResetStack() {
    std::fill(std::begin(g_SurfaceTargets), std::end(g_SurfaceTargets), -1);
    g_SurfaceTargetDepth = -1;
    g_SurfaceStackDepth = 0;
}

bool Fast_surface_set_target(int32_t surface, int32_t depthSurface) {
    return Surface_SetTarget(0, surface, depthSurface == -1 ? surface : depthSurface);
}
