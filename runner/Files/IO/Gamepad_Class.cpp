#include "Files/IO/Gamepad_Class.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/Gamepad_DInput.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Win32/Win32_Window.h"
#include "host/pad/Pad.h"
#include "host/window/Window.h"

GamepadDevice** g_GamepadSlots = nullptr;
int32_t g_GamepadCount = 0;

namespace {

constexpr int32_t kAsyncSystemEvent = 75;
constexpr uint64_t kFeatureGamepads = 4;

template <typename T>
T* ZeroedArray(int32_t n) {
    return new T[size_t(n > 0 ? n : 0)]();
}

// Reallocates a current/previous pair to n entries, keeping what fits.
template <typename T>
void ResizePair(T*& current, T*& previous, int32_t oldCount, int32_t n) {
    T* c = ZeroedArray<T>(n);
    T* p = ZeroedArray<T>(n);
    int32_t keep = oldCount < n ? oldCount : n;
    if (keep > 0) {
        std::memcpy(c, current, sizeof(T) * size_t(keep));
        std::memcpy(p, previous, sizeof(T) * size_t(keep));
    }
    delete[] current;
    delete[] previous;
    current = c;
    previous = p;
}

// "gamepad discovered" or "gamepad lost" for a slot, as asynchronous system event 75.
void PostConnectionEvent(bool connected, int32_t slot) {
    int32_t map = BuildDsMap(2, "event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost", "pad_index",
                             double(slot), static_cast<const char*>(nullptr));
    CreateAsyncEventRequest(map, kAsyncSystemEvent);
}

}  // namespace

GamepadDevice::GamepadDevice(int32_t buttonsCount, int32_t axesCount)
    : buttonCount(buttonsCount), axisCount(axesCount) {
    previousButtons = ZeroedArray<float>(buttonCount);
    buttons = ZeroedArray<float>(buttonCount);
    axes = ZeroedArray<float>(axisCount);
    previousAxes = ZeroedArray<float>(axisCount);
    hats = ZeroedArray<int32_t>(0);
    previousHats = ZeroedArray<int32_t>(0);
}

GamepadDevice::~GamepadDevice() {
    delete[] previousButtons;
    delete[] buttons;
    delete[] axes;
    delete[] previousAxes;
    delete[] hats;
    delete[] previousHats;
    delete[] guidText;
    for (int32_t i = 0; i < optionCount; ++i) {
        delete[] options[i].name;
        RValue_Release(&options[i].value);
    }
    delete[] options;
    DropMapping();
}

float GamepadDevice::AxisValue(int32_t code) const {
    if (code < 0) return 0.0f;
    if (code & kGamepadOtherKind) {
        int32_t i = code & ~kGamepadOtherKind;
        return i < buttonCount ? buttons[i] : 0.0f;
    }
    float sign = (code & kGamepadNegated) ? -1.0f : 1.0f;
    int32_t i = code & ~kGamepadNegated;
    if (i >= axisCount) return 0.0f;
    float v = axes[i], d = axisDeadzone;
    if (d <= 0.0f) return sign * v;
    if (std::fabs(v) < d) return 0.0f;
    float s = v >= 0.0f ? 1.0f : -1.0f;
    if (d >= 1.0f) return sign * s;
    return sign * s * (std::fabs(v) - d) / (1.0f - d);
}

bool GamepadDevice::AxisButton(int32_t code, bool previous, float* value) const {
    int32_t i = code & ~(kGamepadOtherKind | kGamepadNegativeHalf | kGamepadIgnoredBit);
    if (i >= axisCount) return false;
    float v = previous ? previousAxes[i] : axes[i], d = axisDeadzone;
    // Both halves split at -d, as the axis-as-button reads have always done.
    if (code & kGamepadNegativeHalf) *value = v < -d ? std::fabs(v) : 0.0f;
    else *value = v > -d ? v : 0.0f;
    return true;
}

bool GamepadDevice::ButtonAt(int32_t code, bool previous, float* value) const {
    if (code < 0) return false;
    if (code & kGamepadOtherKind) return AxisButton(code, previous, value);
    if (code >= buttonCount) return false;
    *value = previous ? previousButtons[code] : buttons[code];
    return true;
}

