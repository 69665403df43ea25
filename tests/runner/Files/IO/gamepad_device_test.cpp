// Gamepad devices: dead zones, thresholds, axis-as-button halves, connection events and the
// slot table; and the controller-mapping database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "GameFolderFixture.h"
#include "GamepadFixture.h"

namespace {

class GamepadDeviceTest : public GamepadTest {};

TEST_F(GamepadDeviceTest, AxisValuesRiseFromTheEdgeOfTheDeadZone) {
    GamepadDevice pad(16, 4);
    struct Case {
        float deadzone, raw;
        int32_t code;
        float expected;
    } cases[] = {
        {0.25f, 0.5f, 0, 0.333333f}, {0.25f, -0.2f, 0, 0.0f},  {0.25f, 0.25f, 0, 0.0f},
        {0.25f, -1.0f, 0, -1.0f},    {1.0f, 0.99f, 0, 0.0f},   {1.0f, 1.0f, 0, 1.0f},
        {1.0f, -1.0f, 0, -1.0f},     {0.0f, -0.3f, 0, -0.3f},  {0.25f, 0.5f, kGamepadNegated | 0, -0.333333f},
        {0.25f, 0.5f, 4, 0.0f},      {0.25f, 0.5f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        pad.axisDeadzone = c.deadzone;
        pad.axes[0] = c.raw;
        EXPECT_NEAR(pad.AxisValue(c.code), c.expected, 1e-5) << c.deadzone << " " << c.raw << " " << c.code;
    }
    pad.buttons[3] = 0.75f;
    EXPECT_EQ(pad.AxisValue(kGamepadOtherKind | 3), 0.75f) << "a button read as an axis has no dead zone";
}

TEST_F(GamepadDeviceTest, AxesReadAsButtonsSplitBothHalvesAtMinusTheDeadZone) {
    GamepadDevice pad(16, 4);
    pad.axisDeadzone = 0.3f;
    pad.buttonThreshold = 0.2f;
    pad.axes[1] = 0.25f;
    EXPECT_TRUE(pad.ButtonCheck(kGamepadOtherKind | 1));
    pad.axes[1] = -0.25f;
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadOtherKind | 1), -0.25f) << "-0.25 > -0.3: the positive half";
    EXPECT_FALSE(pad.ButtonCheck(kGamepadOtherKind | 1));

    pad.axisDeadzone = 0.1f;
    const int32_t negative = kGamepadOtherKind | kGamepadNegativeHalf | kGamepadIgnoredBit | 1;
    pad.axes[1] = -0.05f;
    EXPECT_EQ(pad.ButtonValue(negative), 0.0f);
    pad.axes[1] = -0.6f;
    EXPECT_FLOAT_EQ(pad.ButtonValue(negative), 0.6f);
    EXPECT_EQ(pad.ButtonValue(kGamepadOtherKind | 9), 0.0f) << "past the axis count";
}

TEST_F(GamepadDeviceTest, PressedAndReleasedLastOneUpdate) {
    GamepadDevice pad(16, 4);
    float b[16] = {};
    b[2] = 0.4f;
    pad.Update(b, nullptr);
    b[2] = 0.6f;
    pad.Update(b, nullptr);
    EXPECT_TRUE(pad.ButtonPressed(2));
    EXPECT_TRUE(pad.ButtonCheck(2));
    pad.Update(b, nullptr);
    EXPECT_FALSE(pad.ButtonPressed(2));
    b[2] = 0.4f;
    pad.Update(b, nullptr);
    EXPECT_TRUE(pad.ButtonReleased(2));
    EXPECT_FALSE(pad.ButtonCheck(2));
    EXPECT_FALSE(pad.ButtonCheck(16));
    EXPECT_FALSE(pad.ButtonCheck(-1));
}

