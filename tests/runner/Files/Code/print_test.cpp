#include <cmath>
#include <limits>
#include <string>

#include "Files/Code/Code_RefTypes.h"
#include "Platform/MemoryManager.h"
#include "runner/RuntimeFixture.h"

namespace {

class PrintTest : public RuntimeTest {};

std::string Print(const RValue* v) {
    char* text = RValue_PrintToNewText(v);
    std::string result = text ? text : "<null>";
    MemoryManager_Free(text);
    return result;
}

TEST_F(PrintTest, Reals) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {5.0, "5"},
        {2.5, "2.50"},
        {-0.126, "-0.13"},
        {1e20, "100000000000000000000.00"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {9223372036854775808.0, "9223372036854775808.00"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        Value v;
        RValue_InitReal(&v.v, c.value);
        EXPECT_EQ(Print(&v.v), c.text);
    }
}

TEST_F(PrintTest, OtherKinds) {
    Value v;
    EXPECT_EQ(Print(&v.v), "undefined");
    RValue_InitInt32(&v.v, -7);
    EXPECT_EQ(Print(&v.v), "-7");
    RValue_InitInt64(&v.v, 1LL << 40);
    EXPECT_EQ(Print(&v.v), "1099511627776");
    RValue_InitBool(&v.v, 1);
    EXPECT_EQ(Print(&v.v), "1");
    v.v.kind = VALUE_PTR;
    v.v.ptr = nullptr;
    EXPECT_EQ(Print(&v.v), "null");
    v.v.kind = VALUE_REF;
    v.v.v64 = Ref_MakePayload(0x2000002, 12);
    EXPECT_EQ(Print(&v.v), "ref ds_map 12");
    v.v.v64 = Ref_MakePayload(0x1000001, 4); // an asset without a name prints its index
    EXPECT_EQ(Print(&v.v), "ref sprite 4");
    v.v.kind = VALUE_NULL;
    EXPECT_EQ(Print(&v.v), "");
    RValue_InitObject(&v.v, nullptr);
    EXPECT_EQ(Print(&v.v), "null");
    RValue_SetString(&v.v, "a");
    EXPECT_EQ(Print(&v.v), "a");
}

TEST_F(PrintTest, ArraysQuoteTheirStrings) {
    Value v;
    RValue_SetString(RValueArray_ElementForWrite(&v.v, 0), "a");
    RValue_InitReal(RValueArray_ElementForWrite(&v.v, 1), 1);
    EXPECT_EQ(Print(&v.v), "[ \"a\",1 ]");

    Value outer;
    RValue_Assign(RValueArray_ElementForWrite(&outer.v, 0), &v.v);
    EXPECT_EQ(Print(&outer.v), "[ [ \"a\",1 ] ]");
}

TEST_F(PrintTest, RecursiveArray) {
    Value v;
    RValue* slot = RValueArray_ElementForWrite(&v.v, 0);
    RValue_Assign(slot, &v.v);
    EXPECT_EQ(Print(&v.v), "[ \"Warning: recursive array found\" ]");
}

TEST_F(PrintTest, UnsetIsAnErrorAndLeavesThePrinterClean) {
    Value v;
    RValue_InitUnset(RValueArray_ElementForWrite(&v.v, 1));
    EXPECT_EQ(ErrorFrom([&] { Print(&v.v); }), "STRING argument is unset");
    // The depths and the visited set were unwound: the same array prints its warning-free form
    // again and a lone string is not quoted.
    RValue_InitReal(&v.v.arr->items[1], 3);
    EXPECT_EQ(Print(&v.v), "[ 0,3 ]");
    Value s;
    RValue_SetString(&s.v, "plain");
    EXPECT_EQ(Print(&s.v), "plain");
}

TEST_F(PrintTest, BufferGrowsFromEmpty) {
    char* base = nullptr;
    char* cursor = nullptr;
    int capacity = 0;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        PrintBuffer_AppendText(&cursor, &base, &capacity, "xyz");
        expected += "xyz";
    }
    EXPECT_EQ(std::string(base), expected);
    EXPECT_EQ(cursor - base, 3000);
    MemoryManager_Free(base);
}

} // namespace
