// Virtual keys: touches and the mouse sent through the window procedure press keys and mouse
// buttons through the step's hit test; the built-ins and the saved-game block.
#include <initializer_list>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "InputWindowFixture.h"
#include "runner/RuntimeFixture.h"

namespace hw = host::window;

namespace {

constexpr int kKeyA = 'A', kKeyB = 'B';

class VirtualKeyTest : public RuntimeTest, protected InputWindow {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Open();
        int32_t id = -1;
        if (!Function_Find("virtual_key_add", &id)) VirtualKey_RegisterBuiltins();
        IO_Init();
        Step();
    }
    void TearDown() override {
        Close();
        RuntimeTest::TearDown();
    }

    static double Call(const char* name, std::initializer_list<double> numbers) {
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
        return RValue_Kind(&result.v) == VALUE_REAL ? result.v.real : 0.0;
    }
    static double Add(int x, int y, int w, int h, int key) { return Call("virtual_key_add", {double(x), double(y), double(w), double(h), double(key)}); }
    static void Touch(uint32_t message, int id, int x, int y) { Pointer(message, id, x, y); }
    struct KeyState {
        int down, pressed, released;
        bool operator==(const KeyState&) const = default;
    };
    static KeyState Key(int key) { return {IO_KeyDown(key), IO_KeyPressed(key), IO_KeyReleased(key)}; }
};

TEST_F(VirtualKeyTest, ATouchHeldInAKeyPressesHoldsAndReleasesIt) {
    ASSERT_EQ(Add(10, 10, 50, 40, kKeyA), 1);
    Touch(hw::kMsgPointerDown, 5, 20, 20);
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{1, 1, 0}));
    Step();  // the touch stays still: the next snapshot brings it again
    EXPECT_EQ(Key(kKeyA), (KeyState{1, 0, 0}));
    Touch(hw::kMsgPointerUpdate, 5, 59, 49);  // the last pixel inside
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{1, 0, 0}));
    Touch(hw::kMsgPointerUpdate, 5, 60, 49);  // right edge is outside
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{0, 0, 1}));
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{0, 0, 0}));

    // Lifting inside: released the step after.
    Touch(hw::kMsgPointerUpdate, 5, 30, 30);
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{1, 1, 0}));
    Touch(hw::kMsgPointerUp, 5, 30, 30);
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{0, 0, 1}));
}

TEST_F(VirtualKeyTest, TwoTouchesAndTheMouseOnOneKeyCountOnce) {
    ASSERT_EQ(Add(0, 0, 100, 100, kKeyB), 1);
    Touch(hw::kMsgPointerDown, 1, 10, 10);
    Touch(hw::kMsgPointerDown, 2, 90, 90);
    LeftButton(true, 50, 50);
    Step();
    EXPECT_EQ(Key(kKeyB), (KeyState{1, 1, 0}));
    Touch(hw::kMsgPointerUp, 1, 10, 10);
    Step();
    EXPECT_EQ(Key(kKeyB), (KeyState{1, 0, 0})) << "still held by the other touch";
    Touch(hw::kMsgPointerUp, 2, 90, 90);
    LeftButton(false, 50, 50);
    Step();
    EXPECT_EQ(Key(kKeyB), (KeyState{0, 0, 1}));
}

TEST_F(VirtualKeyTest, OnlyTheFirst32SlotsRespond) {
    for (int i = 0; i < 41; ++i) ASSERT_EQ(Add(200, 0, 10, 10, kKeyB), i + 1);
    for (int i = 0; i < 40; ++i) Call("virtual_key_delete", {double(i + 1)});
    ASSERT_EQ(Add(0, 0, 100, 100, kKeyA), 1) << "the first free slot";
    Call("virtual_key_delete", {1});
    // Handle 41 is slot 40, over the whole window now.
    g_VirtualKeys[40] = {kVirtualKeyInUse, 40, 0, 0, 320, 240, 320, 240, 0, 0, kKeyA, 0};
    Touch(hw::kMsgPointerDown, 1, 10, 10);
    Step();
    EXPECT_EQ(Key(kKeyA), (KeyState{0, 0, 0}));
}

