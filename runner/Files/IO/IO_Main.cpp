#include "Files/IO/IO_Main.h"

#include <cstring>
#include <initializer_list>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Run/Run_Trace.h"
#include "Win32/Win32_Window.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

PointerSlot g_InputStateBlock[kPointerSlots];
PointerSlot g_InputStatePrevious[kPointerSlots];
static_assert(sizeof g_InputStateBlock == kInputStateBytes);

FrameInput g_FrameInput;
PendingInput g_PendingInput;
int32_t g_KeyMap[kKeyCount];
uint8_t g_ScriptPressedKeys[kKeyCount];
bool g_PauseEventRequested = false;

namespace {

bool g_FirstLatchDone = false;
char g_KeyboardStringText[kKeyboardStringMax * 4 + 1];

bool ValidKey(int32_t key) { return key >= 0 && key < kKeyCount; }
bool ValidButton(int32_t button) { return button >= 1 && button <= kMouseButtons; }
bool ValidDevice(int32_t device) { return device >= 0 && device < kMouseDevices; }
bool Active(const PointerSlot& slot) { return slot.state < 0; }

// The key map's translation; -1 when the message must be ignored.
int32_t Translate(uint32_t virtualKey) {
    if (virtualKey >= uint32_t(kKeyCount)) return -1;
    int32_t code = g_KeyMap[virtualKey];
    return ValidKey(code) ? code : -1;
}

void ClearKeys(FrameInput& f, PendingInput& p) {
    std::memset(f.keyDown, 0, sizeof f.keyDown);
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    std::memset(p.keyDown, 0, sizeof p.keyDown);
    std::memset(p.keyPressed, 0, sizeof p.keyPressed);
    std::memset(p.keyReleased, 0, sizeof p.keyReleased);
    f.lastKey = f.key = f.lastChar = 0;
    p.lastKey = p.key = p.previousKey = p.lastChar = 0;
    f.anyKeyPressed = f.anyKeyReleased = f.anyKeyHeld = 0;
}

void ClearDeviceButtons(int32_t device) {
    FrameInput& f = g_FrameInput;
    std::memset(f.mouseDown[device], 0, sizeof f.mouseDown[device]);
    std::memset(f.mousePressed[device], 0, sizeof f.mousePressed[device]);
    std::memset(f.mouseReleased[device], 0, sizeof f.mouseReleased[device]);
    f.mouseButton[device] = f.mouseLastButton[device] = 0;
    f.wheelUp[device] = f.wheelDown[device] = 0;
    g_PendingInput.touchMask[device] = 0;
    if (device != 0) return;
    PendingInput& p = g_PendingInput;
    std::memset(p.mouseDown, 0, sizeof p.mouseDown);
    std::memset(p.mousePressed, 0, sizeof p.mousePressed);
    std::memset(p.mouseReleased, 0, sizeof p.mouseReleased);
    p.mouseButton = p.mouseLastButton = 0;
    p.wheelUp = p.wheelDown = 0;
}

// The cursor in client pixels, when the game asks for the system's position and the window
// is in front; false to use the last mouse-move message.
bool SystemCursorPosition(int32_t* x, int32_t* y) {
    if (!g_OptionSystemCursorPosition || !g_MainWindow || !g_MainWindow->HasFocus()) return false;
    if (!host::window::GetCursorPos(x, y)) return false;
    g_MainWindow->ScreenToClient(x, y);
    return true;
}

// Left and right Shift come with no message of their own: the system's key state drives them.
void LatchShiftSides() {
    PendingInput& p = g_PendingInput;
    for (int32_t code : {int32_t(host::window::kVkLShift), int32_t(host::window::kVkRShift)}) {
        bool down = host::window::IsKeyDown(uint32_t(code));
        bool previous = g_FrameInput.keyDown[code] != 0;
        if (down && p.keyDown[host::window::kVkShift]) {
            p.keyDown[code] = 1;
            p.keyReleased[code] = 0;
            p.keyPressed[code] = down != previous;
        } else {
            p.keyDown[code] = 0;
            p.keyPressed[code] = 0;
            p.keyReleased[code] = down != previous;
        }
    }
}

void LatchMouse() {
    FrameInput& f = g_FrameInput;
    PendingInput& p = g_PendingInput;
    f.mouseLastButton[0] = p.mouseLastButton;
    f.mouseButton[0] = p.mouseButton;
    std::memcpy(f.mouseDown[0], p.mouseDown, sizeof p.mouseDown);
    f.wheelUp[0] = p.wheelUp;
    f.wheelDown[0] = p.wheelDown;
    f.wheelDeltaX[0] = p.wheelDeltaX;
    f.wheelDeltaY[0] = p.wheelDeltaY;

    int32_t x = 0, y = 0;
    if (!SystemCursorPosition(&x, &y)) {
        x = p.moveX;
        y = p.moveY;
    }
    f.mouseX = x;
    f.mouseY = y;

    int32_t device = -1;
    for (int32_t i = 0; i < kMouseDevices && device < 0; ++i) {
        PointerSlot& slot = g_InputStateBlock[i];
        if (slot.pointerId != 0 || !Active(slot)) continue;
        slot.x = x;
        slot.y = y;
        slot.state = kPointerMoved;
        device = i;
    }
    // A touch holding slot 0 keeps the mouse off every device this step.
    if (device < 0 && !(Active(g_InputStateBlock[0]) && g_InputStateBlock[0].pointerId != 0)) device = 0;
    if (device >= 0) {
        f.deviceX[device] = x;
        f.deviceY[device] = y;
        for (int b = 0; b < kMouseButtons; ++b) {
            f.mousePressed[device][b] |= p.mousePressed[b];
            f.mouseReleased[device][b] |= p.mouseReleased[b];
        }
    }

    // Button 1 of every device follows its touch mask.
    for (int32_t d = 0; d < kMouseDevices; ++d) {
        uint32_t mask = p.touchMask[d];
        uint32_t changed = mask ^ p.previousTouchMask[d];
        if (mask & kTouchDown) {
            f.mouseDown[d][0] = 1;
            if (changed & kTouchDown) f.mousePressed[d][0] = 1;
        } else {
            f.mouseDown[d][0] = 0;
            if ((changed & (kTouchCleared | kTouchDown)) == kTouchDown) f.mouseReleased[d][0] = 1;
        }
        p.touchMask[d] = p.previousTouchMask[d] = mask & ~kTouchCleared;
    }
}

void UpdateMouseLock() {
    FrameInput& f = g_FrameInput;
    if (f.mouseLocked) {
        int32_t halfWidth = Window_GetWidth() / 2, halfHeight = Window_GetHeight() / 2;
        if (f.lockSkipSteps > 0) {
            --f.lockSkipSteps;
            f.mouseDeltaX = f.mouseDeltaY = 0;
        } else {
            f.mouseDeltaX = f.mouseX - halfWidth;
            f.mouseDeltaY = f.mouseY - halfHeight;
        }
        Window_MouseSet(halfWidth, halfHeight);
    } else {
        f.mouseDeltaX = f.mouseX - f.previousMouseX;
        f.mouseDeltaY = f.mouseY - f.previousMouseY;
    }
    f.previousMouseX = f.mouseX;
    f.previousMouseY = f.mouseY;
}

} // namespace

