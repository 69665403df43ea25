#pragma once
// The step's keyboard, key-press, key-release and mouse events, made from the step's input
// state, and the legacy joysticks that the mouse event type carries. Each dispatch reads and
// advances the pass counter, so instances created by a handler wait for the next step.
// Main thread only.
#include <cstdint>

// Every eligible instance of every object with the event, as its own self and other.
void Event_PerformKeyboardSubtype(int32_t k);
void Event_PerformKeyPressSubtype(int32_t k);
void Event_PerformKeyReleaseSubtype(int32_t k);
void Event_PerformMouseSubtype(int32_t k);

// The keyboard phase: events of each key touched, then "any key" (1) or "no key" (0).
void HandleKeyboard();
// The mouse phase: button events on the instances under the mouse and global ones, enter and
// leave, the wheel. Only while the window is visible.
void HandleMouse();
// Mouse event k on the eligible instances whose shape holds the mouse.
void Mouse_PerformInstanceEvent(int32_t k);
void Mouse_HandleEnterLeave();
// Where a window point lies for screen-space instances: the room point under the view less the
// view's camera position, or without views the window scaled to the room.
void Mouse_ViewSpacePoint(int32_t windowX, int32_t windowY, float* x, float* y);

// Legacy joysticks: bit 0 joystick 1 present, bit 1 joystick 2, bit 16 a presence check due.
extern uint32_t g_LegacyJoystickFlags;
// The legacy-joystick phase: directions and buttons 1..8 as global mouse events.
void Joystick_HandleEvents();
// On a device change: presence again, once the step knows legacy joysticks are used.
void Joystick_PollLegacy();

// The position of a legacy joystick: axes 0..65535, a mask of buttons 1..32.
struct LegacyJoystickPosition {
    uint32_t x, y;
    uint32_t buttons;
};
// Reads joystick 0 or 1; false when it is absent. The host has no legacy joystick interface, so
// by default none is present; tests script one here (null puts the default back).
using LegacyJoystickReader = bool (*)(int32_t joystick, LegacyJoystickPosition* out);
void Joystick_SetLegacyReader(LegacyJoystickReader reader);
// Forgets what the first step worked out (start of a run, tests).
void Joystick_ResetLegacy();
