#pragma once
// The keyboard and mouse state. The window procedure's handlers write `PendingInput` between
// steps; `IO_StartStep` latches it into `FrameInput` once per step, so every reader of a step
// sees one snapshot whose pressed and released flags last exactly that step.
#include <cstdint>

class IniFile;

constexpr int kKeyCount = 256;
constexpr int kMouseDevices = 10;
constexpr int kMouseButtons = 5;
constexpr int kPointerSlots = 128;
constexpr int kKeyboardStringMax = 1024;  // characters; one more element holds the terminator
constexpr int32_t kPointerPressed = int32_t(0x80000003u);
constexpr int32_t kPointerMoved = int32_t(0x80000002u);

// A touch or mouse device. State bit 31 set: active. pointerId 0 is the mouse, -1 a slot freed
// by a touch, else the system's touch id. Slot d below 10 is mouse device d.
struct PointerSlot {
    int32_t state;
    int32_t x, y;
    int32_t reserved;
    int32_t pointerId;
};
static_assert(sizeof(PointerSlot) == 20);

// The live pointer table the window procedure writes, and the copy the main loop takes before
// every frame for the virtual keys.
constexpr int kInputStateBytes = int(sizeof(PointerSlot)) * kPointerSlots;
extern PointerSlot g_InputStateBlock[kPointerSlots];
extern PointerSlot g_InputStatePrevious[kPointerSlots];

struct FrameInput {
    uint8_t keyDown[kKeyCount], keyPressed[kKeyCount], keyReleased[kKeyCount];
    int32_t lastKey, key, lastChar;
    uint32_t keyboardString[kKeyboardStringMax + 1];
    int32_t keyboardStringLength;  // shared with PendingInput: where the character handler appends
    uint8_t anyKeyPressed, anyKeyReleased, anyKeyHeld;
    uint8_t mouseDown[kMouseDevices][kMouseButtons];
    uint8_t mousePressed[kMouseDevices][kMouseButtons];
    uint8_t mouseReleased[kMouseDevices][kMouseButtons];
    int32_t mouseButton[kMouseDevices], mouseLastButton[kMouseDevices];
    uint8_t wheelUp[kMouseDevices], wheelDown[kMouseDevices];
    float wheelDeltaX[kMouseDevices], wheelDeltaY[kMouseDevices];  // notches this step
    int32_t mouseX, mouseY;  // client pixels
    int32_t deviceX[kMouseDevices], deviceY[kMouseDevices];
    uint8_t mouseLocked;
    int32_t lockSkipSteps, mouseDeltaX, mouseDeltaY, previousMouseX, previousMouseY;
    uint32_t stepCounter;
};

struct PendingInput {
    uint8_t keyDown[kKeyCount], keyPressed[kKeyCount], keyReleased[kKeyCount];
    int32_t lastKey, key, previousKey, lastChar;
    uint32_t keyboardString[kKeyboardStringMax + 1];
    // Mouse device 0 only.
    uint8_t mouseDown[kMouseButtons], mousePressed[kMouseButtons], mouseReleased[kMouseButtons];
    int32_t mouseButton, mouseLastButton;
    uint8_t wheelUp, wheelDown;
    float wheelDeltaX, wheelDeltaY;
    int32_t moveX, moveY;  // the last mouse-move message
    // Bit 0: button 1 of the device is down; bit 29: a script cleared it, so its end is silent.
    uint32_t touchMask[kMouseDevices], previousTouchMask[kMouseDevices];
};
constexpr uint32_t kTouchDown = 1u;
constexpr uint32_t kTouchCleared = 0x20000000u;

extern FrameInput g_FrameInput;
extern PendingInput g_PendingInput;
extern int32_t g_KeyMap[kKeyCount];

void IO_Init();
// Lets go of every key a script still holds down.
void IO_Shutdown();
// Every input state, the pointer table and its snapshot (start-up).
void IO_Clear();
void IO_StartStep();
void IO_LatchPending();
void IO_ReadIniOptions(IniFile* ini);

// ---- Window-message handlers ----------------------------------------------------------------
void IO_OnKeyDown(uint32_t virtualKey, bool repeat);
void IO_OnKeyUp(uint32_t virtualKey);
void IO_OnChar(uint32_t character);
// Buttons 1 left, 2 right, 3 middle, 4 and 5 the extra buttons; client pixels.
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseWheelUp(bool* handled);
void IO_OnMouseWheelDown(bool* handled);

// ---- Readers and writers (0 or false for anything out of range) -----------------------------
uint8_t IO_KeyDown(int32_t key);
uint8_t IO_KeyPressed(int32_t key);
uint8_t IO_KeyReleased(int32_t key);
void IO_KeyboardClear(int32_t key);
int32_t IO_KeyboardGetMap(int32_t key);
void IO_KeyboardSetMap(int32_t key, int32_t target);
void IO_KeyboardUnsetMap();
int32_t IO_KeyboardKey();
void IO_SetKeyboardKey(int32_t key);
int32_t IO_KeyboardLastKey();
void IO_SetKeyboardLastKey(int32_t key);
int32_t IO_KeyboardLastChar();
void IO_SetKeyboardLastChar(int32_t value);
// UTF-8; valid until the next call.
const char* IO_KeyboardString();
void IO_SetKeyboardString(const char* utf8);
uint8_t IO_MouseButtonDown(int32_t button, int32_t device);
uint8_t IO_MouseButtonPressed(int32_t button, int32_t device);
uint8_t IO_MouseButtonReleased(int32_t button, int32_t device);
int32_t IO_MouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
int32_t IO_MouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);
uint8_t IO_MouseWheelUp(int32_t device);
uint8_t IO_MouseWheelDown(int32_t device);
float IO_MouseWheelDeltaX(int32_t device);
float IO_MouseWheelDeltaY(int32_t device);
void IO_MouseClearButton(int32_t button, int32_t device);
void IO_MouseResetDevice(int32_t device);
void IO_ClearInputState();
void IO_ResetKeyboard();

// Keys 1..254 that keyboard_key_press holds down until keyboard_key_release.
extern uint8_t g_ScriptPressedKeys[kKeyCount];
// A key-down or key-up through the window layer's input queue, as if typed: it reaches the
// handlers as a key message of the main window.
void IO_SynthesiseKey(uint32_t virtualKey, bool down);
// Moves the input method's composition window to a client point while the main window has
// its input-method context (keyboard_virtual_show/_hide); nothing otherwise. With the dialogs.
void IO_SetVirtualKeyboardPosition(int32_t x, int32_t y);

// The pause event asked for by a deactivation this frame (platform services' flag).
extern bool g_PauseEventRequested;
void RequestPauseEvent();
