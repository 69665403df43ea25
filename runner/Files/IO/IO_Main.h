#pragma once
// Stand-in for the input devices until they land: the input state block, the per-step passes
// the frame calls (each reported through the run trace), and the window-input side that the
// window procedure feeds: keys, characters, mouse buttons and wheel, touch pointers.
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

// ---- Window input ---------------------------------------------------------------------------

constexpr int kKeyCount = 256;
constexpr int kMouseDevices = 10;
constexpr int kMouseButtons = 5;
constexpr int kTouchPointers = 128;
constexpr int32_t kTouchJustPressed = int32_t(0x80000003u);
constexpr int32_t kTouchMoved = int32_t(0x80000002u);

// Modifier mask of the key messages.
enum KeyModifier : int32_t { KEYMOD_SHIFT = 1, KEYMOD_ALT = 2, KEYMOD_CONTROL = 4 };

struct TouchPointer {
    int32_t state;  // 0 or more: free; bit 1: down
    int32_t x, y;
    int32_t reserved;
    int32_t id;     // -1 free
};
static_assert(sizeof(TouchPointer) == 20);

struct KeyboardState {
    bool held[kKeyCount];
    bool pressed[kKeyCount];   // this frame
    bool released[kKeyCount];  // this frame
    int32_t lastKey;
    int32_t previousLastKey;
    uint32_t lastChar;
    char text[1024 * 4 + 1];   // the keyboard string, UTF-8
    int32_t textChars;
};
extern KeyboardState g_Keyboard;

struct MouseState {
    bool held[kMouseDevices][kMouseButtons];
    bool pressed[kMouseDevices][kMouseButtons];
    bool released[kMouseDevices][kMouseButtons];
    int32_t lastButton[kMouseDevices];
    bool wheelUp, wheelDown;  // this frame
};
extern MouseState g_Mouse;

extern TouchPointer g_TouchPointers[kTouchPointers];
extern int32_t g_MousePosX[kMouseDevices];
extern int32_t g_MousePosY[kMouseDevices];
extern uint8_t g_MouseButtonDown[kMouseDevices][kMouseButtons];
extern int32_t g_WindowMouseX, g_WindowMouseY;
extern float g_MouseWheelH, g_MouseWheelV;
extern int32_t g_DeviceChangePolls;  // polls made for device-change messages (stand-in)

void IO_OnKeyDown(uint32_t virtualKey, int32_t modifiers, bool repeat);
void IO_OnKeyUp(uint32_t virtualKey, int32_t modifiers);
void IO_OnChar(uint32_t character);
// Buttons 1 left, 2 right, 3 middle, 4 and 5 the X buttons.
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseWheelUp(int32_t modifiers, int32_t x, int32_t y, bool* handled);
void IO_OnMouseWheelDown(int32_t modifiers, int32_t x, int32_t y, bool* handled);
void IO_ResetKeyboard();
void IO_MouseResetDevice(int32_t device);
// The keyboard string as UTF-8.
const char* IO_KeyboardString();

// Gamepads: none until the devices land; the polls only count.
void Gamepad_CreateDInputSlots();
void Joystick_PollLegacy();
void XInput_PollDevices();
void DInput_PollDevices();

// The pause event asked for by a deactivation this frame (platform services' flag).
extern bool g_PauseEventRequested;
void RequestPauseEvent();