TEST_F(GamepadDeviceTest, ConnectionRaisesEventsWithTheSlotAndDisconnectionClearsValues) {
    Gamepad_SetCount(6);
    GamepadDevice pad(16, 4);
    g_GamepadSlots[5] = &pad;
    pad.Resize(16, 4, 1);
    pad.SetConnected(true);
    pad.SetConnected(true);
    float b[16] = {1.0f};
    float a[4] = {0.5f};
    int32_t h[1] = {3};
    pad.Update(b, a, h);
    EXPECT_EQ(pad.ButtonCount(), 16);
    EXPECT_EQ(pad.HatValue(0), 3);
    pad.SetConnected(false);
    EXPECT_EQ(pad.ButtonCount(), 0);
    EXPECT_EQ(pad.buttons[0], 0.0f);
    EXPECT_EQ(pad.axes[0], 0.0f);
    EXPECT_EQ(pad.HatValue(0), 0);
    std::vector<std::pair<std::string, int>> expected = {{"gamepad discovered", 5}, {"gamepad lost", 5}};
    EXPECT_EQ(TakeEvents(), expected);

    pad.SetConnected(true);
    Gamepad_PostDiscoveryEvents();
    expected = {{"gamepad discovered", 5}, {"gamepad discovered", 5}};
    EXPECT_EQ(TakeEvents(), expected) << "a restart hears about connected pads again";
    g_GamepadSlots[5] = nullptr;
    Gamepad_SetCount(0);
}

TEST_F(GamepadDeviceTest, OptionsAreNotThereOnThisPlatform) {
    GamepadDevice pad(16, 4);
    Real one(1);
    EXPECT_FALSE(pad.SetOption("light", &one.v));
    EXPECT_EQ(pad.FindOption("light"), nullptr);
    pad.SetVibration(-1.0f, 2.0f);
    EXPECT_EQ(pad.vibrationLeft, 0.0f);
    EXPECT_EQ(pad.vibrationRight, 1.0f);
}

// ---- The mapping database -------------------------------------------------------------------

class GamepadMappingTest : public GamepadTest {
protected:
    static GamepadMapping* Parse(const char* line) { return GamepadMapping_Parse(line); }
    static std::string TextOf(const GamepadMapping* m) {
        char* t = m->ToString();
        std::string s = t;
        delete[] t;
        return s;
    }
};