void IO_Init() {
    IO_Clear();
    IO_KeyboardUnsetMap();
    InputRaw_Open();
    IO_CreateVirtualKeys();
}

void IO_Shutdown() {
    for (int32_t key = 1; key <= 254; ++key) {
        if (!g_ScriptPressedKeys[key]) continue;
        IO_SynthesiseKey(uint32_t(key), false);
        g_ScriptPressedKeys[key] = 0;
    }
    Gamepad_Shutdown();
    InputRaw_Close();
    InputRecorder_Reset();
    IO_FreeVirtualKeys();
}

void IO_SynthesiseKey(uint32_t virtualKey, bool down) {
    host::window::InputEvent e;
    e.kind = host::window::InputEvent::Key;
    e.window = g_MainWindow ? g_MainWindow->Handle() : 0;
    e.virtualKey = virtualKey;
    e.down = down;
    host::window::PostInput(e);
}

void IO_SetVirtualKeyboardPosition(int32_t, int32_t) {}

void IO_Clear() {
    std::memset(g_InputStateBlock, 0, sizeof g_InputStateBlock);
    std::memset(g_InputStatePrevious, 0, sizeof g_InputStatePrevious);
    for (int i = 0; i < kPointerSlots; ++i) g_InputStateBlock[i].pointerId = -1;
    std::memset(&g_FrameInput, 0, sizeof g_FrameInput);
    std::memset(&g_PendingInput, 0, sizeof g_PendingInput);
    g_FirstLatchDone = false;
    g_PauseEventRequested = false;
}

