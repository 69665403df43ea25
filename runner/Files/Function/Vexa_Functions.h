#pragma once
// The "Vexa.." family: the built-ins that touch the host platform (URLs, cloud saving, system
// and device queries, hashes and Base64, video) and the fixed-value stubs of other platforms'
// services, then the runtime's internal built-ins. Main thread only.
#include <cstdint>

// Registers the family in its fixed order.
void Vexa_RegisterBuiltins();
// The stubs of other platforms' services (part of the above) and how many there are.
void Vexa_RegisterStubs();
int32_t Vexa_StubCount();

// The pause event: the window procedure requests it when the window is deactivated; the input
// step turns a request into os_is_paused for exactly one frame.
void UpdatePauseEventState();
bool Vexa_IsPaused();

// This platform's number (os_type).
int32_t Platform_GetOSType();
// Hooks of the game end and the live-wallpaper link; nothing on this platform.
void Platform_GameEndHook();
void Platform_WallpaperHook();
