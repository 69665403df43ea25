#include "Files/Graphics_API/Graphics_Port.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Win32/Win32_SharedBlock.h"

ViewPort g_Ports[kPortCount];
int32_t g_PortsInUse = 0;
bool g_PortKeepAspect = false;

namespace {

// Truncation toward zero that cannot overflow: a window of no size gives infinities.
int32_t Trunc(float v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Nearest integer, ties to even (the default rounding mode).
int32_t Nearest(float v) { return Trunc(std::nearbyint(v)); }

struct Frame {
    float sw, sh;  // application surface
    float ww, wh;  // back buffer
    float bw, bh;  // client
    int32_t dx, dy;
    bool bars, aboveAndBelow;
};

Frame CurrentFrame() {
    Frame f{};
    f.sw = float(g_ApplicationSurfaceWidth);
    f.sh = float(g_ApplicationSurfaceHeight);
    f.ww = float(GR_D3D_BackBufferWidth());
    f.wh = float(GR_D3D_BackBufferHeight());
    if (g_SharedRunnerBlock) {
        f.bw = float(g_SharedRunnerBlock->clientWidth);
        f.bh = float(g_SharedRunnerBlock->clientHeight);
    }
    // A surface of unknown size has no aspect to keep.
    f.bars = g_PortKeepAspect && g_AppSurfaceActive && f.sw > 0 && f.sh > 0;
    if (f.bars) {
        float r = f.sw / f.sh;
        f.aboveAndBelow = f.wh > f.ww / r;
        if (f.aboveAndBelow) f.dy = Nearest((f.wh - (f.sh / f.sw) * f.ww) / 2.0f);
        else f.dx = Nearest((f.ww - r * f.wh) / 2.0f);
    }
    return f;
}

void SurfacePixel(const Frame& f, int32_t wx, int32_t wy, int32_t* sx, int32_t* sy) {
    *sx = Trunc(float(wx - f.dx) * (f.sw / (f.bw - float(2 * f.dx))) / g_PortScaleX);
    *sy = Trunc(float(wy - f.dy) * (f.sh / (f.bh - float(2 * f.dy))) / g_PortScaleY);
}

bool PortUsable(int32_t index) {
    return index >= 0 && index < kPortCount && g_Ports[index].used && g_Ports[index].portWidth != 0 &&
           g_Ports[index].portHeight != 0;
}

bool Qualifies(int32_t index) {
    if (index < 0 || index >= 8 || !g_Ports[index].used || !g_CurrentRoom) return false;
    const RoomView& view = g_CurrentRoom->views[index];
    return view.visible && view.surfaceId == -1;
}

void WindowToRoom(const Frame& f, int32_t index, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera) {
    if (!PortUsable(index)) return;
    const ViewPort& p = g_Ports[index];
    int32_t sx, sy;
    SurfacePixel(f, wx, wy, &sx, &sy);
    *rx = sx - Trunc(p.portX);
    *ry = sy - Trunc(p.portY);
    if (!useCamera) return;
    CViewCamera* camera = CViewCameraManager::GetCamera(p.cameraId);
    if (!camera) return;
    if (camera->IsViewDirty()) camera->Rebuild();
    float u = float(*rx) / p.portWidth * 2.0f - 1.0f, v = float(*ry) / p.portHeight * 2.0f - 1.0f;
    float m[16];
    camera->GetInvViewProjMat(m);
    *rx = Trunc(m[4] * v + m[0] * u + m[12] + 0.5f);
    *ry = Trunc(m[5] * v + m[1] * u + m[13] + 0.5f);
}

bool PortContains(const ViewPort& p, int32_t sx, int32_t sy) {
    return p.portX <= float(sx) && float(sx) < p.portX + p.portWidth && p.portY <= float(sy) &&
           float(sy) < p.portY + p.portHeight;
}

// The highest qualifying port whose rectangle holds the point's surface pixel, converting
// through each one tried; -1 when none holds it.
int32_t Search(const Frame& f, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera, bool convert) {
    int32_t sx, sy;
    SurfacePixel(f, wx, wy, &sx, &sy);
    for (int32_t i = 7; i >= 0; --i) {
        if (!Qualifies(i)) continue;
        if (convert) WindowToRoom(f, i, wx, wy, rx, ry, useCamera);
        if (PortContains(g_Ports[i], sx, sy)) return i;
    }
    return -1;
}

bool AnyQualifies() {
    for (int32_t i = 0; i < 8; ++i)
        if (Qualifies(i)) return true;
    return false;
}

}  // namespace

void Port_InitAll() {
    for (ViewPort& p : g_Ports) p.used = 0;
    g_PortsInUse = 0;
    g_AppSurfaceEnabled = true;
    g_AppSurfaceActive = true;
}

void Port_Set(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
              float viewWidth, float viewHeight, float angle, int32_t targetSurface, int32_t cameraId) {
    if (index < 0 || index >= kPortCount) return;
    ViewPort& p = g_Ports[index];
    if (!p.used) ++g_PortsInUse;
    p = ViewPort{1, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, targetSurface, cameraId};
}

void Port_Remove(int32_t index) {
    if (index < 0 || index >= kPortCount) return;
    if (g_Ports[index].used) --g_PortsInUse;
    g_Ports[index].used = 0;
}

void Window_GetLetterbox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    Frame f = CurrentFrame();
    *left = 0;
    *top = 0;
    *right = Trunc(f.ww);
    *bottom = Trunc(f.wh);
    if (!f.bars) return;
    if (f.aboveAndBelow) {
        *top = f.dy;
        *bottom = Nearest((f.sh / f.sw) * f.ww + float(f.dy));
    } else {
        *left = f.dx;
        *right = Nearest((f.sw / f.sh) * f.wh + float(f.dx));
    }
}

