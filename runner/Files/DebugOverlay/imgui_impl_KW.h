#pragma once
// "imgui_impl_KW": the overlay's platform back end for Dear ImGui. Feeds the GUI library the
// window size and scale, the frame time, mouse, keyboard and gamepad of the runner's own input
// state. Dear ImGui 1.86 takes key state indexed by a key code of ours through its key map,
// and the gamepad through its navigation inputs. Main thread only.
#include <cstdint>

// The GUI library's key for a virtual-key code (its key-state index), -1 for a code with none.
int32_t DebugOverlay_KeyFromVirtualKey(int32_t virtualKey);
class GamepadDevice;

// The pad the overlay listens to: the first connected slot that is the chosen index (any with
// -1), with its index; null when none qualifies.
GamepadDevice* DebugOverlay_ChooseGamepad(int32_t* padOut);
// The key map and back-end identity, once when the context is made.
void DebugOverlay_InitPlatform();
// Everything the GUI library reads from the platform, for the frame about to begin.
void DebugOverlay_UpdateInput();
