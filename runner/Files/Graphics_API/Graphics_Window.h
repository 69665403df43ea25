#pragma once
// What the drawing back end offers of the game window, until it lands: fullscreen switching,
// the caption, the client size and a game-requested resize. The state lives in the shared
// runner block and on the main window.
#include <cstdint>

// The display window size: the client size that drawing targets (set by window creation).
extern int32_t g_DisplayWidth, g_DisplayHeight;

bool Window_GetFullscreen();
bool Window_GetBorderlessFullscreen();
// Switches between the windowed style and size and the fullscreen style, remembering the
// windowed size.
void Window_SetFullscreen(bool on);
// Keeps a copy of the caption and sets the window's title (force: even when unchanged).
void Window_SetCaption(const char* utf8, bool force = false);
const char* Window_GetCaption();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// Records the requested client size and marks the resize as the game's own.
void Window_SetSize(int32_t width, int32_t height);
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
// Moves the window back onto a display when a reset left it off every one. Stand-in until the
// window built-ins land: does nothing.
void Window_EnsureOnDisplay();