void IO_ReadIniOptions(IniFile*) {}

void IO_StartStep() {
    RunTrace("IO_StartStep");
    UpdatePauseEventState();
    FrameInput& f = g_FrameInput;
    ++f.stepCounter;
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    std::memset(f.mousePressed, 0, sizeof f.mousePressed);
    std::memset(f.mouseReleased, 0, sizeof f.mouseReleased);
    std::memset(f.wheelUp, 0, sizeof f.wheelUp);
    std::memset(f.wheelDown, 0, sizeof f.wheelDown);
    if (InputRaw_Playing()) {
        InputRaw_ReadFrame();
    } else {
        IO_LatchPending();
        UpdateMouseLock();
        Gamepad_Update();
        IO_UpdateVirtualKeys();
        if (InputRecorder_Recording()) InputRecorder_RecordFrame();
        else if (InputRecorder_Playing()) InputRecorder_PlayFrame();
    }
    InputRaw_WriteFrame();
}

void IO_LatchPending() {
    FrameInput& f = g_FrameInput;
    PendingInput& p = g_PendingInput;
    if (!g_FirstLatchDone) {
        g_FirstLatchDone = true;
        std::memcpy(p.keyDown, f.keyDown, sizeof p.keyDown);
        std::memcpy(p.keyPressed, f.keyPressed, sizeof p.keyPressed);
        std::memcpy(p.keyReleased, f.keyReleased, sizeof p.keyReleased);
        std::memcpy(p.keyboardString, f.keyboardString, sizeof p.keyboardString);
        p.lastKey = f.lastKey;
        p.key = f.key;
        p.lastChar = f.lastChar;
        std::memcpy(p.mouseDown, f.mouseDown[0], sizeof p.mouseDown);
        std::memcpy(p.mousePressed, f.mousePressed[0], sizeof p.mousePressed);
        std::memcpy(p.mouseReleased, f.mouseReleased[0], sizeof p.mouseReleased);
        p.mouseButton = f.mouseButton[0];
        p.mouseLastButton = f.mouseLastButton[0];
        p.wheelUp = f.wheelUp[0];
        p.wheelDown = f.wheelDown[0];
        p.wheelDeltaX = f.wheelDeltaX[0];
        p.wheelDeltaY = f.wheelDeltaY[0];
    }
    LatchShiftSides();
    f.lastChar = p.lastChar;
    std::memcpy(f.keyboardString, p.keyboardString, sizeof f.keyboardString);
    f.lastKey = p.lastKey;
    f.key = p.key;
    std::memcpy(f.keyDown, p.keyDown, sizeof f.keyDown);
    for (int k = 0; k < kKeyCount; ++k) {
        if (p.keyPressed[k]) f.keyPressed[k] = 1;
        if (p.keyReleased[k]) f.keyReleased[k] = 1;
    }
    LatchMouse();
    std::memset(p.keyPressed, 0, sizeof p.keyPressed);
    std::memset(p.keyReleased, 0, sizeof p.keyReleased);
    std::memset(p.mousePressed, 0, sizeof p.mousePressed);
    std::memset(p.mouseReleased, 0, sizeof p.mouseReleased);
    p.wheelUp = p.wheelDown = 0;
    p.wheelDeltaX = p.wheelDeltaY = 0.0f;
}

// ---- Window-message handlers ----------------------------------------------------------------

void IO_OnKeyDown(uint32_t virtualKey, bool repeat) {
    int32_t code = Translate(virtualKey);
    if (code < 0) return;
    PendingInput& p = g_PendingInput;
    p.previousKey = p.key;
    p.key = p.lastKey = code;
    // An auto-repeat never makes a second press.
    if (!p.keyDown[code] && !repeat) p.keyPressed[code] = 1;
    p.keyDown[code] = 1;
}