TEST_F(VirtualKeyTest, KeyCodeZeroDrivesTheMouseButtonItNames) {
    ASSERT_EQ(Add(0, 0, 100, 100, 0), 1);
    Touch(hw::kMsgPointerDown, 1, 10, 10);
    Step();
    // Button 1 of device 0 is the touch itself; the key adds nothing.
    for (int b = 2; b <= kMouseButtons; ++b)
        EXPECT_EQ(IO_MouseButtonPressed(b, 0) + IO_MouseButtonDown(b, 0), 0) << "button 0, as virtual_key_add leaves it";
    Touch(hw::kMsgPointerUp, 1, 10, 10);
    Step();

    g_VirtualKeys[0].button = 2;
    Touch(hw::kMsgPointerDown, 1, 10, 10);
    Step();
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    Step();
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
    Touch(hw::kMsgPointerUp, 1, 10, 10);
    Step();
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
}

TEST_F(VirtualKeyTest, BuiltinsRefuseHandlesOutsideTheTable) {
    for (double handle : {0.0, -1.0, 129.0})
        for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"})
            EXPECT_EQ(ErrorFrom([&] { Call(name, {handle}); }), "Illegal virtual key handle") << name << handle;
    ASSERT_EQ(Add(1, 2, 3, 4, kKeyA), 1);
    Call("virtual_key_show", {1});
    EXPECT_EQ(g_VirtualKeys[0].flags, kVirtualKeyInUse | kVirtualKeyShown);
    Call("virtual_key_hide", {1});
    EXPECT_EQ(g_VirtualKeys[0].flags, kVirtualKeyInUse);
    EXPECT_EQ(g_VirtualKeys[0].right, 4);
    EXPECT_EQ(g_VirtualKeys[0].bottom, 6);
    for (int i = 1; i < kVirtualKeySlots; ++i) Add(0, 0, 1, 1, kKeyA);
    EXPECT_EQ(Add(0, 0, 1, 1, kKeyA), -1) << "every slot in use";
    IO_VirtualKeysDisableAll();
    EXPECT_EQ(IO_VirtualKeyFindFree(), 0);
}

TEST_F(VirtualKeyTest, TheSavedGameBlockRoundTripsAndRefusesWhatItCannotHold) {
    Add(5, 6, 7, 8, kKeyA);
    Add(9, 10, 11, 12, kKeyB);
    Call("virtual_key_show", {2});
    IBuffer saved(64, eBuffer_Grow, 1);
    IO_SaveToGameSave(&saved);
    EXPECT_EQ(saved.m_UsedSize, 8 + kVirtualKeySlots * 44);
    std::vector<VirtualKey> before(g_VirtualKeys, g_VirtualKeys + kVirtualKeySlots);

    IO_VirtualKeysDisableAll();
    saved.Seek(0, 0);
    ASSERT_TRUE(IO_LoadFromGameSave(&saved));
    EXPECT_EQ(std::memcmp(before.data(), g_VirtualKeys, sizeof(VirtualKey) * kVirtualKeySlots), 0);

    // Refused blocks change nothing: another marker, too many slots, one cut short.
    // A fixed buffer of exactly the block's bytes, so that reading past them fails.
    auto block = [](std::initializer_list<int32_t> words, int32_t extraBytes) {
        std::vector<uint8_t> bytes;
        for (int32_t w : words)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
        bytes.resize(bytes.size() + size_t(extraBytes), 1);
        if (bytes.empty()) bytes.push_back(0);
        auto* b = new IBuffer(int32_t(bytes.size()), eBuffer_Fixed, 1);
        b->WriteBlock(1, bytes.data(), int32_t(bytes.size()));
        b->Seek(0, 0);
        return b;
    };
    IO_VirtualKeysDisableAll();
    for (IBuffer* b : {block({855, 1}, 44), block({854, 129}, 44 * 129), block({854, 2}, 44 + 43), block({}, 0)}) {
        EXPECT_FALSE(IO_LoadFromGameSave(b));
        EXPECT_EQ(IO_VirtualKeyFindFree(), 0);
        EXPECT_EQ(g_VirtualKeyCount, kVirtualKeySlots);
        delete b;
    }
    // A smaller table loads and becomes the slot count.
    // The s16 flags 1 and index 0 share the first word.
    IBuffer* one = block({854, 1, 1, 1, 2, 3, 4, 2, 2, 0, 0, kKeyA, 0}, 0);
    EXPECT_TRUE(IO_LoadFromGameSave(one));
    EXPECT_EQ(g_VirtualKeyCount, 1);
    EXPECT_EQ(g_VirtualKeys[0].keyCode, kKeyA);
    EXPECT_EQ(Add(0, 0, 1, 1, kKeyA), -1) << "the one slot is in use";
    delete one;
}

} // namespace
