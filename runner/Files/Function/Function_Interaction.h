#pragma once
// The interaction built-ins: message, question and error boxes, text, number and login input and
// the file choosers (modal or queued), the high-score built-ins, and the step's keyboard and
// mouse queries, clearing and remapping keys, reading the keyboard directly, synthesised key
// presses and the on-screen keyboard switch.
// They read and write the input state of IO_Main and never query the system's input themselves,
// except keyboard_check_direct and the Num Lock state, which ask the window layer.
#include <cstdint>

struct RValue;
class CInstance;

// The button queries of mouse device `device`: button 1..5 its flag, 0 none of the five has it,
// -1 any has it; the result is always a real.
void MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int32_t button, int32_t device);
void MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int32_t button, int32_t device);
void MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int32_t button, int32_t device);

// keyboard_check for compiled code: 0 no key held, 1 any key, 2..255 that key, others false.
bool Fast_keyboard_check(uint32_t key);

// The device-mouse built-ins, registered by the platform services with their own group.
void F_device_mouse_check_button(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_device_mouse_check_button_pressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_device_mouse_check_button_released(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_device_mouse_x(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_device_mouse_y(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Whether the main window has its input-method context (detached by keyboard_virtual_hide).
bool Interaction_ImeContextAttached();

// Set once a high-score built-in has loaded (or cleared) the table: it is loaded at most once.
extern bool HighScoreLoaded;

// Sets the default caption and registers the dialog, high-score, keyboard and mouse built-ins in
// their fixed order, then the gesture built-ins.
void Interaction_RegisterBuiltins();
