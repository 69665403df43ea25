// The gamepad built-ins: pad arguments are slot numbers of the gamepad table; button and axis
// arguments are the script's gamepad codes, translated per slot. A pad out of range never
// raises: the built-in answers its preset result.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/Runner/Runner_ChunkReaders.h"

#include <string>

namespace {

constexpr const char* kOutOfRange = "device index out of range";

GamepadDevice* PadArg(const RValue* args) { return Gamepad_Slot(Arg_GetInt32(args, 0)); }

KW_BUILTIN(F_gamepad_is_supported) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, XInput_IsLoaded() ? 1.0 : 0.0);
}

KW_BUILTIN(F_gamepad_get_device_count) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(g_GamepadCount));
}

KW_BUILTIN(F_gamepad_is_connected) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_AssignReal(&result, pad && pad->connected ? 1.0 : 0.0);
}

KW_BUILTIN(F_gamepad_get_description) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_SetString(&result, pad ? pad->description : "");
}

// The threshold and dead-zone pairs: a getter answering 0 out of range, and a setter that
// accepts 0..1 only.
void GetSetting(RValue& result, int argc, RValue* args, float GamepadDevice::*setting) {
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_AssignReal(&result, pad ? double(pad->*setting) : 0.0);
}

void SetSetting(RValue& result, int argc, RValue* args, float GamepadDevice::*setting, const char* rangeError) {
    KW_ARGS(2);
    GamepadDevice* pad = PadArg(args);
    float value = Arg_GetFloat(args, 1);
    RValue_AssignReal(&result, 0.0);
    if (!pad) return;
    if (value < 0.0f || value > 1.0f) RaiseRuntimeError("%s", rangeError);
    else pad->*setting = value;
}

KW_BUILTIN(F_gamepad_get_button_threshold) {
    (void)self, (void)other;
    GetSetting(result, argc, args, &GamepadDevice::buttonThreshold);
}

KW_BUILTIN(F_gamepad_set_button_threshold) {
    (void)self, (void)other;
    SetSetting(result, argc, args, &GamepadDevice::buttonThreshold, "Button threshold is outside the accepted range");
}

KW_BUILTIN(F_gamepad_get_axis_deadzone) {
    (void)self, (void)other;
    GetSetting(result, argc, args, &GamepadDevice::axisDeadzone);
}

KW_BUILTIN(F_gamepad_set_axis_deadzone) {
    (void)self, (void)other;
    SetSetting(result, argc, args, &GamepadDevice::axisDeadzone, "Axis dead zone is outside the accepted range");
}

KW_BUILTIN(F_gamepad_button_count) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_AssignReal(&result, pad ? double(pad->ButtonCount()) : 0.0);
}

// The (pad, code) readers share their shape: warn, then ask the pad (0 out of range).
using PadReader = double (*)(const GamepadDevice& pad, int32_t index, int32_t code);
void ReadPad(RValue& result, int argc, RValue* args, PadReader read) {
    KW_ARGS(2);
    Gamepad_WarnNoXInput();
    int32_t index = Arg_GetInt32(args, 0);
    GamepadDevice* pad = Gamepad_Slot(index);
    int32_t code = Arg_GetInt32(args, 1);
    RValue_AssignReal(&result, pad ? read(*pad, index, code) : 0.0);
}

KW_BUILTIN(F_gamepad_button_check) {
    (void)self, (void)other;
    ReadPad(result, argc, args, [](const GamepadDevice& p, int32_t i, int32_t c) {
        return p.ButtonCheck(TranslateGamepadButton(i, c)) ? 1.0 : 0.0;
    });
}

KW_BUILTIN(F_gamepad_button_check_pressed) {
    (void)self, (void)other;
    ReadPad(result, argc, args, [](const GamepadDevice& p, int32_t i, int32_t c) {
        return p.ButtonPressed(TranslateGamepadButton(i, c)) ? 1.0 : 0.0;
    });
}