TEST_F(GamepadMappingTest, LinesParseIntoSourcesAndBackIntoText) {
    std::unique_ptr<GamepadMapping> m(Parse("abc,Pad,a:b0,bogus:b1,x:b2,platform:iOS"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sources[0].kind, kMappingButton);
    EXPECT_EQ(m->sources[2].index, 2);
    EXPECT_EQ(m->platform, kPlatformWindows);
    EXPECT_EQ(Parse("only,one"), nullptr);

    m.reset(Parse("g,N,leftx:a12~,dpup:h10.4,a:b1,b:b2 c,x:b3,y:b4"));
    EXPECT_EQ(m->sources[16].index, 12);
    EXPECT_EQ(m->sources[16].flags, kMappingInverted);
    EXPECT_EQ(m->sources[12].index, 10);
    EXPECT_EQ(m->sources[12].hatMask, 4);
    EXPECT_EQ(m->sources[2].kind, kMappingButton) << "the field after the one without a colon still parses";

    m.reset(Parse("g,N,a:b1,broken,x:b3"));
    EXPECT_EQ(m->sources[0].kind, kMappingButton);
    EXPECT_EQ(m->sources[2].kind, kMappingNone) << "a field without a colon ends the line";

    m.reset(Parse("g,N,a:q1,b:-z,x:b99999999999999999999,a:b4,platform:linux"));
    EXPECT_EQ(m->sources[0].index, 4) << "a target named twice takes the last value";
    EXPECT_EQ(m->sources[1].kind, kMappingNone);
    EXPECT_EQ(m->sources[1].flags, kMappingNegative) << "the half flag is set before the letter fails";
    EXPECT_EQ(m->sources[2].index, INT32_MAX) << "digits saturate";
    EXPECT_EQ(m->platform, kPlatformLinux);

    m.reset(Parse(BuiltinMappingTable()[0]));
    EXPECT_EQ(TextOf(m.get()),
              "03000000300f00000a01000000000000,3 In 1 Conversion Box,platform:Windows,a:b2,b:b1,x:b3,y:b0,"
              "leftshoulder:b6,rightshoulder:b7,lefttrigger:b4,righttrigger:b5,start:b8,leftstick:b10,"
              "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a3,"
              "righty:a2,back:b9,");
    m.reset(Parse("g,N,righttrigger:a2~,dpup:-a1"));
    EXPECT_EQ(TextOf(m.get()), "g,N,platform:Windows,righttrigger:a2~,dpup:-a1,");
}

TEST_F(GamepadMappingTest, TargetsReadTheirSources) {
    std::unique_ptr<GamepadMapping> m(Parse("g,N,dpup:-a1,lefttrigger:a2,righttrigger:a3~,+rightx:b9,-rightx:b4,leftx:a0"));
    float axes[4] = {0, 0, 0, 0};
    float buttons[10] = {};
    auto read = [&](int32_t target) { return getMappedPadValueForMappingInput(m.get(), target, axes, 4, buttons, 10, nullptr, 0); };
    struct Case {
        int axis;
        float raw;
        int32_t target;
        float expected;
    } cases[] = {
        {1, 0.0f, 12, 0.0f}, {1, -1.0f, 12, 1.0f}, {1, 1.0f, 12, 0.0f},  {2, -1.0f, 6, 0.0f}, {2, 0.0f, 6, 0.5f},
        {2, 1.0f, 6, 1.0f},  {3, -1.0f, 7, 1.0f},  {3, 1.0f, 7, 0.0f},   {0, 1.5f, 16, 0.0f}, {0, 1.0f, 16, 1.0f},
        {0, -1.0f, 16, -1.0f},
    };
    for (const Case& c : cases) {
        axes[c.axis] = c.raw;
        EXPECT_FLOAT_EQ(read(c.target), c.expected) << c.axis << " " << c.raw;
    }
    EXPECT_EQ(read(22), 0.0f);
    buttons[9] = 1;
    EXPECT_EQ(read(22), 1.0f);
    buttons[4] = 1;
    EXPECT_EQ(read(22), 0.0f);
    buttons[9] = 0;
    EXPECT_EQ(read(22), -1.0f);
}

TEST_F(GamepadMappingTest, MappedDevicesGetTheStandardLayoutAndKeepUnusedInputs) {
    GamepadDevice pad(128, 40);
    pad.SetMappingFromString("g,N,a:b1,b:b0,dpup:h0.1,leftx:a1,lefty:a0");
    float buttons[4] = {1, 0, 0, 1};
    float axes[3] = {0.5f, -0.5f, 0.25f};
    int32_t hats[1] = {3};
    DInput_ApplyMapping(&pad, buttons, 4, axes, 3, hats, 1);
    ASSERT_EQ(pad.buttonCount, 30);
    ASSERT_EQ(pad.axisCount, 5);
    EXPECT_EQ(pad.buttons[0], 0.0f);
    EXPECT_EQ(pad.buttons[1], 1.0f);
    EXPECT_EQ(pad.buttons[12], 1.0f) << "dpup from the hat";
    EXPECT_EQ(pad.buttons[28], 0.0f) << "raw button 2, unused";
    EXPECT_EQ(pad.buttons[29], 1.0f) << "raw button 3, unused";
    EXPECT_FLOAT_EQ(pad.axes[0], -0.5f);
    EXPECT_FLOAT_EQ(pad.axes[1], 0.5f);
    EXPECT_FLOAT_EQ(pad.axes[4], 0.25f) << "raw axis 2, unused";
}

TEST_F(GamepadMappingTest, LaterSourcesHideEarlierOnesOfTheSameGuid) {
    const uint8_t guid[16] = {3, 0, 0, 0, 0xC8, 0x2D, 0, 0, 0x51, 0x06, 0, 0, 0, 0, 0, 0};
    GamepadMapping_LoadTable(BuiltinMappingTable());
    ASSERT_NE(GamepadMapping_FindByGuid(guid), nullptr);
    EXPECT_GT(BuiltinMappingCount(), 4);

    const char text[] = "# comment\r\n\r\n03000000C82D00005106000000000000,From File,a:b5\nnot a line\n";
    EXPECT_EQ(GamepadMapping_LoadText(text, int32_t(sizeof text - 1)), 1);
    EXPECT_STREQ(GamepadMapping_FindByGuid(guid)->name, "From File") << "GUIDs compare ignoring case";

    // The save area's file, else the bundle's, then the environment line; before the save
    // area is known the last two wait.
    std::string root = gamefolder::MakeGameFolder();
    gamefolder::WriteBytes(root + "/game/gamecontrollerdb.txt", "03000000c82d00005106000000000000,Bundle,a:b1\n");
    GamepadMapping_ClearDatabase();
    Paths_ResetSavePrePend();
    GamepadMapping_LoadDatabase();
    EXPECT_STRNE(GamepadMapping_FindByGuid(guid)->name, "Bundle");
    gamefolder::UseEmptySaveArea(root);
    GamepadMapping_LoadPending();
    EXPECT_STREQ(GamepadMapping_FindByGuid(guid)->name, "Bundle");
    gamefolder::WriteBytes(root + "/data/Game/gamecontrollerdb.txt", "03000000c82d00005106000000000000,Saved,a:b1\n");
    GamepadMapping_ClearDatabase();
    setenv("SDL_GAMECONTROLLERCONFIG", "03000000c82d00005106000000000000,From Environment,a:b6", 1);
    GamepadMapping_LoadDatabase();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_STREQ(GamepadMapping_FindByGuid(guid)->next->name, "Saved");
    EXPECT_STREQ(GamepadMapping_FindByGuid(guid)->name, "From Environment");
    Str file("gamecontrollerdb.txt");
    Value added;
    Ds("gamepad_add_hardware_mapping_from_file", added, {&file.v});
    EXPECT_EQ(RValue_ToReal(&added.v), 1);
    EXPECT_STREQ(GamepadMapping_FindByGuid(guid)->name, "Saved") << "a file loaded later hides the rest";
    gamefolder::LeaveSaveArea();

    Str line("03000000c82d00005106000000000000,From Script,a:b7");
    Value out;
    Ds("gamepad_add_hardware_mapping_from_string", out, {&line.v});
    EXPECT_STREQ(GamepadMapping_FindByGuid(guid)->name, "From Script");
    Ds("gamepad_get_hardware_mappings", out);
    EXPECT_EQ(std::string(RValue_StringOrEmpty(&out.v)).rfind("03000000c82d00005106000000000000,From Script,", 0), 0u);

    GamepadMapping_ClearDatabase();
    GamepadMapping_Add(Parse("03000000c82d00005106000000000000,Mac Only,a:b1,platform:Mac OS X"));
    EXPECT_EQ(GamepadMapping_FindByGuid(guid), nullptr) << "another platform's line never matches";
}

TEST_F(GamepadMappingTest, SdlsLinesTakeTheRunnersGuidsAndLoseTheirPlatform) {
    const char* const* table = BuiltinMappingTable();
    EXPECT_EQ(std::strncmp(table[3], "xinput,", 7), 0);
    int rewritten = 0;
    for (int32_t i = 4; table[i]; ++i) {
        EXPECT_EQ(std::strstr(table[i], "platform:"), nullptr) << table[i];
        if (std::strncmp(table[i], "03000000", 8) == 0) ++rewritten;
    }
    EXPECT_GT(rewritten, 100);
}

}  // namespace

