// Pads end to end without hardware: SDL virtual joysticks -> host::pad -> device-change
// messages of the window (no-window form) -> the XInput and DirectInput polls -> the per-step
// update -> the built-ins and the connection events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/IO_Main.h"
#include "GamepadFixture.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "common/TestFiles.h"
#include "common/VirtualPad.h"
#include "host/pad/Pad.h"
#include "host/window/Window.h"

namespace hw = host::window;

namespace {

using testsupport::Captured;
using Events = std::vector<std::pair<std::string, int>>;

constexpr double kButtonA = 32769, kLeftTrigger = 32775, kDpadUp = 32781, kGuide = 32799;
constexpr double kLeftStickV = 32786;

class GamepadPadsTest : public GamepadTest {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        unsetenv(kRunnerBlockVariable);
        hw::Initialise(hw::Backend::NoWindow);
        SharedRunnerBlock_Init();
        IO_Init();
        g_WindowWidth = 320;
        g_WindowHeight = 240;
        g_WindowFlags = 0;
        Captured([] { Window_CreateMain(); });
        ASSERT_NE(g_MainWindow, nullptr);
        g_MainWindow->Focus();
    }
    void TearDown() override {
        Captured([] { Gamepad_Shutdown(); });
        Window_Destroy();
        hw::Shutdown();
        SharedRunnerBlock_Release();
        host::pad::Stop();
        XInput_Unload();
        g_NoDirectInput = false;
        GamepadTest::TearDown();
    }

    static void Start() {
        Captured([] { XInput_Load(); });
    }
    // Dispatches the queued window messages (pads coming and going arrive as device changes).
    static void Pump() {
        Captured([] {
            hw::Message m;
            while (hw::PeekMessage(&m)) {
                if (m.window) hw::DispatchMessage(m);
                else Window_HandleMessage(m.message, m.wParam, m.lParam);
            }
        });
    }
    static void LoseFocus() {
        hw::InputEvent lost;
        lost.kind = hw::InputEvent::FocusLost;
        lost.window = g_MainWindow->Handle();
        hw::PostInput(lost);
        Pump();
    }
    static std::string Step() {
        return Captured([] { Gamepad_Update(); });
    }
};