KW_BUILTIN(F_gamepad_button_check_released) {
    (void)self, (void)other;
    ReadPad(result, argc, args, [](const GamepadDevice& p, int32_t i, int32_t c) {
        return p.ButtonReleased(TranslateGamepadButton(i, c)) ? 1.0 : 0.0;
    });
}

KW_BUILTIN(F_gamepad_button_value) {
    (void)self, (void)other;
    ReadPad(result, argc, args, [](const GamepadDevice& p, int32_t i, int32_t c) {
        return double(p.ButtonValue(TranslateGamepadButton(i, c)));
    });
}

KW_BUILTIN(F_gamepad_axis_count) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_AssignReal(&result, pad ? double(pad->AxisCount()) : 0.0);
}

KW_BUILTIN(F_gamepad_axis_value) {
    (void)self, (void)other;
    ReadPad(result, argc, args, [](const GamepadDevice& p, int32_t i, int32_t c) {
        return double(p.AxisValue(Gamepad_AxisIndex(i, c)));
    });
}

KW_BUILTIN(F_gamepad_hat_value) {
    (void)self, (void)other;
    ReadPad(result, argc, args, [](const GamepadDevice& p, int32_t, int32_t hat) { return double(p.HatValue(hat)); });
}

KW_BUILTIN(F_gamepad_hat_count) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_AssignReal(&result, pad ? double(pad->HatCount()) : 0.0);
}

KW_BUILTIN(F_gamepad_remove_mapping) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (GamepadDevice* pad = PadArg(args)) pad->ClearMapping();
}

KW_BUILTIN(F_gamepad_test_mapping) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    GamepadDevice* pad = PadArg(args);
    const char* line = Arg_GetString(args, 1);
    if (pad) pad->SetMappingFromString(line);
}

KW_BUILTIN(F_gamepad_get_mapping) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    if (!pad) {
        RValue_SetString(&result, kOutOfRange);
        return;
    }
    char* text = pad->GetMappingText();
    RValue_SetString(&result, text ? text : "no mapping");
    delete[] text;
}

KW_BUILTIN(F_gamepad_get_guid) {
    (void)self, (void)other;
    KW_ARGS(1);
    GamepadDevice* pad = PadArg(args);
    RValue_SetString(&result, !pad ? kOutOfRange : (pad->guidText ? pad->guidText : "none"));
}

KW_BUILTIN(F_gamepad_set_vibration) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    Gamepad_WarnNoXInput();
    GamepadDevice* pad = PadArg(args);
    float left = Arg_GetFloat(args, 1), right = Arg_GetFloat(args, 2);
    if (pad) pad->SetVibration(left, right);
}

KW_BUILTIN(F_gamepad_enumerate) { (void)result, (void)self, (void)other, (void)argc, (void)args; }

KW_BUILTIN(F_gamepad_add_hardware_mapping_from_string) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    const char* line = Arg_GetString(args, 0);
    if (GamepadMapping* m = GamepadMapping_Parse(line)) GamepadMapping_Add(m);
    else g_OutputConsole.Output("Unable to parse mapping string - %s\n", line);
}

KW_BUILTIN(F_gamepad_add_hardware_mapping_from_file) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, double(GamepadMapping_LoadFile(Arg_GetString(args, 0))));
}

KW_BUILTIN(F_gamepad_get_hardware_mappings) {
    (void)self, (void)other, (void)argc, (void)args;
    std::string all;
    for (const GamepadMapping* m = Gamepad_MappingDatabase; m; m = m->next) {
        char* text = m->ToString();
        all += text;
        all += '\n';
        delete[] text;
    }
    RValue_SetString(&result, all.c_str());
}

KW_BUILTIN(F_gamepad_set_color) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    Gamepad_WarnNoXInput();
    // No pad of this platform takes a colour.
    (void)Arg_GetInt32(args, 0);
    (void)Arg_GetInt32(args, 1);
}

