#pragma once
// The game window's size, position, full screen, border, caption, colour and cursor, and the
// displays it may stand on. Geometry is requested, not applied: operations that the swap chain
// must follow record what is wanted and ask for a display reset, which the display code carries
// out at the next frame. The state lives in the shared runner block and on the main window.
// Main thread only.
#include <cstdint>
#include <vector>

// The display window size: the client size that drawing targets (set by window creation).
extern int32_t g_DisplayWidth, g_DisplayHeight;

bool Window_GetFullscreen();
bool Window_GetBorderlessFullscreen();
// Only recorded: it decides how the next switch to or from full screen is made.
void Window_EnableBorderlessFullscreen(bool on);
// Exclusive full screen is made by the display reset; borderless full screen restyles the
// window at once, keeping its client area in place until the reset sizes it to the display.
// Leaving windowed mode remembers the client size, which the way back restores.
void Window_SetFullscreen(bool on);
// Whether the windowed style in use is the bordered one. Setting it keeps the client area
// where it is (in full screen it only applies on the way back to windowed mode).
bool Window_GetShowBorder();
void Window_SetShowBorder(bool show);
void Window_Minimise();
void Window_Restore();
// Client-size limits (0 or less: none), applied when the user resizes the window.
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
// Keeps a copy of the caption and sets the window's title (force: even when unchanged).
void Window_SetCaption(const char* utf8, bool force = false);
const char* Window_GetCaption();
// The client size (without a window, the display window size).
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// Puts the client area's top-left corner at the screen point; skipped in full screen and in
// live-wallpaper mode; kept for the reset while one is pending.
void Window_SetPosition(int32_t x, int32_t y);
// Asks for a new client size (both positive and different from the current one), marking the
// resize as the game's own.
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Centres the outer window on the display size; skipped in full screen and live wallpaper.
void Window_Center();
// The drawing size last recorded by the display reset.
int32_t Window_GetWindowedWidth();
int32_t Window_GetWindowedHeight();
// The client area's top-left corner on the screen.
int32_t Window_GetX();
int32_t Window_GetY();
// The colour outside the drawn picture, 0xBBGGRR; stored opaque.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// Moves the system cursor to a client point, only while the window has the focus.
void Window_MouseSet(int32_t x, int32_t y);
// The cursor constant (0 arrow, -1 none, -3 cross ...); one without a shape is stored only.
void Window_SetCursor(int32_t constant);
int32_t Window_GetCursor();
// A locked mouse is hidden and re-centred every step; its movement comes as deltas, the first
// ten steps after a change reporting none.
void Window_MouseSetLocked(bool on);
bool Window_MouseGetLocked();
int32_t Window_MouseGetDeltaX();
int32_t Window_MouseGetDeltaY();
int32_t Window_MouseGetX();
int32_t Window_MouseGetY();

struct DisplayRect;
// The display the rectangle overlaps most (first wins ties); when none overlaps, the nearest
// by the gap between the rectangles if nearest, else -1.
int32_t Display_PickForRect(int32_t x, int32_t y, int32_t width, int32_t height, const DisplayRect* displays,
                            int32_t count, bool nearest);

// Window bookkeeping shared with the display reset: the default windowed client size, the
// requested outer position (-1, -1: none), whether the next reset centres the window, and
// whether the window was never shown yet.
extern int32_t g_DefaultWindowedSize[2];
extern int32_t g_RequestedWindowPosition[2];
extern bool g_CentreWindowAfterReset;
extern bool g_WindowNotYetShown;
// Eight numbers per display attached to the desktop: the part of the rectangle (x1, y1)-(x2, y2)
// on it as left, top, right, bottom (zeros when they do not overlap), then the display's own
// left, top, right, bottom. Answers the number of displays.
int32_t Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<double>& out);
// Moves the window back to the nearest display's edge when it overlaps none (the display
// reset calls it).
void Window_EnsureOnDisplay();
