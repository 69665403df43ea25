#include "Files/IO/Gamepad_XInput.h"

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_DInput.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Runner/Runner_Form.h"
#include "host/pad/Pad.h"

namespace {

namespace hp = host::pad;

constexpr uint64_t kFeatureGamepads = 4;
constexpr int32_t kFirstButtonCode = 32769;  // A
constexpr int32_t kFirstExtraButtonCode = 32799;  // guide
constexpr int32_t kLastExtraButtonCode = 32810;

bool g_XInputLoaded = false;
bool g_XInputWarned = false;

const char* SubtypeDescription(uint8_t subType) {
    switch (subType) {
    case 1: return "XInput STANDARD GAMEPAD";
    case 2: return "XInput WHEEL";
    case 3: return "XInput ARCADE STICK";
    case 4: return "XInput FLIGHT STICK";
    case 5: return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11: return "XInput GUITAR";
    case 8: return "XInput DRUM KIT";
    case 19: return "XInput ARCADE PAD";
    default: return "XInput device";
    }
}

float StickValue(int16_t v) { return float(((double(v) + 32768.0) / 65535.0 - 0.5) * 2.0); }

}  // namespace

int32_t XInput_Load() {
    GamepadMapping_LoadPending();
    // Both XInput and DirectInput stand on the host's pad layer: either both load or neither.
    g_XInputLoaded = hp::Start();
    return DInput_Init();
}

bool XInput_IsLoaded() { return g_XInputLoaded; }

void XInput_Unload() {
    g_XInputLoaded = false;
    g_XInputWarned = false;
}

void Gamepad_WarnNoXInput() {
    if (g_XInputLoaded || g_XInputWarned) return;
    g_DebugConsole.Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
    g_XInputWarned = true;
}

void XInput_PollDevices() {
    if (!g_XInputLoaded || !(g_FeatureMask & kFeatureGamepads)) return;
    hp::Update();
    for (int32_t i = 0; i < 4; ++i) {
        GamepadDevice* device = Gamepad_Slot(i);
        if (!device) continue;
        hp::XInputState state;
        if (hp::XInputGetState(uint32_t(i), &state) != hp::kSuccess) {
            if (device->connected) device->SetDescription("");
            device->SetConnected(false);
        } else if (!device->connected) {
            device->SetConnected(true);
            hp::XInputCapabilities caps;
            if (hp::XInputGetCapabilities(uint32_t(i), 0, &caps) == hp::kSuccess)
                device->SetDescription(SubtypeDescription(caps.subType));
        }
    }
}

void XInput_ReadPad(int32_t slot) {
    GamepadDevice* device = Gamepad_Slot(slot);
    if (!device) return;
    hp::XInputState state;
    if (hp::XInputGetState(uint32_t(slot), &state) != hp::kSuccess) {
        device->SetDescription("");
        device->SetConnected(false);
        return;
    }
    float buttons[16];
    for (int b = 0; b < 16; ++b) buttons[b] = (state.buttons >> b) & 1 ? 1.0f : 0.0f;
    buttons[10] = float(state.leftTrigger) / 255.0f;
    buttons[11] = float(state.rightTrigger) / 255.0f;
    float axes[4] = {StickValue(state.thumbLX), StickValue(state.thumbLY), StickValue(state.thumbRX),
                     StickValue(state.thumbRY)};
    device->Update(buttons, axes);
    hp::XInputSetState(uint32_t(slot), uint16_t(device->vibrationLeft * 65535.0f),
                       uint16_t(device->vibrationRight * 65535.0f));
}

int32_t TranslateGamepadButton(int32_t pad, int32_t code) {
    if (code < 0x8000) return code;
    if (pad >= 0 && pad < 4) {
        // A, B, X, Y, shoulders, triggers, back, start, stick presses, d-pad.
        static constexpr int32_t kXInputButtons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
        int32_t i = code - kFirstButtonCode;
        return i >= 0 && i < 16 ? kXInputButtons[i] : -1;
    }
    if (code >= kFirstButtonCode && code < kFirstButtonCode + 16) return code - kFirstButtonCode;
    if (code >= kFirstExtraButtonCode && code <= kLastExtraButtonCode) return 16 + code - kFirstExtraButtonCode;
    return code;
}

int32_t Gamepad_AxisIndex(int32_t pad, int32_t code) {
    if (code < 0x8000) return code;
    static constexpr int32_t kFirstAxisCode = 32785;
    int32_t i = code - kFirstAxisCode;
    if (pad >= 0 && pad < 4) {
        // The vertical sticks read with down positive.
        static constexpr int32_t kXInputAxes[4] = {0, kGamepadNegated | 1, 2, kGamepadNegated | 3};
        return i >= 0 && i < 4 ? kXInputAxes[i] : 0;
    }
    return i >= 0 && i < 4 ? i : code;
}
