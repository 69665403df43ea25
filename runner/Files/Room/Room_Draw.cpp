#include "Files/Room/Room_Draw.h"

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"

bool g_DrawingGUI = false;
int32_t g_CurrentViewCameraId = -1;

void Camera_ApplyToViewport(float x, float y, float width, float height, float angle, CViewCamera* camera) {
    if (!camera) return;
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(width);
    camera->SetViewHeight(height);
    camera->SetAngle(angle);
    camera->RebuildOrtho(x + width / 2, y + height / 2);
    camera->Apply();
    g_ViewRect[0] = x, g_ViewRect[1] = y, g_ViewRect[2] = width, g_ViewRect[3] = height, g_ViewRect[4] = angle;
}

CViewCamera* View_ApplyCurrentCamera(float x, float y, float width, float height, float angle) {
    CViewCamera* before = CViewCameraManager::GetActiveCamera();
    CViewCamera* camera = CViewCameraManager::GetCamera(g_DefaultCameraId);
    if (!camera) camera = CViewCameraManager::GetDefaultCamera();
    Camera_ApplyToViewport(x, y, width, height, angle, camera);
    CViewCameraManager::SetActiveCamera(camera->GetId());
    return before;
}

void GUI_ApplyProjection() {
    int32_t width = GR_D3D_BackBufferWidth(), height = GR_D3D_BackBufferHeight();
    GR_SetViewport(0, 0, width, height);
    GR_SetViewProjectionForArea(0, 0, float(width), float(height), 0);
}
