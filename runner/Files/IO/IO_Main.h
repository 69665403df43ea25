#pragma once
// Stand-in for the input devices until they land: the input state block and the per-step
// passes the frame calls, each reported through the run trace.
#include <cstdint>

constexpr int kInputStateBytes = 2560;
extern uint8_t g_InputStateBlock[kInputStateBytes];
extern uint8_t g_InputStatePrevious[kInputStateBytes];

void IO_Init();
void IO_Shutdown();
void IO_Clear();
void IO_StartStep();
void IO_KeyboardEvents();
void IO_JoystickEvents();
void IO_MouseEvents();
void IO_DrawVirtualKeys();
void IO_FreeVirtualKeys();
void IO_PostGamepadDiscovery();
void Gesture_FreeAll();
