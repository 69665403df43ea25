#pragma once
// The GUI space and its display transform. The GUI pass draws in GUI coordinates: a fixed GUI
// size scaled onto the window's letterbox rectangle, or, in maximise mode, a scale and offset
// of the game's own. The transform maps GUI coordinates to window pixels; its inverse
// (window client pixels to GUI coordinates, row vectors: x' = x·m[0] + y·m[4] + m[12]) serves
// the GUI-space mouse and touch queries. Also the screen's dots per inch, which touch gestures
// measure in. Main thread only.
#include <cstdint>

// The maximise offset that was not given: the GUI origin is the window's top-left corner.
constexpr float kGuiOffsetNotGiven = 2147483648.0f;

extern int32_t g_GuiWidth, g_GuiHeight;  // -1: the application surface's size (else the back buffer's)
extern float g_GuiScaleX, g_GuiScaleY;   // maximise mode
extern float g_GuiOffsetX, g_GuiOffsetY; // maximise mode; kGuiOffsetNotGiven when not given
extern bool g_GuiMaximise;
// Window pixels to GUI coordinates; identity at start.
extern float g_GuiInverseTransform[16];
// Set by the first GUI pass: from then on the GUI built-ins update the transform at once.
extern bool g_GuiTransformReady;

// The GUI size in use: the set size, else the application surface's, else the back buffer's.
int32_t GUI_GetWidth();
int32_t GUI_GetHeight();
// Window client pixels to GUI coordinates through g_GuiInverseTransform.
void Display_TransformPoint(float x, float y, float* guiX, float* guiY);

// The GUI view matrix (GUI coordinates to the back buffer's centred view space), its inverse
// (window pixels to GUI coordinates), the scales and the offsets. Each out may be null.
void Display_ComputeGuiTransform(float* view, float* inverse, float* scaleX, float* scaleY, float* offsetX,
                                 float* offsetY);
// The GUI-space rectangle (x0, y0, x1, y1) that covers the whole back buffer, and optionally
// the two matrices; answers `rect`.
int32_t* Display_GetRect(int32_t rect[4], float* view, float* inverse);
// Recomputes the GUI view matrix, g_GuiInverseTransform and g_VisibleRect, and applies them;
// for the GUI-size built-ins while the GUI pass runs.
void Display_UpdateTransform();
// Starts the GUI pass's transform: the whole back buffer as viewport, the GUI projection and
// view; the GUI rectangle becomes g_VisibleRect and is answered in `rect`.
void Display_BeginGuiPass(int32_t rect[4]);
// Back to the GUI pass's viewport, projection, view and g_VisibleRect (the surface stack
// emptied during the GUI pass).
void GUI_ApplyProjection();

// Of the display the main window is on (96 when unknown or without a window).
float GetDisplayDpiX();
float GetDisplayDpiY();