TEST_F(GamepadPadsTest, AnXInputPadIsFoundReadAndVibrated) {
    Start();
    EXPECT_EQ(Number("gamepad_get_device_count", {}), 12);
    EXPECT_EQ(Number("gamepad_is_supported", {}), 1);
    VirtualPad pad(VirtualPad::Xbox360());
    ASSERT_TRUE(pad.Attached());
    Pump();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 0}}));
    EXPECT_EQ(Text("gamepad_get_description", {0}), "XInput STANDARD GAMEPAD");
    EXPECT_EQ(Number("gamepad_button_count", {0}), 16);
    EXPECT_EQ(Number("gamepad_axis_count", {0}), 4);
    EXPECT_EQ(Number("gamepad_hat_count", {0}), 0);
    EXPECT_EQ(Text("gamepad_get_guid", {0}), "none");
    EXPECT_EQ(Text("gamepad_get_mapping", {0}), "no mapping");
    for (int slot = 4; slot < 12; ++slot) EXPECT_EQ(Number("gamepad_is_connected", {double(slot)}), 0) << slot;

    SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    ASSERT_NE(c, nullptr);
    pad.Button(SDL_GameControllerGetBindForButton(c, SDL_CONTROLLER_BUTTON_A).value.button, true);
    pad.Axis(SDL_GameControllerGetBindForAxis(c, SDL_CONTROLLER_AXIS_LEFTY).value.axis, -32768);
    pad.Axis(SDL_GameControllerGetBindForAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT).value.axis, 32767);
    Do("gamepad_set_vibration", {0, 0.5, 2});
    Step();
    EXPECT_EQ(Number("gamepad_button_check", {0, kButtonA}), 1);
    EXPECT_EQ(Number("gamepad_button_check_pressed", {0, kButtonA}), 1);
    EXPECT_EQ(Number("gamepad_button_value", {0, kLeftTrigger}), 1);
    EXPECT_EQ(Number("gamepad_button_check", {0, kGuide}), 0) << "no such button on an XInput pad";
    EXPECT_EQ(Number("gamepad_axis_value", {0, kLeftStickV}), -1) << "up reads negative";
    int leftX = SDL_GameControllerGetBindForAxis(c, SDL_CONTROLLER_AXIS_LEFTX).value.axis;
    for (auto [raw, expected] : {std::pair{-32768, -1.0}, std::pair{32767, 1.0}}) {
        pad.Axis(leftX, int16_t(raw));
        Step();
        EXPECT_EQ(Number("gamepad_axis_value", {0, kLeftStickV - 1}), expected) << raw;
    }
    EXPECT_EQ(pad.rumbleLow, 32767);
    EXPECT_EQ(pad.rumbleHigh, 65535);
    Do("gamepad_set_vibration", {0, 0.25, 0});
    Step();
    EXPECT_EQ(pad.rumbleLow, 16383);
    EXPECT_EQ(pad.rumbleHigh, 0);

    // In the background the XInput slots are not read: "pressed" keeps answering.
    int buttonA = SDL_GameControllerGetBindForButton(c, SDL_CONTROLLER_BUTTON_A).value.button;
    pad.Button(buttonA, false);
    Step();
    pad.Button(buttonA, true);
    Step();
    ASSERT_EQ(Number("gamepad_button_check_pressed", {0, kButtonA}), 1);
    LoseFocus();
    ASSERT_FALSE(g_MainWindow->HasFocus());
    Step();
    EXPECT_EQ(Number("gamepad_button_check_pressed", {0, kButtonA}), 1);
    g_MainWindow->Focus();
    Step();
    EXPECT_EQ(Number("gamepad_button_check_pressed", {0, kButtonA}), 0);

    pad.Detach();
    Pump();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad lost", 0}}));
    EXPECT_EQ(Text("gamepad_get_description", {0}), "");
    EXPECT_EQ(Number("gamepad_button_count", {0}), 0);
}

