#include "Files/Room/Room_AppSurface.h"

#include <algorithm>

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Room/Room_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "Win32/Win32_SharedBlock.h"

bool g_AppSurfaceAutoDraw = true;
int32_t g_AppSurfaceSavedWidth = -1, g_AppSurfaceSavedHeight = -1;
bool g_AppSurfaceCreating = false;

void Room_UpdateApplicationSurfaceSize() {
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    int32_t width, height;
    if (room->enableViews) {
        width = height = 8;
        for (const RoomView& view : room->views) {
            if (!view.visible) continue;
            width = std::max(width, view.xport + view.wport);
            height = std::max(height, view.yport + view.hport);
        }
    } else {
        width = room->width;
        height = room->height;
    }
    if (g_SharedRunnerBlock) {
        width = std::min(width, g_SharedRunnerBlock->clientWidth);
        height = std::min(height, g_SharedRunnerBlock->clientHeight);
    }
    if (width != Window_GetWindowedWidth() || height != Window_GetWindowedHeight()) GR_SetViewArea(width, height);
}

void AppSurface_DrawToWindow(int32_t id, float x, float y, float w, float h, bool keepAspect, bool reset) {
    GR_Batch_Flush();
    if (Surface_GetTexture(id) < 0) return;
    float sw = float(Surface_GetWidth(id)), sh = float(Surface_GetHeight(id));
    Shader* previousShader = g_PendingShader;
    if (reset) {
        StateManager_SetState(RS_CULLMODE, 0);
        StateManager_SetState(RS_ZENABLE, 0);
        StateManager_SetState(RS_LIGHTING, 0);
        StateManager_SetState(RS_FOGENABLE, 0);
        StateManager_SetState(RS_ALPHABLENDENABLE, 0);
        StateManager_SetState(RS_ALPHATESTENABLE, 0);
        StateManager_SetState(RS_STENCILENABLE, 0);
        Shader_SetPending(nullptr);
        Shader_Apply();
    }
    float left = 0, top = 0, drawnWidth = w, drawnHeight = h;
    if (keepAspect && sw > 0 && sh > 0) {
        float needed = w / (sw / sh);
        if (h > needed) {
            drawnHeight = sh / sw * w;
            top = (h - drawnHeight) / 2;
        } else if (h < needed) {
            drawnWidth = sw / sh * h;
            left = (w - drawnWidth) / 2;
        }
    }
    Draw_SurfaceStretched(id, x + left, y + top, drawnWidth, drawnHeight, 0xFFFFFF, 1.0f);
    GR_Batch_Flush();
    if (reset) {
        g_RenderStateManager.ApplyAll();
        Shader_SetPending(previousShader);
        Shader_Apply();
    }
}
