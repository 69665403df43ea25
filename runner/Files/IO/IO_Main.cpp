#include "Files/IO/IO_Main.h"

#include <cstring>

#include "Files/Run/Run_Trace.h"

uint8_t g_InputStateBlock[kInputStateBytes];
uint8_t g_InputStatePrevious[kInputStateBytes];

void IO_Init() { IO_Clear(); }
void IO_Shutdown() {}
void IO_Clear() {
    std::memset(g_InputStateBlock, 0, sizeof g_InputStateBlock);
    std::memset(g_InputStatePrevious, 0, sizeof g_InputStatePrevious);
}
void IO_StartStep() { RunTrace("IO_StartStep"); }
void IO_KeyboardEvents() { RunTrace("IO_KeyboardEvents"); }
void IO_JoystickEvents() { RunTrace("IO_JoystickEvents"); }
void IO_MouseEvents() { RunTrace("IO_MouseEvents"); }
void IO_DrawVirtualKeys() {}
void IO_FreeVirtualKeys() {}
void IO_PostGamepadDiscovery() {}
void Gesture_FreeAll() {}
