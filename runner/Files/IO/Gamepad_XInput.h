#pragma once
// Gamepad slots 0..3 through XInput (the host's XInput shape), and the translation of the
// script's gamepad button and axis codes into device indices. Main thread only.
#include <cstdint>

// Loads XInput and starts DirectInput (which creates the slots); answers what DInput_Init does.
int32_t XInput_Load();
bool XInput_IsLoaded();
// Tests: forget the library (the warning may come again).
void XInput_Unload();
void Gamepad_WarnNoXInput();
// The connection scan of slots 0..3 (start and device changes).
void XInput_PollDevices();
// Reads connected slot i into its device and sends its vibration (every step).
void XInput_ReadPad(int32_t slot);
// Button code -> device button index (-1: none); axis code -> device axis code.
int32_t TranslateGamepadButton(int32_t pad, int32_t code);
int32_t Gamepad_AxisIndex(int32_t pad, int32_t code);
