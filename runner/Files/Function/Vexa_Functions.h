#pragma once
// The "Vexa.." family: the built-ins that touch the host platform (URLs, cloud saving, system
// and device queries, the GUI size and mouse positions, hashes and Base64, input recording,
// video) and the fixed-value stubs of other platforms'
// services, then the runtime's internal built-ins. Main thread only.
#include <cstddef>
#include <cstdint>

// Registers the family in its fixed order.
void Vexa_RegisterBuiltins();
// The read-only system variables: os_type, os_device, os_version, os_browser, browser_width,
// browser_height.
void OS_RegisterVariables();
// The stubs of other platforms' services (part of the above) and how many there are.
void Vexa_RegisterStubs();
int32_t Vexa_StubCount();

// The pause event: the window procedure requests it when the window is deactivated; the input
// step turns a request into os_is_paused for exactly one frame.
void UpdatePauseEventState();
bool Vexa_IsPaused();

// A window point (client pixels) in GUI coordinates, one coordinate of it: the mouse variables
// and the touch gestures read positions through these.
float TransformMouseX(float x, float y);
float TransformMouseY(float x, float y);
// The window position of mouse or touch device 0 to 9; 0 for any other device.
int32_t MouseDevice_GetRawX(int32_t device);
int32_t MouseDevice_GetRawY(int32_t device);
// A point through the graphics layer's matrix 0, moved to the window's centre (the layer
// renderer's screen positions).
float ViewTransformX(float x, float y);
float ViewTransformY(float x, float y);
// Case-insensitive comparison of at most n bytes.
int StrNICmp(const char* a, const char* b, size_t n);
// Frees video_draw's surface and buffer (game end, tests).
void VideoDraw_Reset();

// This platform's number (os_type).
int32_t Platform_GetOSType();
// Hooks of the game end and the live-wallpaper link; nothing on this platform.
void Platform_GameEndHook();
void Platform_WallpaperHook();
