#include <cmath>

#include "runner/RuntimeFixture.h"

namespace {

class ParseTest : public RuntimeTest {};

struct NumberCase {
    const char* text;
    bool strict;
    bool ok;
    double value;
};

TEST_F(ParseTest, ParseNumber) {
    const NumberCase cases[] = {
        {"12", true, true, 12},        {"  -3.5", true, true, -3.5},   {"1e3", true, true, 1000},
        {"0x1F_FF", true, true, 8191}, {"0x1f_ff", true, false, 0},    {"0x1f_ff", false, true, 31},
        {"0b101_1", true, true, 11},   {"0b", false, false, 0},        {"0x", false, false, 0},
        {"0b_1", false, false, 0},     {"ref 12", true, true, 12},     {"ref sprite 3", false, false, 0},
        {"12abc", true, false, 0},     {"12abc", false, true, 12},     {"abc", false, false, 0},
        {"", false, false, 0},         {"0b1__01", true, true, 5},     {"0xFF_", true, true, 255},
        {"0xffffffffffffffff", true, true, 18446744073709551615.0},
    };
    for (const NumberCase& c : cases) {
        StrictNumberParsing = c.strict;
        double d = -1;
        EXPECT_EQ(String_ParseNumber(c.text, &d), c.ok) << c.text << " strict=" << c.strict;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
    EXPECT_FALSE(String_ParseNumber(nullptr, nullptr));
}

struct IntCase {
    const char* text;
    bool strict;
    bool ok64;
    int64_t value64;
    bool ok32;
    int32_t value32;
};

TEST_F(ParseTest, IntegerForms) {
    const IntCase cases[] = {
        {"42", true, true, 42, true, 42},
        {"-42", true, true, -42, true, -42},
        {"1_000_000", true, true, 1000000, true, 1000000},
        {"0x7FFFFFFFFFFFFFFF", true, true, INT64_MAX, true, -1},
        {"0b1111", true, true, 15, true, 15},
        {"12abc", false, true, 12, false, 0},
        {"12abc", true, false, 0, false, 0},
        {"2.5", false, true, 2, false, 0},
        {"", false, false, 0, false, 0},
        {"x", false, false, 0, false, 0},
    };
    for (const IntCase& c : cases) {
        StrictNumberParsing = c.strict;
        int64_t i64 = -1;
        int32_t i32 = -1;
        EXPECT_EQ(String_ToInt64(c.text, &i64), c.ok64) << c.text;
        if (c.ok64) {
            EXPECT_EQ(i64, c.value64) << c.text;
        }
        EXPECT_EQ(String_ToInt32(c.text, &i32), c.ok32) << c.text;
        if (c.ok32) {
            EXPECT_EQ(i32, c.value32) << c.text;
        }
    }
}

TEST_F(ParseTest, Booleans) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"true", true, true}, {"TRUE", true, true},  {"False", true, false}, {"0.7", true, true},
                 {"0.5", true, false}, {"yes", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        bool b = !c.value;
        EXPECT_EQ(String_ToBool(c.text, &b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
}

TEST_F(ParseTest, ComparisonFormsReportOnlyWhenAsked) {
    bool failed = false;
    EXPECT_EQ(String_ToRealForCompare("1.5", true, &failed), 1.5);
    EXPECT_FALSE(failed);
    EXPECT_EQ(String_ToRealForCompare("no", false, &failed), 0.0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ErrorFrom([&] { String_ToRealForCompare("no", true, &failed); }),
              "unable to convert string \"no\" to float");
    EXPECT_EQ(ErrorFrom([&] { String_ToInt64ForCompare("no", true, &failed); }),
              "unable to convert string \"no\" to int64");
    EXPECT_EQ(ErrorFrom([&] { String_ToBoolForCompare("no", true, &failed); }),
              "unable to convert string \"no\" to bool");
}

} // namespace
