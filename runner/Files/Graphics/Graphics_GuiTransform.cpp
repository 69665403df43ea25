#include "Files/Graphics/Graphics_GuiTransform.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Room/Room_Draw.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

int32_t g_GuiWidth = -1;
int32_t g_GuiHeight = -1;
float g_GuiScaleX = 1.0f, g_GuiScaleY = 1.0f;
float g_GuiOffsetX = -1.0f, g_GuiOffsetY = -1.0f;
bool g_GuiMaximise = false;
float g_GuiInverseTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool g_GuiTransformReady = false;

namespace {

// The GUI pass's transform as it started, for GUI_ApplyProjection.
float g_GuiViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float g_GuiVisibleRect[4] = {0, 0, 0, 0};

bool HasApplicationSurface() { return g_AppSurfaceActive && g_ApplicationSurfaceWidth > 0 && g_ApplicationSurfaceHeight > 0; }

void ApplyGuiMatrices() {
    int32_t w = GR_D3D_BackBufferWidth(), h = GR_D3D_BackBufferHeight();
    float projection[16];
    Matrix_BuildOrtho(projection, float(w), -float(h), 1.0f, 32000.0f);
    GR_SetViewProjection(nullptr, g_GuiViewMatrix, projection);
}

// A rectangle edge as an integer: without a back buffer the scales are 0 / 0 and the edges not
// numbers, which give 0 (an empty rectangle); a zero scale's infinities do the same.
int32_t RectEdge(float v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

void StoreRect(const int32_t rect[4]) {
    for (int i = 0; i < 4; ++i) g_GuiVisibleRect[i] = float(rect[i]);
    std::memcpy(g_VisibleRect, g_GuiVisibleRect, sizeof g_GuiVisibleRect);
}

} // namespace

int32_t GUI_GetWidth() {
    if (g_GuiWidth >= 0) return g_GuiWidth;
    return HasApplicationSurface() ? g_ApplicationSurfaceWidth : GR_D3D_BackBufferWidth();
}

int32_t GUI_GetHeight() {
    if (g_GuiHeight >= 0) return g_GuiHeight;
    return HasApplicationSurface() ? g_ApplicationSurfaceHeight : GR_D3D_BackBufferHeight();
}

void Display_TransformPoint(float x, float y, float* guiX, float* guiY) {
    const float* m = g_GuiInverseTransform;
    *guiX = x * m[0] + y * m[4] + m[12];
    *guiY = x * m[1] + y * m[5] + m[13];
}

void Display_ComputeGuiTransform(float* view, float* inverse, float* scaleX, float* scaleY, float* offsetX,
                                 float* offsetY) {
    float W = float(GR_D3D_BackBufferWidth()), H = float(GR_D3D_BackBufferHeight());
    float gw = float(GUI_GetWidth()), gh = float(GUI_GetHeight());
    float sx, sy, ox, oy;
    if (g_GuiMaximise) {
        float halfW = std::floor(W / 2), halfH = std::floor(H / 2);
        ox = g_GuiOffsetX == kGuiOffsetNotGiven ? -halfW : g_GuiOffsetX - halfW;
        oy = g_GuiOffsetY == kGuiOffsetNotGiven ? -halfH : g_GuiOffsetY - halfH;
        sx = g_GuiScaleX, sy = g_GuiScaleY;
    } else {
        int32_t left, top, right, bottom;
        Window_GetLetterbox(&left, &top, &right, &bottom);
        float lw = float(right - left), lh = float(bottom - top);
        sx = lw / gw, sy = lh / gh;
        ox = -lw / 2, oy = -lh / 2;
    }
    if (view) {
        Matrix_Identity(view);
        view[0] = sx, view[5] = sy;
        view[12] = ox, view[13] = oy, view[14] = 16000.0f;
    }
    if (inverse) {
        Matrix_Identity(inverse);
        inverse[0] = 1.0f / sx, inverse[5] = 1.0f / sy;
        inverse[12] = -(W / 2 + ox) / sx, inverse[13] = -(H / 2 + oy) / sy, inverse[14] = -1.0f;
    }
    if (scaleX) *scaleX = sx;
    if (scaleY) *scaleY = sy;
    if (offsetX) *offsetX = ox;
    if (offsetY) *offsetY = oy;
}

int32_t* Display_GetRect(int32_t rect[4], float* view, float* inverse) {
    float sx, sy, ox, oy;
    Display_ComputeGuiTransform(view, inverse, &sx, &sy, &ox, &oy);
    float W = float(GR_D3D_BackBufferWidth()), H = float(GR_D3D_BackBufferHeight());
    rect[0] = RectEdge(std::floor((-W / 2 - ox) / sx));
    rect[1] = RectEdge(std::floor((-H / 2 - oy) / sy));
    rect[2] = RectEdge(std::ceil((W / 2 - ox) / sx));
    rect[3] = RectEdge(std::ceil((H / 2 - oy) / sy));
    return rect;
}

void Display_UpdateTransform() {
    int32_t rect[4];
    Display_GetRect(rect, g_GuiViewMatrix, g_GuiInverseTransform);
    StoreRect(rect);
    GR_SetViewProjection(nullptr, g_GuiViewMatrix, nullptr);
}

void Display_BeginGuiPass(int32_t rect[4]) {
    GR_SetViewport(0, 0, GR_D3D_BackBufferWidth(), GR_D3D_BackBufferHeight());
    Display_GetRect(rect, g_GuiViewMatrix, g_GuiInverseTransform);
    StoreRect(rect);
    ApplyGuiMatrices();
    g_GuiTransformReady = true;
}

void GUI_ApplyProjection() {
    GR_SetViewport(0, 0, GR_D3D_BackBufferWidth(), GR_D3D_BackBufferHeight());
    ApplyGuiMatrices();
    std::memcpy(g_VisibleRect, g_GuiVisibleRect, sizeof g_GuiVisibleRect);
}

namespace {

float MainDisplayDpi() {
    if (!g_MainWindow) return 96.0f;
    float dpi = host::window::DisplayDpi(g_MainWindow->DisplayIndex());
    return dpi > 0.0f ? dpi : 96.0f;
}

}  // namespace

// The layer reports one figure for both axes.
float GetDisplayDpiX() { return MainDisplayDpi(); }
float GetDisplayDpiY() { return MainDisplayDpi(); }
