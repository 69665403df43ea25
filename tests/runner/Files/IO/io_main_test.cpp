#include <gtest/gtest.h>

#include <string>

#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

namespace hw = host::window;

namespace {

constexpr int kKeyA = 'A', kKeyB = 'B';

// The handlers as the window procedure calls them between steps, and the step's latch.
class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw::Initialise(hw::Backend::NoWindow);
        IO_Init();
        IO_StartStep();
    }
    void TearDown() override { hw::Shutdown(); }

    static void Press(int key) { IO_OnKeyDown(uint32_t(key), false); }
    static void Release(int key) { IO_OnKeyUp(uint32_t(key)); }
    static void Type(const std::u32string& text) {
        for (char32_t c : text) IO_OnChar(uint32_t(c));
    }
    // What the host layer's key state says, as the translator would record it.
    static void HostKey(uint32_t vk, bool down) {
        hw::InputEvent e;
        e.kind = hw::InputEvent::Key;
        e.virtualKey = vk;
        e.down = down;
        hw::PostInput(e);
        hw::ClearMessageQueue();
    }
};

TEST_F(InputStateTest, KeyFlagsLastOneStep) {
    // Pressed and released between two steps: both flags, not held.
    Press(kKeyA);
    Release(kKeyA);
    EXPECT_FALSE(IO_KeyPressed(kKeyA));
    IO_StartStep();
    EXPECT_TRUE(IO_KeyPressed(kKeyA));
    EXPECT_TRUE(IO_KeyReleased(kKeyA));
    EXPECT_FALSE(IO_KeyDown(kKeyA));
    IO_StartStep();
    EXPECT_FALSE(IO_KeyPressed(kKeyA) || IO_KeyReleased(kKeyA));

    // Held with auto-repeat: pressed in the first step only.
    Press(kKeyA);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyPressed(kKeyA) && IO_KeyDown(kKeyA));
    IO_OnKeyDown(kKeyA, true);
    Press(kKeyA);  // a repeat without the previous-state bit is still no new press
    IO_StartStep();
    EXPECT_FALSE(IO_KeyPressed(kKeyA));
    EXPECT_TRUE(IO_KeyDown(kKeyA));
    Release(kKeyA);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyReleased(kKeyA));
    EXPECT_FALSE(IO_KeyDown(kKeyA));

    // Out of range reads false.
    EXPECT_EQ(IO_KeyDown(-1), 0);
    EXPECT_EQ(IO_KeyPressed(256), 0);
}

TEST_F(InputStateTest, KeyboardKeyFallsBackToTheStillHeldKey) {
    Press(kKeyA);
    Press(kKeyB);
    Release(kKeyB);
    IO_StartStep();
    EXPECT_EQ(IO_KeyboardKey(), kKeyA);
    EXPECT_EQ(IO_KeyboardLastKey(), kKeyB);

    Press(kKeyB);
    Release(kKeyA);
    IO_StartStep();
    EXPECT_EQ(IO_KeyboardKey(), kKeyB) << "releasing another key leaves key alone";
    Release(kKeyB);
    IO_StartStep();
    EXPECT_EQ(IO_KeyboardKey(), 0);

    // A key released that was never held produces nothing.
    Release('C');
    IO_StartStep();
    EXPECT_FALSE(IO_KeyReleased('C'));

    // The script's keyboard_key lasts until the next latch.
    Press(kKeyA);
    IO_StartStep();
    IO_SetKeyboardKey(kKeyB);
    EXPECT_EQ(IO_KeyboardKey(), kKeyB);
    IO_SetKeyboardKey(300);
    EXPECT_EQ(IO_KeyboardKey(), kKeyB);
    IO_StartStep();
    EXPECT_EQ(IO_KeyboardKey(), kKeyA);

    IO_SetKeyboardLastKey(77);
    EXPECT_EQ(IO_KeyboardLastKey(), 77);
    IO_StartStep();
    EXPECT_EQ(IO_KeyboardLastKey(), 77);
    EXPECT_EQ(IO_KeyboardKey(), 0) << "setting the last key clears the pending key";
}

TEST_F(InputStateTest, KeyMapTranslatesMessages) {
    IO_KeyboardSetMap(kKeyA, kKeyB);
    IO_KeyboardSetMap('C', 300);
    EXPECT_EQ(IO_KeyboardGetMap(kKeyA), kKeyB);
    EXPECT_EQ(IO_KeyboardGetMap(400), 400);
    EXPECT_EQ(IO_KeyboardGetMap(-3), 0);
    Press(kKeyA);
    Press('C');
    IO_StartStep();
    EXPECT_TRUE(IO_KeyDown(kKeyB));
    EXPECT_FALSE(IO_KeyDown(kKeyA));
    EXPECT_FALSE(IO_KeyDown('C'));
    EXPECT_EQ(IO_KeyboardLastKey(), kKeyB) << "a code above 255 ignores the whole message";
    IO_KeyboardUnsetMap();
    EXPECT_EQ(IO_KeyboardGetMap(kKeyA), kKeyA);
}