bool GamepadDevice::ButtonCheck(int32_t code) const {
    float v;
    return ButtonAt(code, false, &v) && v >= buttonThreshold;
}

bool GamepadDevice::ButtonPressed(int32_t code) const {
    float v, old;
    return ButtonAt(code, false, &v) && ButtonAt(code, true, &old) && v >= buttonThreshold && old < buttonThreshold;
}

bool GamepadDevice::ButtonReleased(int32_t code) const {
    float v, old;
    return ButtonAt(code, false, &v) && ButtonAt(code, true, &old) && v < buttonThreshold && old >= buttonThreshold;
}

float GamepadDevice::ButtonValue(int32_t code) const {
    float v;
    return ButtonAt(code, false, &v) ? v : 0.0f;
}

int32_t GamepadDevice::HatValue(int32_t index) const {
    return index >= 0 && index < hatCount ? hats[index] : 0;
}

void GamepadDevice::SetConnected(bool state) {
    bool old = connected;
    connected = state;
    if (old != state) {
        int32_t slot = -1;
        for (int32_t i = 0; i < g_GamepadCount; ++i)
            if (g_GamepadSlots[i] == this) slot = i;
        PostConnectionEvent(state, slot);
    }
    if (!connected) {
        ZeroValues();
        for (int32_t i = 0; i < optionCount; ++i) {
            RValue_Release(&options[i].value);
            RValue_InitUndefined(&options[i].value);
            if (options[i].changed) *options[i].changed = 0;
        }
    }
}

void GamepadDevice::ZeroValues() {
    auto zero = [](auto* p, int32_t n) {
        if (n > 0) std::memset(p, 0, sizeof(*p) * size_t(n));
    };
    zero(previousButtons, buttonCount);
    zero(buttons, buttonCount);
    zero(axes, axisCount);
    zero(previousAxes, axisCount);
    zero(hats, hatCount);
    zero(previousHats, hatCount);
}

void GamepadDevice::Update(const float* newButtons, const float* newAxes) {
    if (buttonCount > 0) std::memcpy(previousButtons, buttons, sizeof(float) * size_t(buttonCount));
    if (axisCount > 0) std::memcpy(previousAxes, axes, sizeof(float) * size_t(axisCount));
    if (newButtons && buttonCount > 0) std::memcpy(buttons, newButtons, sizeof(float) * size_t(buttonCount));
    if (newAxes && axisCount > 0) std::memcpy(axes, newAxes, sizeof(float) * size_t(axisCount));
}

void GamepadDevice::Update(const float* newButtons, const float* newAxes, const int32_t* newHats) {
    Update(newButtons, newAxes);
    if (hatCount > 0) {
        std::memcpy(previousHats, hats, sizeof(int32_t) * size_t(hatCount));
        if (newHats) std::memcpy(hats, newHats, sizeof(int32_t) * size_t(hatCount));
    }
}

void GamepadDevice::Resize(int32_t newButtons, int32_t newAxes) {
    if (newButtons != buttonCount) {
        ResizePair(buttons, previousButtons, buttonCount, newButtons);
        buttonCount = newButtons;
    }
    if (newAxes != axisCount) {
        ResizePair(axes, previousAxes, axisCount, newAxes);
        axisCount = newAxes;
    }
}

void GamepadDevice::Resize(int32_t newButtons, int32_t newAxes, int32_t newHats) {
    Resize(newButtons, newAxes);
    if (newHats != hatCount) {
        ResizePair(hats, previousHats, hatCount, newHats);
        hatCount = newHats;
    }
}

void GamepadDevice::SetDescription(const char* text) {
    if (!text || std::strncmp(text, description, sizeof description) == 0) return;
    std::strncpy(description, text, sizeof description - 1);
    description[sizeof description - 1] = 0;
}

void GamepadDevice::SetVibration(float left, float right) {
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    vibrationLeft = clamp01(left);
    vibrationRight = clamp01(right);
}