TEST_F(GamepadPadsTest, WithoutTheFeatureBitXInputPadsStayAway) {
    g_FeatureMask = ~0ull & ~4ull;
    Start();
    VirtualPad pad(VirtualPad::Xbox360());
    Pump();
    Step();
    EXPECT_EQ(Number("gamepad_is_connected", {0}), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GamepadPadsTest, AMappedDirectInputPadReportsTheStandardLayout) {
    GamepadMapping_LoadTable(BuiltinMappingTable());
    Start();
    VirtualPad pad(VirtualPad::Generic(0x2DC8, 0x0651));
    Pump();
    EXPECT_TRUE(TakeEvents().empty()) << "found at the rescan, discovered at its first read";
    Step();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 4}}));
    EXPECT_EQ(Text("gamepad_get_guid", {4}), "03000000c82d00005106000000000000");
    std::string mapping = Text("gamepad_get_mapping", {4});
    EXPECT_EQ(mapping.rfind("03000000c82d00005106000000000000,", 0), 0u) << mapping;
    EXPECT_NE(mapping.find(",platform:Windows,"), std::string::npos) << mapping;
    EXPECT_EQ(mapping.back(), ',');
    EXPECT_GE(Number("gamepad_button_count", {4}), 28);
    EXPECT_GE(Number("gamepad_axis_count", {4}), 4);
    EXPECT_EQ(Text("gamepad_get_description", {4}), GamepadMapping_FindByGuid(DInput_Devices()->mappingGuid.bytes)->name);
    EXPECT_EQ(Text("gamepad_get_guid", {99}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_mapping", {99}), "device index out of range");

    Do("gamepad_remove_mapping", {4});
    Step();
    EXPECT_EQ(Number("gamepad_button_count", {4}), 12) << "the raw layout after the mapping is gone";
    Str line("03000000c82d00005106000000000000,Tried,a:b3");
    Real four(4);
    Value out;
    Ds("gamepad_test_mapping", out, {&four.v, &line.v});
    pad.Button(3, true);
    Step();
    EXPECT_EQ(Number("gamepad_button_check", {4, kButtonA}), 1);
}

TEST_F(GamepadPadsTest, AnUnmappedPadReportsItsRawLayout) {
    Start();
    VirtualPad pad(VirtualPad::Generic(0x1234, 0x5678));
    Pump();
    pad.Axis(0, -32768);
    pad.Axis(1, 32767);
    pad.Button(3, true);
    pad.Hat(1, SDL_HAT_RIGHTUP);
    std::string log = Step();
    EXPECT_EQ(Text("gamepad_get_guid", {4}), "03000000341200007856000000000000");
    EXPECT_EQ(Number("gamepad_button_count", {4}), 12);
    EXPECT_EQ(Number("gamepad_axis_count", {4}), 4);
    EXPECT_EQ(Number("gamepad_hat_count", {4}), 2);
    EXPECT_EQ(Number("gamepad_button_check", {4, 3}), 1);
    EXPECT_EQ(Number("gamepad_button_check", {4, 2}), 0);
    EXPECT_EQ(Number("gamepad_axis_value", {4, 0}), -1);
    EXPECT_EQ(Number("gamepad_axis_value", {4, 1}), 1);
    EXPECT_EQ(Number("gamepad_hat_value", {4, 0}), 0);
    EXPECT_EQ(Number("gamepad_hat_value", {4, 1}), 3) << "up-right";

    // In the background DirectInput answers "access denied": the values stay.
    LoseFocus();
    pad.Button(3, false);
    Step();
    EXPECT_EQ(Number("gamepad_button_check", {4, 3}), 1);
    g_MainWindow->Focus();
    Step();
    EXPECT_EQ(Number("gamepad_button_check", {4, 3}), 0);

    // Unplugged: lost at the next read (logged), freed at the rescan; the next pad reuses the slot.
    TakeEvents();
    pad.Detach();
    log = Step();
    EXPECT_NE(log.find("Lost device -> Generic Test - 80040209"), std::string::npos) << log;
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad lost", 4}}));
    Pump();
    EXPECT_EQ(Text("gamepad_get_description", {4}), "");
    EXPECT_EQ(DInput_Devices(), nullptr);
    VirtualPad next(VirtualPad::Generic(0x1234, 0x0001));
    Pump();
    Step();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 4}}));
    EXPECT_EQ(Text("gamepad_get_guid", {4}), "03000000341200000100000000000000");
}

TEST_F(GamepadPadsTest, TheFilterSkipsSomePadsAndGuidsFollowTheirIds) {
    Start();
    struct Case {
        uint16_t vendor, product;
        int buttons;
        const char* guid;  // null: no device
    } cases[] = {
        {0x0000, 0x0000, 12, "05000000000000000000000000000000"},
        {0x057E, 0x200E, 12, nullptr},
        {0x057E, 0x2009, 22, nullptr},
        {0x057E, 0x2009, 21, "030000007e0500000920000000000000"},
        {0x0531, 0x0001, 12, nullptr},
        {0x045E, 0x02D1, 12, nullptr},  // the table's Xbox One controller, not a game controller here
    };
    for (const Case& c : cases) {
        VirtualPad pad(VirtualPad::Generic(c.vendor, c.product, c.buttons));
        Pump();
        DInputDevice* d = DInput_Devices();
        if (!c.guid) {
            EXPECT_EQ(d, nullptr) << std::hex << c.vendor << "/" << c.product;
        } else {
            ASSERT_NE(d, nullptr) << std::hex << c.vendor << "/" << c.product;
            EXPECT_EQ(Text("gamepad_get_guid", {4}), c.guid);
        }
        pad.Detach();
        Pump();
    }
}

