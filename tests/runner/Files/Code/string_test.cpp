#include <cstring>

#include "runner/RuntimeFixture.h"

namespace {

class StringTest : public RuntimeTest {};

TEST_F(StringTest, RecordsShareAndFree) {
    Value a, b;
    RValue_SetString(&a.v, "shared");
    EXPECT_EQ(a.v.str->refCount, 1);
    EXPECT_EQ(RValueString_Length(a.v.str), 6u);
    RValue_Assign(&b.v, &a.v);
    EXPECT_EQ(a.v.str, b.v.str);
    EXPECT_EQ(a.v.str->refCount, 2);
    RValue_AssignReal(&b.v, 0.0);
    EXPECT_EQ(a.v.str->refCount, 1);

    Value none;
    RValue_SetString(&none.v, nullptr);
    EXPECT_EQ(none.v.str->text, nullptr);
    EXPECT_EQ(RValueString_Length(none.v.str), 0u);
    EXPECT_STREQ(RValue_StringOrEmpty(&none.v), "");
}

TEST_F(StringTest, ConstantsAreNeverFreed) {
    static const char kLiteral[] = "literal";
    Value v;
    RValue_InitConstString(&v.v, kLiteral);
    EXPECT_EQ(v.v.str->text, kLiteral);
    EXPECT_EQ(v.v.str->length, 7u | RVALUESTRING_CONST_BIT);
    EXPECT_EQ(RValueString_Length(v.v.str), 7u);

    // A record copy shares the text; releasing it frees the record but not the constant text.
    Value copy;
    RValue_SetStringRecordCopy(&copy.v, v.v.str);
    EXPECT_NE(copy.v.str, v.v.str);
    EXPECT_EQ(copy.v.str->text, kLiteral);
}

TEST_F(StringTest, ConcatMakesANewRecordAndReleasesTheLeft) {
    Value left, empty;
    RValue_SetString(&left.v, "abc");
    RValue_SetString(&empty.v, "");
    RValueString* old = left.v.str;
    old->refCount++; // a second holder keeps the old record observable
    RValue_ConcatString(&left.v, &empty.v);
    EXPECT_NE(left.v.str, old);
    EXPECT_STREQ(left.v.str->text, "abc");
    EXPECT_EQ(old->refCount, 1);
    RValueString_Release(old);

    Value right;
    RValue_SetString(&right.v, "def");
    RValue_ConcatString(&left.v, &right.v);
    EXPECT_STREQ(left.v.str->text, "abcdef");
    EXPECT_EQ(RValueString_Length(left.v.str), 6u);
    RValue_ConcatString(&left.v, &left.v); // with itself
    EXPECT_STREQ(left.v.str->text, "abcdefabcdef");

    Value nothing; // undefined on the left contributes no text
    RValue_ConcatString(&nothing.v, &right.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&nothing.v), "def");
}

TEST_F(StringTest, Repeat) {
    struct Case {
        double count;
        const char* text;
        const char* expected;
    } cases[] = {{3, "ab", "ababab"}, {0, "ab", ""}, {-2, "ab", ""}, {4, "", ""}, {1, "x", "x"}};
    for (const Case& c : cases) {
        Value n, s;
        RValue_InitReal(&n.v, c.count);
        RValue_SetString(&s.v, c.text);
        RValue_RepeatString(&n.v, &s.v);
        ASSERT_EQ(RValue_Kind(&n.v), VALUE_STRING);
        EXPECT_STREQ(RValue_StringOrEmpty(&n.v), c.expected) << c.count << " x " << c.text;
    }
    Value n, notString;
    RValue_InitReal(&n.v, 5);
    RValue_RepeatString(&n.v, &notString.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&n.v), "");
}

TEST_F(StringTest, RepeatGrowsToLongTexts) {
    Value n, s;
    RValue_InitReal(&n.v, 10000);
    RValue_SetString(&s.v, "0123456789");
    RValue_RepeatString(&n.v, &s.v);
    ASSERT_EQ(RValueString_Length(n.v.str), 100000u);
    EXPECT_EQ(std::strncmp(n.v.str->text + 99990, "0123456789", 10), 0);
}

} // namespace
