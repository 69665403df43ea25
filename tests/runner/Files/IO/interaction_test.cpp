// The keyboard and mouse built-ins, called by name as scripts call them, over the step's input
// state and the window layer's own key state.
#include <initializer_list>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/Gesture_Settings.h"
#include "Files/IO/IO_Main.h"
#include "host/window/Window.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"

namespace hw = host::window;

namespace {

constexpr int kVirtualKeyA = 0x41, kVirtualKeyB = 0x42;

class InteractionTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        hw::Initialise(hw::Backend::NoWindow);
        int32_t id = -1;
        if (!Function_Find("keyboard_check", &id)) Interaction_RegisterBuiltins();
        IO_Init();
        IO_StartStep();  // the first latch takes the step's state as the pending one
    }
    void TearDown() override {
        IO_Shutdown();
        hw::Shutdown();
        IO_Clear();
        RuntimeTest::TearDown();
    }
    static double Call(const char* name, std::initializer_list<double> numbers = {}) {
        std::vector<RValue> values(numbers.size());
        std::vector<RValue*> pointers;
        size_t i = 0;
        for (double d : numbers) {
            values[i].flags = 0;
            RValue_InitReal(&values[i], d);
            pointers.push_back(&values[i++]);
        }
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        Value result;
        Builtin_CallByIndex(nullptr, nullptr, &result.v, int32_t(pointers.size()), index, pointers.data());
        return RValue_ToReal(&result.v);
    }
    static void Press(int key) { IO_OnKeyDown(uint32_t(key), false); }
    static void Release(int key) { IO_OnKeyUp(uint32_t(key)); }
};

TEST_F(InteractionTest, KeyRulesAndTheDirectCallAgree) {
    auto agree = [](const char* when) {
        for (int key = -5; key <= 300; ++key)
            ASSERT_EQ(Call("keyboard_check", {double(key)}) != 0, Fast_keyboard_check(uint32_t(key))) << key << when;
    };
    agree(" with no key held");
    EXPECT_EQ(Call("keyboard_check", {0}), 1);
    EXPECT_EQ(Call("keyboard_check", {1}), 0);
    Press(kVirtualKeyA);
    IO_StartStep();
    agree(" with A held");
    EXPECT_EQ(Call("keyboard_check", {0}), 0);
    EXPECT_EQ(Call("keyboard_check", {1}), 1);
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyA}), 1);
    EXPECT_EQ(Call("keyboard_check", {300}), 0);
    EXPECT_EQ(Call("keyboard_check", {-5}), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", {1}), 1);
    IO_StartStep();
    EXPECT_EQ(Call("keyboard_check_pressed", {0}), 1) << "held, but nothing went down this step";
    Release(kVirtualKeyA);
    IO_StartStep();
    EXPECT_EQ(Call("keyboard_check_released", {kVirtualKeyA}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {0}), 0);
}

TEST_F(InteractionTest, KeyMapRedirectsUntilUnset) {
    Call("keyboard_set_map", {kVirtualKeyA, kVirtualKeyB});
    EXPECT_EQ(Call("keyboard_get_map", {kVirtualKeyA}), kVirtualKeyB);
    Press(kVirtualKeyA);
    IO_StartStep();
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyB}), 1);
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyA}), 0);
    Release(kVirtualKeyA);
    Call("keyboard_unset_map");
    Press(kVirtualKeyA);
    IO_StartStep();
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyA}), 1);
}

TEST_F(InteractionTest, ButtonRulesPerDevice) {
    struct Case {
        double button, device;
        double held;
    } idle[] = {{0, 3, 1}, {-1, 3, 0}, {1, 3, 0}, {6, 0, 0}, {0, 10, 0}, {0, -1, 0}};
    for (const Case& c : idle) {
        Value result;
        MouseCheckButton(result.v, nullptr, nullptr, int32_t(c.button), int32_t(c.device));
        EXPECT_EQ(RValue_ToReal(&result.v), c.held) << c.button << " on " << c.device;
    }
    IO_OnMouseButtonDown(2, 0, 0);
    IO_StartStep();
    EXPECT_EQ(Call("mouse_check_button", {2}), 1);
    EXPECT_EQ(Call("mouse_check_button", {0}), 0);
    EXPECT_EQ(Call("mouse_check_button", {-1}), 1);
    EXPECT_EQ(Call("mouse_check_button_pressed", {-1}), 1);
    EXPECT_EQ(Call("mouse_check_button_released", {0}), 1);
}

