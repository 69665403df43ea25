// Rollback input: definitions, packing this machine's devices, reading players' inputs.
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "runner/Files/Rollback/RollbackFixture.h"

namespace {

class RollbackInputTest : public RollbackTest {
protected:
    void SetUp() override {
        RollbackTest::SetUp();
        IO_Clear();
    }
    void TearDown() override {
        IO_Clear();
        if (g_GamepadCount > 0) {
            delete g_GamepadSlots[0];
            g_GamepadSlots[0] = nullptr;
        }
        Gamepad_SetCount(0);
        RollbackTest::TearDown();
    }
    // A connected pad in slot 0 with the given button and axis values.
    static GamepadDevice* Pad() {
        Gamepad_SetCount(1);
        g_GamepadSlots[0] = new GamepadDevice(16, 4);
        g_GamepadSlots[0]->connected = true;
        return g_GamepadSlots[0];
    }
    // A struct whose members are the given labels and values (in that order of adding).
    static VXObjectBase* Definition(std::vector<std::pair<const char*, std::vector<double>>> members,
                                    bool asArrays = false) {
        VXObjectBase* s = NewStruct();
        for (auto& [label, keys] : members) {
            if (asArrays || keys.size() != 1) SetArray(s, label, keys);
            else s->AddNamedReal(label, keys[0], 0);
        }
        return s;
    }
    static std::vector<int32_t> Keys() {
        std::vector<int32_t> keys;
        for (const RollbackInputEntry& e : g_RollbackInputDefinition) keys.push_back(e.key);
        return keys;
    }
    static double Member(VXObjectBase* o, const char* name) {
        RValue* v = VXObjectBase_FindNamedMember(o, name);
        return v ? RValue_ToReal(v) : -999;
    }
    // Player 0's current and previous blocks take the local packing of two frames.
    static void TwoFrames(const std::function<void()>& before, const std::function<void()>& now) {
        RollbackInput_ResizeBuffers(1);
        IO_Clear();
        before();
        g_RollbackNewInputs.bytes = RollbackInput_PackLocal()->bytes;
        RollbackInput_AdvanceFrame();
        IO_Clear();
        now();
        g_RollbackNewInputs.bytes = RollbackInput_PackLocal()->bytes;
        RollbackInput_AdvanceFrame();
    }
};

TEST_F(RollbackInputTest, DefaultDefinitionPacksTwelveKeysIntoTwoBytes) {
    RollbackInput_SetDefaultDefinition();
    EXPECT_EQ(Keys(), (std::vector<int32_t>{32, 37, 38, 39, 40, 65, 67, 68, 83, 87, 88, 90}));
    EXPECT_EQ(RollbackInput_GetInputSize(), 2);
    RollbackInput_ResizeBuffers(2);
    struct Case {
        int32_t key;
        std::vector<uint8_t> packed;
    };
    for (const Case& c : {Case{37, {0x02, 0x00}}, Case{90, {0x00, 0x08}}, Case{32, {0x01, 0x00}}}) {
        IO_Clear();
        g_FrameInput.keyDown[c.key] = 1;
        EXPECT_EQ(RollbackInput_PackLocal()->bytes, c.packed) << "key " << c.key;
    }
    // A definition made already stays.
    RollbackInput_SetDefaultDefinition();
    EXPECT_EQ(g_RollbackInputDefinition.size(), 12u);
}

TEST_F(RollbackInputTest, OneLabelOverTwoKeysReportsEither) {
    RollbackInput_Define(Definition({{"jump", {32, 32769}}}));
    EXPECT_EQ(Keys(), (std::vector<int32_t>{32, 32769}));
    EXPECT_EQ(g_RollbackInputSize, 1);
    EXPECT_EQ(Lines("Pushing"), (std::vector<std::string>{
                                    "Pushing 'jump' with keycode '32' to input definition, size 1 bits.\n",
                                    "Pushing 'jump' with keycode '32769' to input definition, size 2 bits.\n"}));
    GamepadDevice* pad = Pad();
    const int32_t buttonA = 12; // the device button of the first gamepad button code
    struct Case {
        const char* name;
        std::function<void()> before, now;
        double jump, pressed, released;
    };
    const Case cases[] = {
        {"space newly held", [] {}, [] { g_FrameInput.keyDown[32] = 1; }, 1, 1, 0},
        {"pad newly held", [] {}, [&] { pad->buttons[buttonA] = 1; }, 1, 1, 0},
        {"space held on", [] { g_FrameInput.keyDown[32] = 1; }, [] { g_FrameInput.keyDown[32] = 1; }, 1, 0, 0},
        {"space let go, pad pressed", [] { g_FrameInput.keyDown[32] = 1; }, [&] { pad->buttons[buttonA] = 1; }, 1, 1,
         1},
        {"both let go", [] { g_FrameInput.keyDown[32] = 1; }, [&] { pad->buttons[buttonA] = 0; }, 0, 0, 1},
    };
    for (const Case& c : cases) {
        pad->buttons[buttonA] = 0;
        TwoFrames(c.before, c.now);
        VXObjectBase* input = RollbackInput_GetPlayerInput(0, false);
        EXPECT_EQ(Member(input, "jump"), c.jump) << c.name;
        EXPECT_EQ(Member(input, "jump_pressed"), c.pressed) << c.name;
        EXPECT_EQ(Member(input, "jump_released"), c.released) << c.name;
    }
}

TEST_F(RollbackInputTest, AnalogueInputsPackTheirWidths) {
    GamepadDevice* pad = Pad();
    const int32_t leftTrigger = 10; // the device button of code 32775
    struct Case {
        int32_t key;
        std::function<void()> set;
        int32_t bits;
        uint32_t packed;
        double read;
    };
    const Case cases[] = {
        {32785, [&] { pad->axes[0] = 0; }, 9, 250, 0},
        {32785, [&] { pad->axes[0] = -1; }, 9, 0, -1},
        {32785, [&] { pad->axes[0] = 1; }, 9, 500, 1},
        {32775, [&] { pad->buttons[leftTrigger] = 0.5f; }, 8, 125, 0.5},
        {40962, [] { g_FrameInput.mouseX = 20000; }, 14, 3616, 3616},
        {40962, [] { g_FrameInput.mouseX = -5; }, 14, 16379, 16379},
        {40963, [] { g_FrameInput.mouseY = 77; }, 14, 77, 77},
    };
    for (const Case& c : cases) {
        g_RollbackInputDefinition.clear();
        RollbackInput_Define(Definition({{"v", {static_cast<double>(c.key)}}}));
        EXPECT_EQ(g_RollbackInputSize, (c.bits + 7) / 8) << c.key;
        pad->axes[0] = 0;
        pad->buttons[leftTrigger] = 0;
        TwoFrames([] {}, c.set);
        int32_t position = 0;
        EXPECT_EQ(g_RollbackCurrentInputs[0].ReadBits(c.key, &position), c.packed) << c.key;
        EXPECT_EQ(position, c.bits);
        // Most significant bit first, from bit 0 of byte 0.
        EXPECT_EQ((g_RollbackCurrentInputs[0].bytes[0] & 1) != 0, ((c.packed >> (c.bits - 1)) & 1) != 0) << c.key;
        EXPECT_FLOAT_EQ(Member(RollbackInput_GetPlayerInput(0, false), "v"), c.read) << c.key;
    }
}

TEST_F(RollbackInputTest, BadDefinitionsRaiseTheirErrors) {
    RValue integer;
    integer.flags = 0;
    RValue_InitInt32(&integer, 32);
    VXObjectBase* withInteger = NewStruct();
    withInteger->AddNamedValue("fire", &integer, 0);
    struct Case {
        const char* name;
        VXObjectBase* definition;
        std::string error;
    };
    const Case cases[] = {
        {"one label twice", Definition({{"a", {32, 32}}}), "Input definition contains constant 32 twice which is not allowed."},
        {"two labels", Definition({{"a", {65}}, {"b", {65}}}),
         "Input definition contains constant 65 twice which is not allowed."},
        {"integer kind", withInteger, "Input definition with label fire is not a real value or array of reals."},
        {"empty", VXObjectBase_Create(0, VALUE_UNSET, 0), "Empty input definition."},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorFrom([&] { RollbackInput_Define(c.definition); }), c.error) << c.name;
    // An empty array adds nothing.
    RollbackInput_Define(Definition({{"none", {}}, {"x", {88}}}, true));
    EXPECT_EQ(Keys(), (std::vector<int32_t>{88}));
    EXPECT_EQ(g_RollbackInputSize, 1);
}

TEST_F(RollbackInputTest, PlayerIdsOutsideThePlayersAreRefused) {
    RollbackInput_SetDefaultDefinition();
    RollbackInput_ResizeBuffers(2);
    EXPECT_EQ(ErrorFrom([] { RollbackInput_GetPlayerInput(2, false); }), "Input player_id 2 is out of range.");
    EXPECT_EQ(ErrorFrom([] { RollbackInput_GetPlayerInput(-1, false); }), "Input player_id -1 is out of range.");
    ErrorSuppressed = true;
    VXObjectBase* empty = RollbackInput_GetPlayerInput(2, false);
    EXPECT_EQ(empty->m_members, nullptr);
    ErrorSuppressed = false;
}

TEST_F(RollbackInputTest, MockInputsComeFromThisMachineOnlyInTheSyncTest) {
    RollbackInput_SetDefaultDefinition();
    VXObjectBase* mock = NewStruct();
    mock->AddNamedReal("fire", 88, 0);
    RollbackInput_DefineMock(1, mock);
    EXPECT_EQ(Lines("Pushing").back(), "Pushing 'fire' with keycode '88' to mock input definition for player_id 1.\n");
    RollbackInput_ResizeBuffers(2);
    g_FrameInput.keyDown[88] = 1;
    g_FrameInput.keyPressed[88] = 1;
    VXObjectBase* synced = RollbackInput_GetPlayerInput(1, false);
    EXPECT_EQ(Member(synced, "fire"), -999) << "no such label without the mock";
    EXPECT_EQ(Member(synced, "x"), 0) << "player 1's synchronised input holds nothing";
    VXObjectBase* mocked = RollbackInput_GetPlayerInput(1, true);
    EXPECT_EQ(Member(mocked, "fire"), 1);
    EXPECT_EQ(Member(mocked, "fire_pressed"), 1);
    EXPECT_EQ(Member(mocked, "fire_released"), 0);
    EXPECT_EQ(Member(RollbackInput_GetPlayerInput(0, true), "fire"), -999) << "only player 1 has a mock";
    EXPECT_EQ(ErrorFrom([] { RollbackInput_DefineMock(3, VXObjectBase_Create(0, VALUE_UNSET, 0)); }),
              "Empty mock input definition for player_id 3.");
    RollbackInput_Reset();
    EXPECT_TRUE(g_RollbackMockInputs.empty());
    EXPECT_EQ(g_RollbackInputPlayers, 0);
    EXPECT_EQ(g_RollbackInputDefinition.size(), 12u) << "the definition stays";
}

TEST_F(RollbackInputTest, BuffersKeepTheirBytesUnlessTheSizeChanges) {
    RollbackInput_SetDefaultDefinition();
    RollbackInput_ResizeBuffers(2);
    EXPECT_EQ(g_RollbackLastInputs.Size(), 4u);
    g_RollbackLastInputs.bytes = {1, 2, 3, 4};
    RollbackInput_ResizeBuffers(2);
    EXPECT_EQ(g_RollbackLastInputs.bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    g_RollbackNewInputs.bytes = {5, 6, 7, 8};
    RollbackInput_AdvanceFrame();
    EXPECT_EQ(g_RollbackPreviousInputs[1].bytes, (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(g_RollbackCurrentInputs[1].bytes, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(g_RollbackLastInputs.bytes, (std::vector<uint8_t>{5, 6, 7, 8}));
    RollbackInput_ResizeBuffers(3);
    EXPECT_EQ(g_RollbackLastInputs.bytes, std::vector<uint8_t>(6, 0));
}

TEST_F(RollbackInputTest, DefinitionsTooLargeForASessionAreRefused) {
    VXObjectBase* big = NewStruct();
    std::vector<double> keys;
    for (int32_t k = 1; k <= 240; ++k) keys.push_back(k + 5);
    SetArray(big, "many", keys);
    RollbackInput_Define(big);
    EXPECT_EQ(g_RollbackInputSize, 30);
    EXPECT_TRUE(RollbackInput_CheckSize());
    g_RollbackInputDefinition.clear();
    keys.push_back(300);
    SetArray(big, "many", keys);
    RollbackInput_Define(big);
    EXPECT_EQ(g_RollbackInputSize, 31);
    EXPECT_EQ(ErrorFrom([] { RollbackInput_CheckSize(); }),
              "Rollback input definition needs 31 bytes per player, more than the 30 bytes a session can carry.");
}

} // namespace