TEST_F(InputStateTest, KeyboardStringAndLastChar) {
    Type(U"h\u00e9\u4e2d");
    IO_OnChar(8);
    IO_OnChar(7);  // control characters only set lastChar
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "h\xC3\xA9");
    EXPECT_EQ(IO_KeyboardLastChar(), 7);

    Type(U"\b\b\b\b");
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "");
    EXPECT_EQ(IO_KeyboardLastChar(), 8);

    // After 1,023 characters the next leaves the last typed one and itself.
    Type(std::u32string(1022, U'x') + U"y");
    IO_StartStep();
    EXPECT_EQ(std::string(IO_KeyboardString()).size(), 1023u);
    Type(U"z");
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "yz");

    IO_SetKeyboardString("ab\xC3\xA9");
    EXPECT_STREQ(IO_KeyboardString(), "ab\xC3\xA9");
    Type(U"!");
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "ab\xC3\xA9!") << "typing goes on after a set string";
    IO_SetKeyboardString(std::string(1100, 'q').c_str());
    EXPECT_EQ(std::string(IO_KeyboardString()).size(), 1024u);

    IO_SetKeyboardLastChar(0x1FF);
    EXPECT_EQ(IO_KeyboardLastChar(), -1) << "the low byte, sign-extended";
}

TEST_F(InputStateTest, ShiftSidesFollowTheHostKeyState) {
    HostKey(hw::kVkLShift, true);
    Press(hw::kVkShift);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyDown(hw::kVkShift));
    EXPECT_TRUE(IO_KeyDown(hw::kVkLShift));
    EXPECT_TRUE(IO_KeyPressed(hw::kVkLShift));
    EXPECT_FALSE(IO_KeyDown(hw::kVkRShift));
    IO_StartStep();
    EXPECT_TRUE(IO_KeyDown(hw::kVkLShift));
    EXPECT_FALSE(IO_KeyPressed(hw::kVkLShift));
    HostKey(hw::kVkLShift, false);
    Release(hw::kVkShift);
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown(hw::kVkLShift));
    EXPECT_TRUE(IO_KeyReleased(hw::kVkLShift));
    IO_StartStep();
    EXPECT_FALSE(IO_KeyReleased(hw::kVkLShift));
}

TEST_F(InputStateTest, MouseButtonsAndTheMouseSlot) {
    g_PendingInput.moveX = 15;
    g_PendingInput.moveY = 25;
    IO_OnMouseButtonDown(1, 15, 25);
    IO_OnMouseButtonDown(3, 15, 25);
    EXPECT_EQ(g_InputStateBlock[0].state, kPointerPressed);
    EXPECT_EQ(g_InputStateBlock[0].pointerId, 0);
    IO_StartStep();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0) && IO_MouseButtonDown(1, 0));
    EXPECT_TRUE(IO_MouseButtonPressed(3, 0) && IO_MouseButtonDown(3, 0));
    EXPECT_EQ(IO_MouseButton(0), 3);
    EXPECT_EQ(IO_MouseLastButton(0), 3);
    EXPECT_EQ(g_FrameInput.mouseX, 15);
    EXPECT_EQ(g_FrameInput.deviceY[0], 25);
    EXPECT_EQ(g_InputStateBlock[0].state, kPointerMoved);
    IO_StartStep();
    EXPECT_FALSE(IO_MouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));

    IO_OnMouseButtonUp(1, 16, 26);
    IO_OnMouseButtonUp(3, 16, 26);
    IO_StartStep();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_EQ(IO_MouseButtonReleased(3, 0), 1);
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_MouseButton(0), 0);
    EXPECT_EQ(g_InputStateBlock[0].state, 0);
    IO_StartStep();
    EXPECT_FALSE(IO_MouseButtonReleased(1, 0)) << "one release only";

    // A click between two steps shows as a release only.
    IO_OnMouseButtonDown(2, 0, 0);
    IO_OnMouseButtonUp(2, 0, 0);
    IO_OnMouseButtonDown(1, 0, 0);
    IO_OnMouseButtonUp(1, 0, 0);
    IO_StartStep();
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0) || IO_MouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0) && IO_MouseButtonReleased(1, 0));

    // The setters take buttons 1..5 only; reads out of range answer 0.
    IO_SetMouseButton(0, 0);
    IO_SetMouseButton(4, 0);
    EXPECT_EQ(IO_MouseButton(0), 4);
    IO_SetMouseButton(0, 0);
    EXPECT_EQ(IO_MouseButton(0), 4);
    IO_SetMouseLastButton(6, 0);
    EXPECT_EQ(IO_MouseLastButton(0), 1) << "the last button pressed";
    EXPECT_EQ(IO_MouseButtonDown(6, 0), 0);
    EXPECT_EQ(IO_MouseButtonDown(1, 10), 0);
    EXPECT_EQ(IO_MouseButton(-1), 0);
}