// The state's own rule holds: each cleared button reports its later release once.
TEST_F(InteractionTest, MouseClearOfAllClearsEveryButtonOfTheMouse) {
    IO_OnMouseButtonDown(1, 0, 0);
    IO_OnMouseButtonDown(2, 0, 0);
    IO_StartStep();
    Call("mouse_clear", {-1});
    EXPECT_EQ(Call("mouse_check_button", {-1}), 0);
    IO_OnMouseButtonUp(1, 0, 0);
    IO_OnMouseButtonUp(2, 0, 0);
    IO_StartStep();
    EXPECT_EQ(Call("mouse_check_button_released", {1}), 1);
    EXPECT_EQ(Call("mouse_check_button_released", {2}), 1);
    IO_StartStep();
    EXPECT_EQ(Call("mouse_check_button_released", {-1}), 0);
}

TEST_F(InteractionTest, IoClearForgetsKeysAndTheMouse) {
    Press(kVirtualKeyA);
    IO_OnMouseButtonDown(1, 0, 0);
    IO_StartStep();
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyA}), 0);
    EXPECT_EQ(Call("keyboard_check", {0}), 1);
    EXPECT_EQ(Call("mouse_check_button", {1}), 0);
    IO_StartStep();
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyA}), 0) << "the cleared key stays up until pressed again";
}

TEST_F(InteractionTest, WheelOnlyInTheStepAfterItMoved) {
    bool handled = false;
    IO_OnMouseWheelUp(&handled);
    EXPECT_EQ(Call("mouse_wheel_up"), 0);
    IO_StartStep();
    EXPECT_EQ(Call("mouse_wheel_up"), 1);
    EXPECT_EQ(Call("mouse_wheel_down"), 0);
    IO_StartStep();
    EXPECT_EQ(Call("mouse_wheel_up"), 0);
}

TEST_F(InteractionTest, ScriptPressedKeysAreSeenDirectlyAndReleasedAtShutdown) {
    Call("keyboard_key_press", {0});
    Call("keyboard_key_press", {255});
    EXPECT_EQ(Call("keyboard_check_direct", {1}), 0);
    Call("keyboard_key_press", {kVirtualKeyA});
    EXPECT_EQ(Call("keyboard_check_direct", {kVirtualKeyA}), 1) << "before any step latched it";
    EXPECT_EQ(Call("keyboard_check", {kVirtualKeyA}), 0);
    EXPECT_EQ(Call("keyboard_check_direct", {1}), 1);
    EXPECT_EQ(g_ScriptPressedKeys[kVirtualKeyA], 1);
    IO_Shutdown();
    EXPECT_EQ(Call("keyboard_check_direct", {kVirtualKeyA}), 0);
    EXPECT_EQ(g_ScriptPressedKeys[kVirtualKeyA], 0);
    Call("keyboard_key_press", {kVirtualKeyB});
    Call("keyboard_key_release", {kVirtualKeyB});
    EXPECT_EQ(Call("keyboard_check_direct", {kVirtualKeyB}), 0);
}

TEST_F(InteractionTest, NumLockTogglesOnlyWhenItDiffers) {
    EXPECT_EQ(Call("keyboard_get_numlock"), 0);
    Call("keyboard_set_numlock", {1});
    Call("keyboard_set_numlock", {1});
    EXPECT_EQ(Call("keyboard_get_numlock"), 1);
    Call("keyboard_set_numlock", {0});
    EXPECT_EQ(Call("keyboard_get_numlock"), 0);
}

TEST_F(InteractionTest, VirtualKeyboardStatusFollowsShowAndHide) {
    EXPECT_EQ(Call("keyboard_virtual_status"), 1);
    Call("keyboard_virtual_hide");
    Call("keyboard_virtual_hide");
    EXPECT_EQ(Call("keyboard_virtual_status"), 0);
    Call("keyboard_virtual_show");
    EXPECT_EQ(Call("keyboard_virtual_status"), 1);
    EXPECT_EQ(Call("keyboard_virtual_height"), 0);
}

