#include "Files/Graphics/Graphics_GuiTransform.h"

#include "Files/Graphics_API/Graphics_Window.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

DisplayTransform g_DisplayTransform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
int32_t g_GuiWidth = -1;
int32_t g_GuiHeight = -1;

int32_t GUI_GetWidth() { return g_GuiWidth >= 0 ? g_GuiWidth : Window_GetWidth(); }
int32_t GUI_GetHeight() { return g_GuiHeight >= 0 ? g_GuiHeight : Window_GetHeight(); }

void Display_TransformPoint(float x, float y, float* guiX, float* guiY) {
    const DisplayTransform& m = g_DisplayTransform;
    *guiX = x * m.m00 + y * m.m10 + m.m30;
    *guiY = x * m.m01 + y * m.m11 + m.m31;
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
