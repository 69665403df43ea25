#pragma once
// Gamepad devices and the slot table. Slots 0..3 are the XInput pads, 4..11 the DirectInput
// pads (their values already in the standard layout when a mapping is known). The value
// functions here are the only place where the dead zone and the button threshold apply; every
// reader of pads (built-ins, overlay, rollback) goes through them. Main thread only.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

struct GamepadMapping;

// Flag bits of the device codes below 0x8000 (see GamepadDevice::AxisValue / ButtonCheck).
constexpr int32_t kGamepadNegated = 0x8000;        // axis index: read negated
constexpr int32_t kGamepadOtherKind = 0x1000;      // axis code: a button; button code: an axis
constexpr int32_t kGamepadNegativeHalf = 0x2000;   // axis as button: the negative half
constexpr int32_t kGamepadIgnoredBit = 0x4000;

struct GamepadOption {
    char* name;
    RValue value;
    uint8_t* changed;
};

class GamepadDevice {
public:
    GamepadDevice(int32_t buttons, int32_t axes);
    ~GamepadDevice();
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    // Values: 0 or false for a negative code, an index past the counts or no device.
    float AxisValue(int32_t code) const;
    bool ButtonCheck(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    int32_t ButtonCount() const { return connected ? buttonCount : 0; }
    int32_t AxisCount() const { return connected ? axisCount : 0; }
    int32_t HatCount() const { return connected ? hatCount : 0; }
    int32_t HatValue(int32_t index) const;

    // Raises "gamepad discovered" / "gamepad lost" on a change; a disconnected device reads 0.
    void SetConnected(bool state);
    // The previous values take the current ones; then the given arrays (null: kept) become
    // current.
    void Update(const float* newButtons, const float* newAxes);
    void Update(const float* newButtons, const float* newAxes, const int32_t* newHats);
    void Resize(int32_t buttons, int32_t axes);
    void Resize(int32_t buttons, int32_t axes, int32_t hats);
    void SetDescription(const char* text);
    void SetVibration(float left, float right);
    void SetMappingFromString(const char* line);
    // guid: 16 bytes.
    void FindMapping(const uint8_t* guid);
    void ClearMapping();
    // A new text (the caller frees it with delete[]), or null without a mapping.
    char* GetMappingText() const;
    GamepadOption* FindOption(const char* name);
    bool SetOption(const char* name, const RValue* value);

    bool connected = false;
    int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
    float* previousButtons = nullptr;
    float* buttons = nullptr;
    float* axes = nullptr;
    float* previousAxes = nullptr;
    int32_t* hats = nullptr;
    int32_t* previousHats = nullptr;
    GamepadMapping* mapping = nullptr;
    char* guidText = nullptr;
    float buttonThreshold = 0.5f;
    float axisDeadzone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    char description[512] = {};
    GamepadOption* options = nullptr;
    int32_t optionCount = 0;

private:
    // The button value of a code (an axis-as-button code reads the current or the previous
    // axes) into value; false for no such button.
    bool AxisButton(int32_t code, bool previous, float* value) const;
    bool ButtonAt(int32_t code, bool previous, float* value) const;
    void DropMapping();
    void ZeroValues();
};

// The gamepad table: slot numbers are the pad indices of scripts.
extern GamepadDevice** g_GamepadSlots;
extern int32_t g_GamepadCount;

void Gamepad_SetCount(int32_t n);
// n DirectInput slots (8, or 0 with -nodirectinput) after the four XInput ones.
void Gamepad_CreateSlots(int32_t n);
// The slot of a pad index, or null when out of range.
GamepadDevice* Gamepad_Slot(int32_t pad);
void Gamepad_Update();
void Gamepad_PostDiscoveryEvents();
void Gamepad_Shutdown();