void IO_OnKeyUp(uint32_t virtualKey) {
    int32_t code = Translate(virtualKey);
    if (code < 0) return;
    PendingInput& p = g_PendingInput;
    if (p.key == code) {
        bool previousHeld = ValidKey(p.previousKey) && p.keyDown[p.previousKey] && p.previousKey != code;
        p.key = previousHeld ? p.previousKey : 0;
    }
    if (p.keyDown[code]) {
        p.keyDown[code] = 0;
        p.keyReleased[code] = 1;
    }
}

void IO_OnChar(uint32_t character) {
    DebugOverlay_AddInputCharacter(character);
    PendingInput& p = g_PendingInput;
    int32_t& length = g_FrameInput.keyboardStringLength;
    p.lastChar = int32_t(character);
    if (length >= kKeyboardStringMax - 1) {
        p.keyboardString[0] = p.keyboardString[length - 1];
        length = 1;
    }
    if (character == 8) {
        if (length > 0) --length;
    } else if (character >= 32) {
        p.keyboardString[length++] = character;
    }
    p.keyboardString[length] = 0;
}

void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    PendingInput& p = g_PendingInput;
    int b = button - 1;
    p.mouseLastButton = p.mouseButton = button;
    if (!p.mouseDown[b]) p.mousePressed[b] = 1;
    p.mouseDown[b] = 1;
    if (button != 1) return;
    for (int32_t i = 0; i < kMouseDevices; ++i) {
        PointerSlot& slot = g_InputStateBlock[i];
        if (Active(slot)) continue;
        slot.x = x;
        slot.y = y;
        slot.pointerId = 0;
        slot.state = kPointerPressed;
        p.touchMask[i] = kTouchDown;
        break;
    }
}

void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    PendingInput& p = g_PendingInput;
    int b = button - 1;
    p.mouseButton = 0;
    p.mouseDown[b] = 0;
    p.mousePressed[b] = 0;
    p.mouseReleased[b] = 1;
    if (button != 1) return;
    for (int32_t i = 0; i < kMouseDevices; ++i) {
        PointerSlot& slot = g_InputStateBlock[i];
        if (slot.pointerId != 0 || !Active(slot)) continue;
        slot.x = x;
        slot.y = y;
        slot.state = 0;
        p.touchMask[i] = 0;
        break;
    }
}

void IO_OnMouseWheelUp(bool* handled) {
    g_PendingInput.wheelUp = 1;
    if (handled) *handled = true;
}

void IO_OnMouseWheelDown(bool* handled) {
    g_PendingInput.wheelDown = 1;
    if (handled) *handled = true;
}

// ---- Readers and writers --------------------------------------------------------------------

uint8_t IO_KeyDown(int32_t key) { return ValidKey(key) ? g_FrameInput.keyDown[key] : 0; }
uint8_t IO_KeyPressed(int32_t key) { return ValidKey(key) ? g_FrameInput.keyPressed[key] : 0; }
uint8_t IO_KeyReleased(int32_t key) { return ValidKey(key) ? g_FrameInput.keyReleased[key] : 0; }

void IO_KeyboardClear(int32_t key) {
    if (!ValidKey(key)) return;
    g_FrameInput.keyDown[key] = g_FrameInput.keyPressed[key] = g_FrameInput.keyReleased[key] = 0;
    g_PendingInput.keyDown[key] = g_PendingInput.keyPressed[key] = g_PendingInput.keyReleased[key] = 0;
}

int32_t IO_KeyboardGetMap(int32_t key) {
    if (key >= kKeyCount) return key;
    return ValidKey(key) ? g_KeyMap[key] : 0;
}

void IO_KeyboardSetMap(int32_t key, int32_t target) {
    if (ValidKey(key)) g_KeyMap[key] = target;
}

void IO_KeyboardUnsetMap() {
    for (int32_t i = 0; i < kKeyCount; ++i) g_KeyMap[i] = i;
}

int32_t IO_KeyboardKey() { return g_FrameInput.key; }

// Lasts until the next latch, which takes the pending key again.
void IO_SetKeyboardKey(int32_t key) {
    if (ValidKey(key)) g_FrameInput.key = key;
}

int32_t IO_KeyboardLastKey() { return g_FrameInput.lastKey; }

void IO_SetKeyboardLastKey(int32_t key) {
    g_FrameInput.lastKey = g_PendingInput.lastKey = key;
    g_PendingInput.key = 0;
}

