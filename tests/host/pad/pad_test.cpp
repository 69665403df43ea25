#include "host/pad/Pad.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/VirtualPad.h"

namespace hp = host::pad;

namespace {

bool g_foreground = true;
bool Foreground() { return g_foreground; }

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hp::Start());
        g_foreground = true;
    }
    void TearDown() override { hp::Stop(); }
};

TEST_F(PadTest, XboxFamilyPadsAnswerOnUserIndicesInXInputsShape) {
    VirtualPad pad(VirtualPad::Xbox360());
    ASSERT_TRUE(pad.Attached());
    hp::Update();
    hp::XInputState s;
    EXPECT_EQ(hp::XInputGetState(1, &s), hp::kDeviceNotConnected);
    ASSERT_EQ(hp::XInputGetState(0, &s), hp::kSuccess);
    EXPECT_EQ(s.buttons, 0);

    SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    ASSERT_NE(c, nullptr);
    // Drive the controller view: find the raw inputs behind A, the left stick and a trigger.
    auto bindButton = SDL_GameControllerGetBindForButton(c, SDL_CONTROLLER_BUTTON_A);
    auto bindLeftY = SDL_GameControllerGetBindForAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    auto bindTrigger = SDL_GameControllerGetBindForAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    ASSERT_EQ(bindButton.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
    ASSERT_EQ(bindLeftY.bindType, SDL_CONTROLLER_BINDTYPE_AXIS);
    ASSERT_EQ(bindTrigger.bindType, SDL_CONTROLLER_BINDTYPE_AXIS);
    pad.Button(bindButton.value.button, true);
    pad.Axis(bindLeftY.value.axis, -32768);  // SDL's up
    pad.Axis(bindTrigger.value.axis, 32767);
    hp::Update();
    ASSERT_EQ(hp::XInputGetState(0, &s), hp::kSuccess);
    EXPECT_EQ(s.buttons, 1u << 12);
    EXPECT_EQ(s.thumbLY, 32767) << "y up is positive, without overflowing";
    EXPECT_EQ(s.leftTrigger, 255);
    EXPECT_EQ(s.rightTrigger, 0);

    hp::XInputCapabilities caps;
    ASSERT_EQ(hp::XInputGetCapabilities(0, 0, &caps), hp::kSuccess);
    EXPECT_EQ(caps.subType, 1);

    EXPECT_EQ(hp::XInputSetState(0, 1000, 65535), hp::kSuccess);
    EXPECT_EQ(pad.rumbleLow, 1000);
    EXPECT_EQ(pad.rumbleHigh, 65535);

    std::vector<hp::DeviceInstance> devices;
    ASSERT_TRUE(hp::EnumerateDevices(&devices));
    EXPECT_TRUE(devices.empty()) << "an XInput pad is not also a DirectInput one";

    pad.Detach();
    hp::Update();
    EXPECT_EQ(hp::XInputGetState(0, &s), hp::kDeviceNotConnected);
}

TEST_F(PadTest, OtherPadsAreRawDevicesInDirectInputsShape) {
    VirtualPad pad(VirtualPad::Generic(0x2DC8, 0x0651));
    hp::Update();
    std::vector<hp::DeviceInstance> devices;
    ASSERT_TRUE(hp::EnumerateDevices(&devices));
    ASSERT_EQ(devices.size(), 1u);
    const uint8_t product[16] = {0xC8, 0x2D, 0x51, 0x06, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    EXPECT_EQ(std::memcmp(devices[0].productGuid.bytes, product, 16), 0);
    EXPECT_EQ(devices[0].productName, "Generic Test");

    hp::Device* d = hp::Device::Create(devices[0].instanceGuid);
    ASSERT_NE(d, nullptr);
    d->SetCooperativeLevel(Foreground);
    uint32_t ids = 0;
    ASSERT_EQ(d->GetVendorProduct(&ids), hp::kOk);
    EXPECT_EQ(ids, 0x06512DC8u);
    struct Count {
        int axes = 0, buttons = 0, povs = 0;
    } count;
    d->EnumObjects(
        [](const hp::DeviceObject& o, void* c) {
            auto* n = static_cast<Count*>(c);
            if (o.type & hp::kObjectAxis) ++n->axes;
            if (o.type & hp::kObjectButton) ++n->buttons;
            if (o.type & hp::kObjectPov) ++n->povs;
            return true;
        },
        &count, 0x1F);
    EXPECT_EQ(count.axes, 4);
    EXPECT_EQ(count.buttons, 12);
    EXPECT_EQ(count.povs, 2);
    for (uint32_t a = 0; a < 4; ++a) EXPECT_EQ(d->SetRange(a, -1000, 1000), hp::kOk);

    EXPECT_EQ(d->Poll(), hp::kErrNotAcquired);
    EXPECT_EQ(d->Acquire(), hp::kOk);
    pad.Axis(0, -32768);
    pad.Axis(1, 32767);
    pad.Button(3, true);
    pad.Hat(1, SDL_HAT_RIGHTUP);
    hp::Update();
    ASSERT_EQ(d->Poll(), hp::kOk);
    hp::JoyState2 s;
    ASSERT_EQ(d->GetState(&s), hp::kOk);
    EXPECT_EQ(s.x, -1000);
    EXPECT_EQ(s.y, 1000);
    EXPECT_EQ(s.z, 0);
    EXPECT_EQ(s.buttons[3], 0x80);
    EXPECT_EQ(s.buttons[2], 0);
    EXPECT_EQ(s.pov[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.pov[1], 4500u);

    g_foreground = false;
    EXPECT_EQ(d->Poll(), hp::kErrInputLost);
    EXPECT_EQ(d->Acquire(), hp::kErrAccessDenied);
    g_foreground = true;
    EXPECT_EQ(d->Acquire(), hp::kOk);

    pad.Detach();
    hp::Update();
    EXPECT_EQ(d->Poll(), hp::kErrInputLost);
    EXPECT_EQ(d->Acquire(), hp::kErrUnplugged);
    d->Release();
    ASSERT_TRUE(hp::EnumerateDevices(&devices));
    EXPECT_TRUE(devices.empty());
}

TEST_F(PadTest, SdlsDatabaseComesWithVendorsAndProducts) {
    auto lines = hp::ControllerDatabase();
    ASSERT_GT(lines.size(), 100u);
    int withIds = 0;
    for (const auto& l : lines) withIds += l.hasIds;
    EXPECT_GT(withIds, 100);
}

}  // namespace
