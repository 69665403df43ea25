// The hexadecimal text forms: worked bytes, the older versions and map form, and the refusal of
// malformed texts (which leave the structure as a wrong version does).
#include <string>

#include "Files/Code/Code_Record.h"
#include "Files/Support/Support_Stream.h"
#include "runner/Files/Support/DsFixture.h"

namespace {

using TextTest = DsTest;

// Little-endian hex of an int32, as the texts hold it.
std::string I(int32_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
const std::string kOne = "000000000000F03F", kTwo = "0000000000000040";
std::string RealRecord(const std::string& bits) { return I(0) + bits; }

TEST_F(TextTest, WorkedBytes) {
    CDS_List empty;
    EXPECT_EQ(HexText(empty.WriteToString()), "2F01000000000000");
    RValue one = R(1);
    empty.Add(&one);
    ASSERT_TRUE(empty.ReadFromString("2F01000000000000", false));
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.m_capacity, 0);

    CDS_Map map;
    RValue two = R(2);
    map.Add(&one, &two);
    EXPECT_EQ(HexText(map.WriteToString()), "93010000" + I(1) + RealRecord(kOne) + RealRecord(kTwo));

    CDS_List list;
    Str ab("ab");
    list.Add(&one);
    list.Add(&ab.v);
    EXPECT_EQ(HexText(list.WriteToString()), "2F010000" + I(2) + RealRecord(kOne) + I(1) + I(2) + "6162");

    // The same map writes the same text on every run: the order is the buckets', not memory's.
    CDS_Map keyed;
    Str abc("abc");
    keyed.Add(&abc.v, &one);
    EXPECT_EQ(HexText(keyed.WriteToString()), "93010000" + I(1) + I(1) + I(3) + "616263" + RealRecord(kOne));
}

TEST_F(TextTest, MapsRoundTripInBucketOrder) {
    CDS_Map map;
    RValue k1 = R(1), k2 = R(2), v = R(5);
    map.Add(&k1, &v);
    map.Add(&k2, &v);
    std::string text = HexText(map.WriteToString());
    EXPECT_EQ(text, "93010000" + I(2) + RealRecord(kTwo) + RealRecord("0000000000001440") + RealRecord(kOne) +
                        RealRecord("0000000000001440"));
    CDS_Map back;
    ASSERT_TRUE(back.ReadFromString(text.c_str()));
    EXPECT_EQ(HexText(back.WriteToString()), text);

    // The older form: flag, key, value; 3 means two strings.
    ASSERT_TRUE(back.ReadFromString("3:41:42"));
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(Text(&back.FindFirst()->key), "A");
    EXPECT_EQ(Text(&back.FindFirst()->value), "B");
    ASSERT_TRUE(back.ReadFromString("0:3FF0000000000000:3FF0,1:41:4000000000000000"));
    EXPECT_EQ(back.Size(), 2);
    for (const char* bad : {"0:3ff0:3FF0", "1:414:3FF0", "0:3FF000000000000000:0", "0:3FF0", "0:3FF0:3FF0;"}) {
        EXPECT_FALSE(back.ReadFromString(bad)) << bad;
        EXPECT_EQ(back.Size(), 0) << bad;
    }
}

TEST_F(TextTest, GridColumnOrderAndQueueSlotsBeforeHead) {
    CDS_Grid grid(2, 3);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) {
            RValue v = R(10 * x + y);
            grid.StoreCell(x, y, &v);
        }
    std::string text = HexText(grid.WriteToString());
    std::string expect = "5B020000" + I(2) + I(3);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) {
            ByteStream s(0);
            RValue v = R(10 * x + y);
            WriteValue(&s, &v);
            char* hex = nullptr;
            s.ToHexText(&hex);
            expect += HexText(hex);
        }
    EXPECT_EQ(text, expect);
    CDS_Grid back(0, 0);
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    EXPECT_EQ(back.Cell(1, 2)->real, 12);

    CDS_Queue q;
    for (int i = 0; i < 3; ++i) {
        RValue v = R(i + 1);
        q.Enqueue(&v);
    }
    q.Dequeue()->real = 0; // as the built-in leaves it
    CDS_Queue copy;
    ASSERT_TRUE(copy.ReadFromString(HexText(q.WriteToString()).c_str(), false));
    EXPECT_EQ(copy.m_head, 1);
    EXPECT_EQ(copy.m_tail, 3);
    EXPECT_EQ(copy.m_capacity, 16);
    EXPECT_EQ(copy.Head()->real, 2);
}

