// Value records, the global-variable snapshot and the pointer-key helpers.
#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/VM_Keys.h"
#include "Files/Support/Support_Stream.h"
#include "runner/Files/Code/VmFixture.h"

namespace {

std::vector<uint8_t> Record(const RValue* v) {
    ByteStream stream;
    WriteValue(&stream, v);
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Position());
}

using Bytes = std::vector<uint8_t>;

TEST_F(VmTest, ValueRecordsByKind) {
    Value s, empty, array, nested, i32, real, undef, st;
    RValue_SetString(&s.v, "h\xC3\xA9llo"); // 6 UTF-8 bytes
    EXPECT_EQ(Record(&s.v), (Bytes{1, 0, 0, 0, 6, 0, 0, 0, 'h', 0xC3, 0xA9, 'l', 'l', 'o'}));
    empty.v.kind = VALUE_STRING;
    empty.v.str = nullptr;
    EXPECT_EQ(Record(&empty.v), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    RValue_MakeNewArray(&array.v);
    EXPECT_EQ(Record(&array.v), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
    RValue_MakeNewArray(&nested.v);
    RValue* inner = RValue_ArrayElementForWrite(&nested.v, 0);
    RValue_MakeNewArray(inner);
    RValue_InitInt32(RValue_ArrayElementForWrite(inner, 0), 9);
    EXPECT_EQ(Record(&nested.v), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0}));
    RValue_InitReal(&real.v, 1.0);
    Bytes expectReal{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(Record(&real.v), expectReal);
    EXPECT_EQ(Record(&undef.v), (Bytes{5, 0, 0, 0}));
    RValue_NewPlainStruct(&st.v);
    EXPECT_EQ(Record(&st.v), (Bytes{6, 0, 0, 0}));
}

class SnapshotTest : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        DeclaredGlobalCount = 3;
    }
    RValue* Global(const char* name) { return GlobalObject->GetOrAddOwnMember(Variable_SlotForName(name)); }
};

TEST_F(SnapshotTest, RoundTripsFlagsAndMembers) {
    GlobalFlags[100] = 1;
    RValue_AssignReal(Global("score"), 12);
    RValue_SetString(Global("title"), "x");
    IBuffer buffer(64, eBuffer_Grow, 1);
    Globals_SaveToBuffer(&buffer);
    RValue_AssignReal(Global("score"), 0);
    GlobalFlags[100] = 0;
    buffer.Seek(0, 0);
    ASSERT_TRUE(Globals_LoadFromBuffer(&buffer, false));
    EXPECT_EQ(Global("score")->real, 12);
    EXPECT_STREQ(RValue_StringOrEmpty(Global("title")), "x");
    EXPECT_EQ(GlobalFlags[100], 1);
    EXPECT_EQ(GlobalFlagsCount, GLOBAL_FLAGS_SIZE);
}

TEST_F(SnapshotTest, AnotherBuildIsRefused) {
    IBuffer buffer(64, eBuffer_Grow, 1);
    Globals_SaveToBuffer(&buffer);
    DeclaredGlobalCount = 4;
    buffer.Seek(0, 0);
    EXPECT_EQ(ErrorFrom([&] { Globals_LoadFromBuffer(&buffer, false); }), "Save game format has changed");
    ErrorSuppressed = true;
    buffer.Seek(0, 0);
    EXPECT_FALSE(Globals_LoadFromBuffer(&buffer, false));
}

TEST_F(SnapshotTest, WithoutKeepObjectsStructGlobalsStay) {
    Struct held;
    RValue_Copy(Global("thing"), &held.v);
    IBuffer buffer(64, eBuffer_Grow, 1);
    Globals_SaveToBuffer(&buffer);
    buffer.Seek(0, 0);
    ASSERT_TRUE(Globals_LoadFromBuffer(&buffer, false));
    EXPECT_EQ(Global("thing")->obj, *held);
    buffer.Seek(0, 0);
    ASSERT_TRUE(Globals_LoadFromBuffer(&buffer, true));
    EXPECT_EQ(RValue_Kind(Global("thing")), VALUE_OBJECT);
}

TEST_F(SnapshotTest, DamagedFlagCountIsRefused) {
    IBuffer buffer(64, eBuffer_Grow, 1);
    RValue n;
    n.flags = 0;
    RValue_InitReal(&n, 3);
    buffer.Write(eBuffer_S32, &n);
    RValue_InitReal(&n, 0x7FFFFFFF);
    buffer.Write(eBuffer_S32, &n);
    buffer.Seek(0, 0);
    ErrorSuppressed = true;
    EXPECT_FALSE(Globals_LoadFromBuffer(&buffer, false));
}

// Saved-game values: arrays nested past the record depth are written as empty arrays, and a
// forged nesting of any depth reads back no deeper, without recursing through the stack.
TEST_F(VmTest, BufferValuesStopAtTheRecordDepth) {
    auto depthOf = [](const RValue* v) {
        int32_t depth = 0;
        while (RValue_Kind(v) == VALUE_ARRAY && v->arr && v->arr->length > 0) {
            v = &v->arr->items[0];
            ++depth;
        }
        return depth;
    };
    Value deep;
    RValue_MakeNewArray(&deep.v);
    RValue* at = &deep.v;
    for (int32_t k = 0; k < VALUE_RECORD_MAX_DEPTH + 10; ++k) {
        at = RValue_ArrayElementForWrite(at, 0);
        RValue_MakeNewArray(at);
    }
    IBuffer buffer(64, eBuffer_Grow, 1);
    RValue_WriteToBuffer(&deep.v, &buffer);
    buffer.Seek(0, 0);
    Value back;
    RValue_ReadFromBuffer(&back.v, &buffer);
    EXPECT_EQ(depthOf(&back.v), VALUE_RECORD_MAX_DEPTH);
    EXPECT_EQ(buffer.m_Position, buffer.m_UsedSize);

    std::vector<uint8_t> forged;
    for (int32_t k = 0; k < 200000; ++k) forged.insert(forged.end(), {2, 0, 0, 0, 1, 0, 0, 0});
    IBuffer in(int32_t(forged.size()), eBuffer_Fixed, 1);
    std::memcpy(in.m_pData, forged.data(), forged.size());
    Value read;
    RValue_ReadFromBuffer(&read.v, &in);
    EXPECT_LE(depthOf(&read.v), VALUE_RECORD_MAX_DEPTH);
}

TEST(PointerKeys, HashAndRelease) {
    EXPECT_EQ(Hash_Pointer(reinterpret_cast<void*>(0x1000)), 17u);
    EXPECT_EQ(Hash_Pointer(nullptr), 1u);
    int a = 0, b = 0;
    EXPECT_TRUE(Hash_ComparePointer(&a, &a));
    EXPECT_FALSE(Hash_ComparePointer(&a, &b));
    MemoryManager_Startup();
    void* block = MemoryManager_Alloc(32, "test", __LINE__, false);
    FreeOwnedPointer(block);
    EXPECT_NE(block, nullptr); // the variable keeps its value
}

} // namespace