KW_BUILTIN(F_gamepad_set_option) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignBool(&result, false);
    Gamepad_WarnNoXInput();
    int32_t index = Arg_GetInt32(args, 0);
    GamepadDevice* pad = Gamepad_Slot(index);
    if (!pad) return;
    const char* name = args[1].kind == VALUE_STRING ? Arg_GetString(args, 1) : nullptr;
    if (pad->SetOption(name, &args[2])) RValue_AssignBool(&result, true);
    else g_OutputConsole.Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", index);
}

KW_BUILTIN(F_gamepad_get_option) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignUndefined(&result);
    Gamepad_WarnNoXInput();
    int32_t index = Arg_GetInt32(args, 0);
    GamepadDevice* pad = Gamepad_Slot(index);
    if (!pad) return;
    const char* name = Arg_GetString(args, 1);
    if (GamepadOption* option = pad->FindOption(name)) RValue_Copy(&result, &option->value);
    else g_OutputConsole.Output("Could not get option '%s' for gamepad %d.\n", name, index);
}

}  // namespace

void Gamepad_RegisterBuiltins() {
    Function_Add("gamepad_is_supported", F_gamepad_is_supported, 0, false);
    Function_Add("gamepad_get_device_count", F_gamepad_get_device_count, 0, false);
    Function_Add("gamepad_is_connected", F_gamepad_is_connected, 1, false);
    Function_Add("gamepad_get_description", F_gamepad_get_description, 1, false);
    Function_Add("gamepad_get_button_threshold", F_gamepad_get_button_threshold, 1, false);
    Function_Add("gamepad_set_button_threshold", F_gamepad_set_button_threshold, 2, false);
    Function_Add("gamepad_get_axis_deadzone", F_gamepad_get_axis_deadzone, 1, false);
    Function_Add("gamepad_set_axis_deadzone", F_gamepad_set_axis_deadzone, 2, false);
    Function_Add("gamepad_button_count", F_gamepad_button_count, 1, false);
    Function_Add("gamepad_button_check", F_gamepad_button_check, 2, false);
    Function_Add("gamepad_button_check_pressed", F_gamepad_button_check_pressed, 2, false);
    Function_Add("gamepad_button_check_released", F_gamepad_button_check_released, 2, false);
    Function_Add("gamepad_button_value", F_gamepad_button_value, 2, false);
    Function_Add("gamepad_axis_count", F_gamepad_axis_count, 1, false);
    Function_Add("gamepad_axis_value", F_gamepad_axis_value, 2, false);
    Function_Add("gamepad_hat_value", F_gamepad_hat_value, 2, false);
    Function_Add("gamepad_hat_count", F_gamepad_hat_count, 1, false);
    Function_Add("gamepad_remove_mapping", F_gamepad_remove_mapping, 1, false);
    Function_Add("gamepad_test_mapping", F_gamepad_test_mapping, 2, false);
    Function_Add("gamepad_get_mapping", F_gamepad_get_mapping, 1, false);
    Function_Add("gamepad_get_guid", F_gamepad_get_guid, 1, false);
    Function_Add("gamepad_set_vibration", F_gamepad_set_vibration, 3, false);
    Function_Add("gamepad_enumerate", F_gamepad_enumerate, 0, false);
    Function_Add("gamepad_add_hardware_mapping_from_string", F_gamepad_add_hardware_mapping_from_string, 1, false);
    Function_Add("gamepad_add_hardware_mapping_from_file", F_gamepad_add_hardware_mapping_from_file, 1, false);
    Function_Add("gamepad_get_hardware_mappings", F_gamepad_get_hardware_mappings, 0, false);
    Function_Add("gamepad_set_color", F_gamepad_set_color, 2, false);
    Function_Add("gamepad_set_colour", F_gamepad_set_color, 2, false);
    Function_Add("gamepad_set_option", F_gamepad_set_option, 3, false);
    Function_Add("gamepad_get_option", F_gamepad_get_option, 2, false);
    static bool loaded = false;
    if (!loaded) GamepadMapping_LoadDatabase();
    loaded = true;
}

void InitFunctions_Gamepad() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("gamepad_is_supported", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Gamepad_RegisterBuiltins();
}
