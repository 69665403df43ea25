#include "Files/IO/IO_Main.h"

#include <cstring>

#include "Files/Run/Run_Trace.h"

uint8_t g_InputStateBlock[kInputStateBytes];
uint8_t g_InputStatePrevious[kInputStateBytes];

KeyboardState g_Keyboard;
MouseState g_Mouse;
TouchPointer g_TouchPointers[kTouchPointers];
int32_t g_MousePosX[kMouseDevices];
int32_t g_MousePosY[kMouseDevices];
uint8_t g_MouseButtonDown[kMouseDevices][kMouseButtons];
int32_t g_WindowMouseX = 0, g_WindowMouseY = 0;
float g_MouseWheelH = 0.0f, g_MouseWheelV = 0.0f;
int32_t g_DeviceChangePolls = 0;
bool g_PauseEventRequested = false;

namespace {

void ClearTouch() {
    for (TouchPointer& p : g_TouchPointers) p = TouchPointer{0, 0, 0, 0, -1};
}

bool ValidButton(int32_t button) { return button >= 1 && button <= kMouseButtons; }

// Appends a code point to the keyboard string as UTF-8.
void AppendUtf8(uint32_t c) {
    char bytes[4];
    int n = 0;
    if (c < 0x80) {
        bytes[n++] = char(c);
    } else if (c < 0x800) {
        bytes[n++] = char(0xC0 | (c >> 6));
        bytes[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[n++] = char(0xE0 | (c >> 12));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (c & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (c >> 18));
        bytes[n++] = char(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (c & 0x3F));
    }
    size_t length = std::strlen(g_Keyboard.text);
    if (length + size_t(n) >= sizeof g_Keyboard.text) return;
    std::memcpy(g_Keyboard.text + length, bytes, size_t(n));
    g_Keyboard.text[length + size_t(n)] = '\0';
    ++g_Keyboard.textChars;
}

void RemoveLastChar() {
    size_t length = std::strlen(g_Keyboard.text);
    if (length == 0) return;
    size_t cut = length - 1;
    while (cut > 0 && (uint8_t(g_Keyboard.text[cut]) & 0xC0) == 0x80) --cut;
    g_Keyboard.text[cut] = '\0';
    --g_Keyboard.textChars;
}

// Keeps only the last character of the string.
void KeepLastChar() {
    size_t length = std::strlen(g_Keyboard.text);
    size_t start = length - 1;
    while (start > 0 && (uint8_t(g_Keyboard.text[start]) & 0xC0) == 0x80) --start;
    std::memmove(g_Keyboard.text, g_Keyboard.text + start, length - start + 1);
    g_Keyboard.textChars = 1;
}

} // namespace

void IO_Init() { IO_Clear(); }
void IO_Shutdown() {}
void IO_Clear() {
    std::memset(g_InputStateBlock, 0, sizeof g_InputStateBlock);
    std::memset(g_InputStatePrevious, 0, sizeof g_InputStatePrevious);
    std::memset(&g_Keyboard, 0, sizeof g_Keyboard);
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    std::memset(g_MousePosX, 0, sizeof g_MousePosX);
    std::memset(g_MousePosY, 0, sizeof g_MousePosY);
    std::memset(g_MouseButtonDown, 0, sizeof g_MouseButtonDown);
    ClearTouch();
    g_WindowMouseX = g_WindowMouseY = 0;
    g_MouseWheelH = g_MouseWheelV = 0.0f;
    g_PauseEventRequested = false;
}
void IO_StartStep() { RunTrace("IO_StartStep"); }
void IO_KeyboardEvents() { RunTrace("IO_KeyboardEvents"); }
void IO_JoystickEvents() { RunTrace("IO_JoystickEvents"); }
void IO_MouseEvents() { RunTrace("IO_MouseEvents"); }
void IO_DrawVirtualKeys() {}
void IO_FreeVirtualKeys() {}
void IO_PostGamepadDiscovery() {}
void Gesture_FreeAll() {}

// Virtual keys are the runner's key codes until the keyboard mapping lands.
void IO_OnKeyDown(uint32_t key, int32_t, bool repeat) {
    if (key >= kKeyCount) return;
    bool wasHeld = g_Keyboard.held[key];
    g_Keyboard.held[key] = true;
    if (g_Keyboard.lastKey != int32_t(key)) g_Keyboard.previousLastKey = g_Keyboard.lastKey;
    g_Keyboard.lastKey = int32_t(key);
    if (!wasHeld && !repeat) g_Keyboard.pressed[key] = true;
}

void IO_OnKeyUp(uint32_t key, int32_t) {
    if (key >= kKeyCount) return;
    if (g_Keyboard.lastKey == int32_t(key)) {
        int32_t previous = g_Keyboard.previousLastKey;
        g_Keyboard.lastKey = previous > 0 && previous < kKeyCount && g_Keyboard.held[previous] ? previous : 0;
    }
    if (g_Keyboard.held[key]) {
        g_Keyboard.held[key] = false;
        g_Keyboard.released[key] = true;
    }
}

void IO_OnChar(uint32_t c) {
    g_Keyboard.lastChar = c;
    if (c == 8) {
        RemoveLastChar();
        return;
    }
    if (c <= 31) return;
    AppendUtf8(c);
    if (g_Keyboard.textChars > 1022) KeepLastChar();
}

const char* IO_KeyboardString() { return g_Keyboard.text; }

void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    int b = button - 1;
    if (!g_Mouse.held[0][b]) g_Mouse.pressed[0][b] = true;
    g_Mouse.held[0][b] = true;
    g_Mouse.lastButton[0] = button;
    if (button != 1) return;
    for (int i = 0; i < kMouseDevices; ++i) {
        TouchPointer& p = g_TouchPointers[i];
        if (p.state < 0) continue;
        p = TouchPointer{kTouchJustPressed, x, y, p.reserved, 0};
        g_MousePosX[i] = x;
        g_MousePosY[i] = y;
        g_MouseButtonDown[i][0] = 1;
        break;
    }
}