namespace {

TEST(GamepadCodes, ButtonAndAxisCodesTranslatePerSlotKind) {
    // Pads 0..3 (XInput order), then pads 4 and up (the standard layout).
    const int32_t xinput[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(TranslateGamepadButton(0, 32769 + i), xinput[i]) << i;
        EXPECT_EQ(TranslateGamepadButton(4, 32769 + i), i) << i;
    }
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(TranslateGamepadButton(3, 32799 + i), -1) << i;
        EXPECT_EQ(TranslateGamepadButton(11, 32799 + i), 16 + i) << i;
    }
    EXPECT_EQ(TranslateGamepadButton(0, 32785), -1);
    EXPECT_EQ(TranslateGamepadButton(4, 32785), 32785);
    EXPECT_EQ(TranslateGamepadButton(0, 0x1003), 0x1003) << "device codes pass unchanged";

    const int32_t xinputAxes[4] = {0, 0x8001, 2, 0x8003};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Gamepad_AxisIndex(1, 32785 + i), xinputAxes[i]) << i;
        EXPECT_EQ(Gamepad_AxisIndex(5, 32785 + i), i) << i;
    }
    EXPECT_EQ(Gamepad_AxisIndex(2, 32769), 0);
    EXPECT_EQ(Gamepad_AxisIndex(6, 32769), 32769);
    EXPECT_EQ(Gamepad_AxisIndex(2, 7), 7);
}

}  // namespace