TEST_F(InputStateTest, WheelFlagsAndDeltasLastOneStep) {
    bool handled = false;
    g_PendingInput.wheelDeltaY = 2.0f;
    IO_OnMouseWheelUp(&handled);
    EXPECT_TRUE(handled);
    IO_StartStep();
    EXPECT_TRUE(IO_MouseWheelUp(0));
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_MouseWheelDeltaY(0), 2.0f);
    IO_StartStep();
    EXPECT_FALSE(IO_MouseWheelUp(0));
    EXPECT_FLOAT_EQ(IO_MouseWheelDeltaY(0), 0.0f);
    IO_OnMouseWheelDown(nullptr);
    IO_StartStep();
    EXPECT_TRUE(IO_MouseWheelDown(0));
    EXPECT_EQ(IO_MouseWheelDown(10), 0);
}

TEST_F(InputStateTest, TouchDevicesFollowTheirMasks) {
    // A touch holds slot 0 and the mouse has no slot: the mouse updates no device.
    g_InputStateBlock[0] = PointerSlot{kPointerPressed, 5, 6, 0, 42};
    g_FrameInput.deviceX[0] = 5;
    g_PendingInput.touchMask[0] = kTouchDown;
    g_PendingInput.moveX = 300;
    IO_OnMouseButtonDown(2, 300, 0);
    IO_StartStep();
    EXPECT_EQ(g_FrameInput.deviceX[0], 5);
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0)) << "the touch's own press";
    EXPECT_TRUE(IO_MouseButtonDown(2, 0)) << "device 0 keeps the mouse's held buttons";

    // Left click with slot 0 taken: the mouse goes to slot 1, device 1.
    IO_OnMouseButtonDown(1, 7, 8);
    EXPECT_EQ(g_InputStateBlock[1].pointerId, 0);
    IO_StartStep();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 1));
    EXPECT_EQ(g_FrameInput.deviceX[1], 300);

    // The touch ends: device 0's button 1 is released.
    g_InputStateBlock[0] = PointerSlot{0, 5, 6, 0, -1};
    g_PendingInput.touchMask[0] = 0;
    IO_StartStep();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 1));
}

TEST_F(InputStateTest, MouseClearOfAHeldButtonGivesOneLaterRelease) {
    IO_OnMouseButtonDown(1, 0, 0);
    IO_StartStep();
    IO_MouseClearButton(1, 0);
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    IO_StartStep();
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_FALSE(IO_MouseButtonReleased(1, 0)) << "the cleared button vanishes silently";
    IO_OnMouseButtonUp(1, 0, 0);
    IO_StartStep();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    IO_StartStep();
    EXPECT_FALSE(IO_MouseButtonReleased(1, 0));
}

TEST_F(InputStateTest, ClearingInputState) {
    Press(kKeyA);
    Type(U"ab");
    IO_OnMouseButtonDown(1, 0, 0);
    IO_OnMouseButtonDown(2, 0, 0);
    IO_StartStep();
    IO_ResetKeyboard();
    EXPECT_FALSE(IO_KeyDown(kKeyA) || IO_KeyPressed(kKeyA));
    EXPECT_EQ(IO_KeyboardLastKey(), 0);
    EXPECT_EQ(IO_KeyboardLastChar(), 0);
    EXPECT_STREQ(IO_KeyboardString(), "ab") << "the string stays";
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));

    IO_ClearInputState();
    EXPECT_STREQ(IO_KeyboardString(), "");
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    EXPECT_EQ(IO_MouseLastButton(0), 0);
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown(kKeyA));
    EXPECT_FALSE(IO_MouseButtonDown(1, 0) || IO_MouseButtonDown(2, 0));
    EXPECT_STREQ(IO_KeyboardString(), "");
    Type(U"c");
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "c");

    Press(kKeyB);
    IO_StartStep();
    IO_KeyboardClear(kKeyB);
    EXPECT_FALSE(IO_KeyDown(kKeyB) || IO_KeyPressed(kKeyB));
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown(kKeyB));
}

TEST_F(InputStateTest, LockedMouseReportsDeltasFromTheCentre) {
    g_DisplayWidth = 641;
    g_DisplayHeight = 480;
    g_PendingInput.moveX = 10;
    g_PendingInput.moveY = 20;
    IO_StartStep();
    EXPECT_EQ(g_FrameInput.mouseDeltaX, 10);
    g_PendingInput.moveX = 13;
    IO_StartStep();
    EXPECT_EQ(g_FrameInput.mouseDeltaX, 3);
    EXPECT_EQ(g_FrameInput.mouseDeltaY, 0);

    g_FrameInput.mouseLocked = 1;
    g_FrameInput.lockSkipSteps = 10;
    g_PendingInput.moveX = 400;
    for (int i = 0; i < 10; ++i) {
        IO_StartStep();
        EXPECT_EQ(g_FrameInput.mouseDeltaX, 0) << i;
    }
    IO_StartStep();
    EXPECT_EQ(g_FrameInput.mouseDeltaX, 400 - 320);
    EXPECT_EQ(g_FrameInput.mouseDeltaY, 20 - 240);
    g_DisplayWidth = g_DisplayHeight = 0;
}

} // namespace