TEST_F(TextTest, OlderVersionsAndUnsupportedKinds) {
    // Version 402: a first count of 1 marks a flat array; any other count is rows.
    std::string text = "92010000" + I(2) + RealRecord(kOne) + I(2) + I(1) + I(2) + RealRecord(kOne) + RealRecord(kTwo) +
                       RealRecord(kTwo) + I(2) + I(2) + I(1) + RealRecord(kOne) + I(0);
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString(text.c_str()));
    RValue k1 = R(1), k2 = R(2);
    RValue* flat = &map.Find(&k1)->value;
    ASSERT_EQ(RValue_Kind(flat), VALUE_ARRAY);
    EXPECT_EQ(flat->arr->length, 2);
    EXPECT_EQ(flat->arr->items[1].real, 2);
    RValue* rows = &map.Find(&k2)->value;
    ASSERT_EQ(rows->arr->length, 2);
    EXPECT_EQ(rows->arr->items[0].arr->length, 1);
    EXPECT_EQ(rows->arr->items[1].arr->length, 0);

    // A struct is written as its kind alone and reads back undefined; what follows stays in step.
    CDS_List list;
    Struct s;
    RValue one = R(1);
    list.Add(&s.v);
    list.Add(&one);
    testing::internal::CaptureStdout();
    std::string written = HexText(list.WriteToString());
    EXPECT_EQ(written, "2F010000" + I(2) + I(6) + RealRecord(kOne));
    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(written.c_str(), false));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Attempting to WriteValue for unsupported type 6"), std::string::npos);
    EXPECT_NE(out.find("Attempting to ReadValue for unsupported type 6"), std::string::npos);
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(back.GetItem(1)->real, 1);

    // Legacy values: kind, real, string, read as the string.
    ASSERT_TRUE(back.ReadFromString(("2F010000" + I(1) + RealRecord(kOne) + I(2) + "6869").c_str(), true));
    EXPECT_EQ(Text(back.GetItem(0)), "hi");
    // The first form keeps plain kinds with a zero payload, and gives undefined for pointers and marks.
    ASSERT_TRUE(back.ReadFromString(("2D010000" + I(3) + I(7) + I(3) + I(int32_t(0x80000000))).c_str(), false));
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_INT32);
    EXPECT_EQ(back.GetItem(1)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(back.GetItem(2)->kind, VALUE_UNDEFINED);
    // A text cut short reads its missing values as real 0.
    ASSERT_TRUE(back.ReadFromString(("2F010000" + I(2) + I(0) + "0000").c_str(), false));
    ASSERT_EQ(back.Size(), 2);
    EXPECT_EQ(back.GetItem(1)->kind, VALUE_REAL);
    EXPECT_EQ(back.GetItem(1)->real, 0);
}

std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += I(2) + I(1);
    return s + I(2) + I(0);
}

TEST_F(TextTest, MalformedTextsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case lists[] = {
        {"wrong version", "2C01000000000000"},
        {"negative count", "2F010000" + I(-1)},
        {"count beyond the data", "2F010000" + I(1000)},
        {"negative string length", "2F010000" + I(1) + I(1) + I(-4)},
        {"array beyond the data", "2F010000" + I(1) + I(2) + I(100000)},
        {"nesting too deep", "2F010000" + I(1) + Nested(VALUE_RECORD_MAX_DEPTH + 1)},
    };
    CDS_List list;
    RValue keep = R(7);
    list.Add(&keep);
    for (const Case& c : lists) {
        EXPECT_FALSE(list.ReadFromString(c.text.c_str(), false)) << c.what;
        ASSERT_EQ(list.Size(), 1) << c.what;
        EXPECT_EQ(list.GetItem(0)->real, 7) << c.what;
    }
    EXPECT_TRUE(list.ReadFromString(("2F010000" + I(1) + Nested(VALUE_RECORD_MAX_DEPTH)).c_str(), false));

    CDS_Queue q;
    q.Enqueue(&keep);
    for (const std::string& text : {"CB000000" + I(1) + I(2) + I(4), "CB000000" + I(5) + I(0) + I(4),
                                    "CB000000" + I(0) + I(-1) + I(4), "CB000000" + I(0) + I(0) + I(-4)}) {
        EXPECT_FALSE(q.ReadFromString(text.c_str(), false)) << text;
        EXPECT_EQ(q.Size(), 1);
    }
    CDS_Grid g(1, 1);
    g.StoreCell(0, 0, &keep);
    for (const std::string& text : {"5B020000" + I(-1) + I(-1), "5B020000" + I(65536) + I(65536), "5B020000" + I(4) + I(4)}) {
        EXPECT_FALSE(g.ReadFromString(text.c_str(), false)) << text;
        EXPECT_EQ(g.Cell(0, 0)->real, 7);
    }
    CDS_Map map;
    map.Add(&keep, &keep);
    EXPECT_FALSE(map.ReadFromString(("93010000" + I(-1)).c_str()));
    EXPECT_EQ(map.Size(), 0);
    EXPECT_FALSE(map.ReadFromString("x"));
    EXPECT_FALSE(map.ReadFromString(nullptr));
}

TEST_F(TextTest, WritingAnArrayThatHoldsItselfStops) {
    Value array;
    RValue_MakeNewArray(&array.v);
    RValue* slot = RValue_ArrayElementForWrite(&array.v, 0);
    RValue_Copy(slot, &array.v);
    ByteStream s(0);
    WriteValue(&s, &array.v);
    EXPECT_LT(s.Position(), 8 * (VALUE_RECORD_MAX_DEPTH + 2));
    char* hex = nullptr;
    s.ToHexText(&hex);
    CDS_List back; // what the writer cut, the reader takes
    EXPECT_TRUE(back.ReadFromString(("2F010000" + I(1) + HexText(hex)).c_str(), false));
    RValue_AssignUndefined(slot); // break the cycle so the test frees the array
}

} // namespace