void Port_WindowToRoom(int32_t index, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera) {
    WindowToRoom(CurrentFrame(), index, wx, wy, rx, ry, useCamera);
}

void Port_RoomToWindow(int32_t index, float rx, float ry, int32_t* wx, int32_t* wy) {
    *wx = Nearest(rx);
    *wy = Nearest(ry);
    if (index < 0 || index >= kPortCount) return;
    const ViewPort& p = g_Ports[index];
    if (!p.used || p.viewWidth == 0 || p.viewHeight == 0) return;
    CViewCamera* camera = CViewCameraManager::GetCamera(p.cameraId);
    if (!camera) return;
    float m[16];
    camera->GetViewProjMat(m);
    float q = m[3] * rx + m[7] * ry + m[15];
    *wx = Trunc(((m[0] * rx + m[4] * ry + m[12]) / q * 0.5f + 0.5f) * p.portWidth + p.portX);
    *wy = Trunc(((m[1] * rx + m[5] * ry + m[13]) / q * 0.5f + 0.5f) * p.portHeight + p.portY);
}

void View_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera) {
    Frame f = CurrentFrame();
    if (!g_CurrentRoom || !AnyQualifies()) {
        float fx = 1.0f, fy = 1.0f;
        if (g_CurrentRoom) {
            fx = float(g_CurrentRoom->width) / (f.bw - float(2 * f.dx));
            fy = float(g_CurrentRoom->height) / (f.bh - float(2 * f.dy));
        }
        *rx = Trunc(float(wx - f.dx) * fx);
        *ry = Trunc(float(wy - f.dy) * fy);
        return;
    }
    Search(f, wx, wy, rx, ry, useCamera, true);
}

int32_t Port_FindAtWindowPos(int32_t wx, int32_t wy) {
    if (!g_CurrentRoom) return -1;
    return Search(CurrentFrame(), wx, wy, nullptr, nullptr, false, false);
}

RoomView* Port_FindViewAtWindowPos(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera) {
    if (!g_CurrentRoom) return nullptr;
    int32_t index = Search(CurrentFrame(), wx, wy, rx, ry, useCamera, true);
    return index < 0 ? nullptr : &g_CurrentRoom->views[index];
}

namespace {

// A mouse device's position through the views (0, 0 for no such device).
void ViewsMouse(int32_t device, int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (device < 0 || device >= kMouseDevices) return;
    *x = g_FrameInput.deviceX[device];
    *y = g_FrameInput.deviceY[device];
    if (g_CurrentRoom) View_WindowToRoom(*x, *y, x, y, true);
}

// Mouse device 0 through one view's port, unconverted when the port is not in use.
void ViewMouse(int32_t view, int32_t* x, int32_t* y) {
    *x = g_FrameInput.deviceX[0];
    *y = g_FrameInput.deviceY[0];
    Port_WindowToRoom(view, *x, *y, x, y, true);
}

}  // namespace

int32_t Window_ViewsMouseGetX(int32_t device) {
    int32_t x, y;
    ViewsMouse(device, &x, &y);
    return x;
}

int32_t Window_ViewsMouseGetY(int32_t device) {
    int32_t x, y;
    ViewsMouse(device, &x, &y);
    return y;
}

int32_t Window_ViewMouseGetX(int32_t view) {
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return x;
}

int32_t Window_ViewMouseGetY(int32_t view) {
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return y;
}