int32_t IO_KeyboardLastChar() { return g_FrameInput.lastChar; }

void IO_SetKeyboardLastChar(int32_t value) { g_FrameInput.lastChar = g_PendingInput.lastChar = int32_t(int8_t(value & 0xFF)); }

const char* IO_KeyboardString() {
    char* out = g_KeyboardStringText;
    for (const uint32_t* c = g_FrameInput.keyboardString; *c != 0; ++c) Utf8PutChar(&out, *c);
    *out = '\0';
    return g_KeyboardStringText;
}

void IO_SetKeyboardString(const char* utf8) {
    FrameInput& f = g_FrameInput;
    int32_t length = 0;
    if (utf8) {
        while (length < kKeyboardStringMax && *utf8 != '\0') f.keyboardString[length++] = Utf8DecodeNext(&utf8);
    }
    f.keyboardString[length] = 0;
    f.keyboardStringLength = length;
    std::memcpy(g_PendingInput.keyboardString, f.keyboardString, sizeof f.keyboardString);
}

uint8_t IO_MouseButtonDown(int32_t button, int32_t device) {
    return ValidButton(button) && ValidDevice(device) ? g_FrameInput.mouseDown[device][button - 1] : 0;
}
uint8_t IO_MouseButtonPressed(int32_t button, int32_t device) {
    return ValidButton(button) && ValidDevice(device) ? g_FrameInput.mousePressed[device][button - 1] : 0;
}
uint8_t IO_MouseButtonReleased(int32_t button, int32_t device) {
    return ValidButton(button) && ValidDevice(device) ? g_FrameInput.mouseReleased[device][button - 1] : 0;
}

int32_t IO_MouseButton(int32_t device) { return ValidDevice(device) ? g_FrameInput.mouseButton[device] : 0; }

void IO_SetMouseButton(int32_t button, int32_t device) {
    if (ValidButton(button) && ValidDevice(device)) g_FrameInput.mouseButton[device] = button;
}

int32_t IO_MouseLastButton(int32_t device) { return ValidDevice(device) ? g_FrameInput.mouseLastButton[device] : 0; }


void IO_SetMouseLastButton(int32_t button, int32_t device) {
    if (ValidButton(button) && ValidDevice(device)) g_FrameInput.mouseLastButton[device] = button;
}

uint8_t IO_MouseWheelUp(int32_t device) { return ValidDevice(device) ? g_FrameInput.wheelUp[device] : 0; }
uint8_t IO_MouseWheelDown(int32_t device) { return ValidDevice(device) ? g_FrameInput.wheelDown[device] : 0; }
float IO_MouseWheelDeltaX(int32_t device) { return ValidDevice(device) ? g_FrameInput.wheelDeltaX[device] : 0.0f; }
float IO_MouseWheelDeltaY(int32_t device) { return ValidDevice(device) ? g_FrameInput.wheelDeltaY[device] : 0.0f; }

void IO_MouseClearButton(int32_t button, int32_t device) {
    if (!ValidButton(button) || !ValidDevice(device)) return;
    int b = button - 1;
    FrameInput& f = g_FrameInput;
    f.mouseDown[device][b] = f.mousePressed[device][b] = f.mouseReleased[device][b] = 0;
    if (device == 0) {
        PendingInput& p = g_PendingInput;
        p.mouseDown[b] = p.mousePressed[b] = p.mouseReleased[b] = 0;
    }
    // The mark keeps the next latch from reporting the vanished button as a release.
    g_PendingInput.touchMask[device] = (g_PendingInput.touchMask[device] & ~(1u << b)) | kTouchCleared;
}

void IO_MouseResetDevice(int32_t device) {
    if (ValidDevice(device)) ClearDeviceButtons(device);
}

void IO_ClearInputState() {
    IO_ResetKeyboard();
    g_FrameInput.keyboardStringLength = 0;
    g_FrameInput.keyboardString[0] = 0;
    g_PendingInput.keyboardString[0] = 0;
    ClearDeviceButtons(0);
}

void IO_ResetKeyboard() { ClearKeys(g_FrameInput, g_PendingInput); }

void RequestPauseEvent() { g_PauseEventRequested = true; }