void GamepadDevice::DropMapping() {
    if (mapping && !mapping->ownedByDatabase) delete mapping;
    mapping = nullptr;
}

void GamepadDevice::SetMappingFromString(const char* line) {
    DropMapping();
    mapping = line ? GamepadMapping_Parse(line) : nullptr;
}

void GamepadDevice::FindMapping(const uint8_t* guid) {
    DropMapping();
    delete[] guidText;
    guidText = new char[33];
    GamepadMapping_FormatGuid(guid, guidText);
    mapping = GamepadMapping_FindByGuid(guid);
    if (!mapping) g_DebugConsole.Output("No gamepad mapping found for GUID %s\n", guidText);
}

void GamepadDevice::ClearMapping() { DropMapping(); }

char* GamepadDevice::GetMappingText() const { return mapping ? mapping->ToString() : nullptr; }

GamepadOption* GamepadDevice::FindOption(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < optionCount; ++i)
        if (strcasecmp(options[i].name, name) == 0) return &options[i];
    return nullptr;
}

bool GamepadDevice::SetOption(const char* name, const RValue* value) {
    GamepadOption* option = FindOption(name);
    if (!option) return false;
    RValue_Release(&option->value);
    RValue_CopyInit(&option->value, value);
    if (option->changed) *option->changed = 1;
    return true;
}

// ---- The slot table -------------------------------------------------------------------------

void Gamepad_SetCount(int32_t n) {
    g_OutputConsole.Output("Attempting to set gamepadcount to %d\n", n);
    if (n == g_GamepadCount) return;
    if (n < 0) n = 0;
    auto** slots = new GamepadDevice*[size_t(n)]();
    for (int32_t i = 0; i < n && i < g_GamepadCount; ++i) slots[i] = g_GamepadSlots[i];
    delete[] g_GamepadSlots;
    g_GamepadSlots = slots;
    g_GamepadCount = n;
}

void Gamepad_CreateSlots(int32_t n) {
    Gamepad_SetCount(n + 4);
    for (int32_t i = 0; i < 4; ++i) {
        // A second start (restart of the whole runner) replaces the XInput devices.
        delete g_GamepadSlots[i];
        g_GamepadSlots[i] = new GamepadDevice(16, 4);
    }
    if (!g_NoDirectInput) {
        DInput_AssignSlots();
        for (int32_t i = 0; i < kDInputPoolSize && 4 + i < g_GamepadCount; ++i)
            g_GamepadSlots[4 + i] = DInput_PoolDevice(i);
    }
    if (XInput_IsLoaded() && (g_FeatureMask & kFeatureGamepads)) XInput_PollDevices();
}

GamepadDevice* Gamepad_Slot(int32_t pad) { return pad >= 0 && pad < g_GamepadCount ? g_GamepadSlots[pad] : nullptr; }

void Gamepad_Update() {
    // The host follows SDL's devices and reads their state once per step.
    host::pad::Update();
    if (!g_NoDirectInput) DInput_ReadDevices();
    if (!XInput_IsLoaded() || !(g_FeatureMask & kFeatureGamepads)) return;
    if (!g_MainWindow || !g_MainWindow->HasFocus()) return;
    for (int32_t i = 0; i < 4 && i < g_GamepadCount; ++i)
        if (g_GamepadSlots[i] && g_GamepadSlots[i]->connected) XInput_ReadPad(i);
}

void Gamepad_PostDiscoveryEvents() {
    for (int32_t i = 0; i < g_GamepadCount; ++i) {
        if (g_GamepadSlots[i] && g_GamepadSlots[i]->connected) PostConnectionEvent(true, i);
    }
}

void Gamepad_Shutdown() {
    // Slots 4 and up are the pooled devices, which the pool destroys (also those that never
    // reached a slot under -nodirectinput).
    for (int32_t i = 0; i < 4 && i < g_GamepadCount; ++i) delete g_GamepadSlots[i];
    DInput_DestroyPool();
    Gamepad_SetCount(0);
    if (!g_NoDirectInput) DInput_Release();
}