void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    int b = button - 1;
    g_Mouse.held[0][b] = false;
    g_Mouse.released[0][b] = true;
    if (button != 1) return;
    for (int i = 0; i < kMouseDevices; ++i) {
        TouchPointer& p = g_TouchPointers[i];
        if (p.id != 0 || p.state >= 0) continue;
        p.x = x;
        p.y = y;
        p.state = 0;
        g_MouseButtonDown[i][0] = 0;
        break;
    }
}

void IO_OnMouseWheelUp(int32_t, int32_t, int32_t, bool* handled) {
    g_Mouse.wheelUp = true;
    if (handled) *handled = true;
}

void IO_OnMouseWheelDown(int32_t, int32_t, int32_t, bool* handled) {
    g_Mouse.wheelDown = true;
    if (handled) *handled = true;
}

void IO_ResetKeyboard() {
    std::memset(g_Keyboard.held, 0, sizeof g_Keyboard.held);
    std::memset(g_Keyboard.pressed, 0, sizeof g_Keyboard.pressed);
    std::memset(g_Keyboard.released, 0, sizeof g_Keyboard.released);
    g_Keyboard.lastKey = 0;
    g_Keyboard.previousLastKey = 0;
    g_Keyboard.lastChar = 0;
}

void IO_MouseResetDevice(int32_t device) {
    if (device < 0 || device >= kMouseDevices) return;
    std::memset(g_Mouse.held[device], 0, sizeof g_Mouse.held[device]);
    std::memset(g_Mouse.pressed[device], 0, sizeof g_Mouse.pressed[device]);
    std::memset(g_Mouse.released[device], 0, sizeof g_Mouse.released[device]);
    std::memset(g_MouseButtonDown[device], 0, sizeof g_MouseButtonDown[device]);
    if (device == 0) {
        g_Mouse.lastButton[0] = 0;
        g_Mouse.wheelUp = g_Mouse.wheelDown = false;
    }
}

void Gamepad_CreateDInputSlots() {}
void Joystick_PollLegacy() { ++g_DeviceChangePolls; }
void XInput_PollDevices() { ++g_DeviceChangePolls; }
void DInput_PollDevices() { ++g_DeviceChangePolls; }

void RequestPauseEvent() { g_PauseEventRequested = true; }