TEST_F(GamepadPadsTest, ANinthPadGetsNoSlot) {
    std::vector<std::unique_ptr<VirtualPad>> pads;
    for (int i = 0; i < 9; ++i) pads.push_back(std::make_unique<VirtualPad>(VirtualPad::Generic(0x1234, uint16_t(0x100 + i))));
    Start();
    Step();
    EXPECT_EQ(TakeEvents().size(), 8u);
    int listed = 0, withPad = 0;
    for (DInputDevice* d = DInput_Devices(); d; d = d->next) {
        ++listed;
        withPad += d->pad != nullptr;
    }
    EXPECT_EQ(listed, 9);
    EXPECT_EQ(withPad, 8);
    // One more found by a rescan finds no free pooled device and is let go.
    VirtualPad tenth(VirtualPad::Generic(0x1234, 0x0200));
    Pump();
    listed = 0;
    for (DInputDevice* d = DInput_Devices(); d; d = d->next) ++listed;
    EXPECT_EQ(listed, 9);
}

TEST_F(GamepadPadsTest, PadsPresentAtStartAreDiscoveredAndNoDirectInputLeavesFourSlots) {
    VirtualPad xbox(VirtualPad::Xbox360());
    VirtualPad other(VirtualPad::Generic(0x1234, 0x5678));
    Start();
    Step();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 0}, {"gamepad discovered", 4}}));
    Captured([] { Gamepad_Shutdown(); });
    TakeEvents();

    g_NoDirectInput = true;
    Captured([] { Gamepad_CreateDInputSlots(); });
    Start();
    EXPECT_EQ(Number("gamepad_get_device_count", {}), 4);
    EXPECT_EQ(Number("gamepad_is_connected", {0}), 1);
    EXPECT_EQ(Number("gamepad_is_connected", {4}), 0);
}

TEST_F(GamepadPadsTest, BuiltinsCheckTheirRangesAndWarnOnceWithoutXInput) {
    Start();
    EXPECT_EQ(ErrorFrom([&] { Number("gamepad_set_axis_deadzone", {0, 1.5}); }),
              "Axis dead zone is outside the accepted range");
    EXPECT_EQ(Number("gamepad_get_axis_deadzone", {0}), 0);
    Number("gamepad_set_axis_deadzone", {0, 1});
    EXPECT_EQ(Number("gamepad_get_axis_deadzone", {0}), 1);
    EXPECT_EQ(ErrorFrom([&] { Number("gamepad_set_button_threshold", {0, -0.1}); }),
              "Button threshold is outside the accepted range");
    Number("gamepad_set_button_threshold", {0, 0});
    EXPECT_EQ(Number("gamepad_get_button_threshold", {0}), 0);
    EXPECT_EQ(ErrorFrom([&] { Number("gamepad_set_axis_deadzone", {40, 7}); }), "<no error>") << "out of range";

    Str name("light");
    Real pad(0), value(1);
    Value out;
    std::string log = Captured([&] { Ds("gamepad_set_option", out, {&pad.v, &name.v, &value.v}); });
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_BOOL);
    EXPECT_EQ(RValue_ToReal(&out.v), 0);
    EXPECT_EQ(log, "Failed to set option 'light' for gamepad 0.\n");
    log = Captured([&] { Ds("gamepad_get_option", out, {&pad.v, &name.v}); });
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED);
    EXPECT_EQ(log, "Could not get option 'light' for gamepad 0.\n");

    XInput_Unload();
    log = Captured([&] {
        Number("gamepad_button_check", {0, kDpadUp});
        Number("gamepad_axis_value", {0, kLeftStickV});
    });
    EXPECT_EQ(log, "!!!!! xinput1_3.dll not found. Gamepad support disabled");
    EXPECT_EQ(Number("gamepad_is_supported", {}), 0);
}

}  // namespace
