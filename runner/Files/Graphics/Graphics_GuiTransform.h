#pragma once
// The GUI space: the size set for the GUI layer and the display transform from window client
// pixels into GUI coordinates (x' = x·m00 + y·m10 + m30, y' = x·m01 + y·m11 + m31). Until the
// GUI size built-ins land nothing sets either, so the GUI is the window itself. Also the
// screen's dots per inch, which touch gestures measure in. Main thread only.
#include <cstdint>

struct DisplayTransform {
    float m00, m01, m10, m11, m30, m31;
};

extern DisplayTransform g_DisplayTransform;  // identity at start
extern int32_t g_GuiWidth, g_GuiHeight;      // -1: not set, the window's client size is used

int32_t GUI_GetWidth();
int32_t GUI_GetHeight();
void Display_TransformPoint(float x, float y, float* guiX, float* guiY);

// Of the display the main window is on (96 when unknown or without a window).
float GetDisplayDpiX();
float GetDisplayDpiY();