TEST_F(InteractionTest, RegisteredInTheirFixedOrderWithTheirCounts) {
    const char* names[] = {"keyboard_get_numlock", "keyboard_set_numlock", "keyboard_key_press", "keyboard_key_release",
                           "keyboard_set_map", "keyboard_get_map", "keyboard_unset_map", "keyboard_check",
                           "keyboard_check_pressed", "keyboard_check_released", "keyboard_check_direct",
                           "mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released",
                           "mouse_wheel_up", "mouse_wheel_down", "keyboard_virtual_show", "keyboard_virtual_hide",
                           "keyboard_virtual_status", "keyboard_virtual_height", "keyboard_virtual_set_position",
                           "keyboard_clear", "mouse_clear", "io_clear", "device_mouse_dbclick_enable",
                           "browser_input_capture",
                           // The gesture settings come last, setters then getters.
                           "gesture_drag_time", "gesture_drag_distance", "gesture_flick_speed",
                           "gesture_double_tap_time", "gesture_double_tap_distance", "gesture_pinch_distance",
                           "gesture_pinch_angle_towards", "gesture_pinch_angle_away", "gesture_rotate_time",
                           "gesture_rotate_angle", "gesture_tap_count", "gesture_get_drag_time",
                           "gesture_get_drag_distance", "gesture_get_flick_speed", "gesture_get_double_tap_time",
                           "gesture_get_double_tap_distance", "gesture_get_pinch_distance",
                           "gesture_get_pinch_angle_towards", "gesture_get_pinch_angle_away",
                           "gesture_get_rotate_time", "gesture_get_rotate_angle", "gesture_get_tap_count"};
    int32_t first = -1;
    ASSERT_TRUE(Function_Find(names[0], &first));
    for (int32_t i = 0; i < int32_t(std::size(names)); ++i) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(names[i], &id)) << names[i];
        EXPECT_EQ(id, first + i) << names[i];
    }
}

} // namespace

namespace {

// The gesture settings come with the interaction registration and read back as stored.
TEST_F(InteractionTest, GestureSettingsRoundTrip) {
    // The setters leave their result undefined.
    auto Set = [](const char* name, double value) {
        BuiltinCall call;
        EXPECT_EQ(RValue_Kind(&call.Run(name, {Real(value)})), VALUE_UNDEFINED) << name;
    };
    g_GestureSettings = GestureSettings{};
    EXPECT_EQ(Call("gesture_get_tap_count"), 1) << "on at start";
    EXPECT_DOUBLE_EQ(Call("gesture_get_drag_time"), 0.16);
    EXPECT_DOUBLE_EQ(Call("gesture_get_rotate_time"), 0.16);
    EXPECT_DOUBLE_EQ(Call("gesture_get_double_tap_time"), 0.1);

    Set("gesture_drag_time", 0.25);
    EXPECT_EQ(Call("gesture_get_drag_time"), 0.25);
    Set("gesture_double_tap_time", 0.0000015);
    EXPECT_EQ(g_GestureSettings.doubleTapTime, 1) << "whole microseconds";
    EXPECT_EQ(Call("gesture_get_double_tap_time"), 0.000001);
    Set("gesture_rotate_time", -2);
    EXPECT_EQ(Call("gesture_get_rotate_time"), -2) << "no range check";
    Set("gesture_drag_time", 1e300);
    EXPECT_EQ(g_GestureSettings.dragTime, INT64_MAX) << "too long a time saturates";

    const struct {
        const char* set;
        const char* get;
    } floats[] = {{"gesture_drag_distance", "gesture_get_drag_distance"},
                  {"gesture_flick_speed", "gesture_get_flick_speed"},
                  {"gesture_double_tap_distance", "gesture_get_double_tap_distance"},
                  {"gesture_pinch_distance", "gesture_get_pinch_distance"},
                  {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards"},
                  {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away"},
                  {"gesture_rotate_angle", "gesture_get_rotate_angle"}};
    for (const auto& f : floats) {
        Set(f.set, 0.3);
        EXPECT_EQ(Call(f.get), double(0.3f)) << f.get << ": stored as a float";
    }
    Set("gesture_tap_count", 0);
    EXPECT_EQ(Call("gesture_get_tap_count"), 0);
    EXPECT_FALSE(g_GestureSettings.tapCount);
    g_GestureSettings = GestureSettings{};
}

}  // namespace
