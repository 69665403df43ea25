// Primitive conversion of the object language: number text under its two rules (F_JS_ToString
// and NumberToText), to-number of numeric text, and to-primitive through valueOf and toString.
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/Code_Convert.h"
#include "runner/Files/Code/ObjectFixture.h"
#include "runner/Files/Code/ValueMakers.h"

namespace {

using namespace makers;

std::string ToStringOf(double d) {
    Value v, out;
    Real(&v.v, d);
    EXPECT_EQ(F_JS_ToString(&out.v, &v.v), CONVERT_DONE);
    return Text(&out.v);
}

std::string NumberText(double d, int32_t digits = 0) {
    char buffer[400];
    return NumberToText(buffer, d, digits, sizeof buffer) ? buffer : "<none>";
}

TEST_F(ObjectTest, NumberTextOfTheObjectLanguage) {
    struct {
        double d;
        const char* toString; // F_JS_ToString
        const char* text;     // NumberToText
    } cases[] = {
        {100, "100", "100"},
        {-42, "-42", "-42"},
        {123.456, "123.456", "123.456"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1e21, "1e+21", "1e+21"},
        {1.5e21, "1500000000000000000000", "1500000000000000000000"},
        {1e22, "1e+22", "1e+22"},
        {1.2345e30, "1.2345e+30", "1.2345e+30"},
        {0.000001, "0.000001", "0.000001"},
        {0.0000012, "0.0000012", "0.0000012"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {-0.0, "0", "-0"},
        {0.0, "0", "0"},
        {kNaN, "NaN", "NaN"},
        {kInf, "Infinity", "Infinity"},
        {-kInf, "-Infinity", "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToStringOf(c.d), c.toString) << c.text;
        EXPECT_EQ(NumberText(c.d), c.text);
    }
    EXPECT_EQ(NumberText(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(NumberText(123456, 2), "120000");
    char small[12];
    EXPECT_EQ(NumberToText(small, 1.0, 5, sizeof small), nullptr) << "needs digits + 10 bytes";
}

TEST_F(ObjectTest, StringConversionOfOtherKinds) {
    struct {
        Maker make;
        const char* text;
    } cases[] = {
        {[](RValue* v) { Int32(v, 5); }, "5"},
        {[](RValue* v) { Int64(v, 1LL << 40); }, "1099511627776"},
        {[](RValue* v) { Bool(v, true); }, "true"},
        {[](RValue* v) { Bool(v, false); }, "false"},
        {[](RValue* v) { Undefined(v); }, "undefined"},
        {[](RValue* v) { Null(v); }, "null"},
        {[](RValue* v) { Array(v, 1); }, "[[unknown]]"},
        {[](RValue* v) { Ptr(v, nullptr); }, "[[unknown]]"},
    };
    for (const auto& c : cases) {
        Value v, out;
        c.make(&v.v);
        EXPECT_EQ(F_JS_ToString(&out.v, &v.v), CONVERT_DONE);
        EXPECT_EQ(Text(&out.v), c.text);
    }
    Struct s;
    (*s)->AddNamedReal("k", 2, MEMBER_ATTRIBUTES_DATA);
    Value out;
    EXPECT_EQ(F_JS_ToString(&out.v, &s.v), CONVERT_DONE);
    EXPECT_EQ(Text(&out.v), "{ k : 2 }") << "through the root prototype's toString";
}

struct NumberCase {
    const char* text;
    double expected; // NaN: the NaN with the bits the conversion must give
};

TEST_F(ObjectTest, ToNumberOfNumericText) {
    NumberCase cases[] = {
        {" 42 ", 42},       {"0x1F", 31},     {"0X1f", 31},   {"1e3", 1000},   {"-Infinity", -kInf},
        {"+Infinity", kInf}, {"Infinity", kInf}, {"", 0},       {" \t\n", 0},    {"12abc", kNaN},
        {"0x", kNaN},       {"abc", kNaN},    {"-2.5", -2.5}, {".5", 0.5},     {"\xC2\xA0" "7\xE2\x80\xA8", 7},
        {"\xE3\x80\x80" "8", 8}, // ideographic space
    };
    for (const auto& c : cases) {
        Value v, out;
        String(&v.v, c.text);
        EXPECT_EQ(F_JS_ToNumber(&out.v, &v.v, false), CONVERT_DONE);
        ASSERT_EQ(RValue_Kind(&out.v), VALUE_REAL) << c.text;
        if (std::isnan(c.expected)) {
            uint64_t bits;
            std::memcpy(&bits, &out.v.real, sizeof bits);
            EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull) << c.text;
        } else {
            EXPECT_EQ(out.v.real, c.expected) << c.text;
        }
    }
    Value big, out;
    String(&big.v, "0x100000000");
    F_JS_ToNumber(&out.v, &big.v, false);
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_INT64);
    EXPECT_EQ(out.v.v64, 4294967296LL);
    Value small;
    String(&small.v, "0x10");
    F_JS_ToNumber(&out.v, &small.v, true);
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_INT64) << "preferInt64";
    EXPECT_EQ(out.v.v64, 16);
    Value junk;
    String(&junk.v, "0x100000000z");
    F_JS_ToNumber(&out.v, &junk.v, false);
    EXPECT_EQ(out.v.v64, INT64_MAX);
}

TEST_F(ObjectTest, ToNumberOfOtherKinds) {
    struct {
        Maker make;
        double expected;
    } cases[] = {
        {[](RValue* v) { Bool(v, true); }, 1},     {[](RValue* v) { Int32(v, -7); }, -7},
        {[](RValue* v) { Int64(v, 1LL << 40); }, 1099511627776.0}, {[](RValue* v) { Null(v); }, 0},
        {[](RValue* v) { Undefined(v); }, 0},
    };
    for (const auto& c : cases) {
        Value v, out;
        c.make(&v.v);
        EXPECT_EQ(F_JS_ToNumber(&out.v, &v.v, false), CONVERT_DONE);
        EXPECT_EQ(out.v.real, c.expected);
    }
    Struct s; // no valueOf anywhere: NaN
    Value out;
    EXPECT_EQ(F_JS_ToNumber(&out.v, &s.v, false), CONVERT_DONE);
    EXPECT_TRUE(std::isnan(out.v.real));
}

void ReturnsText(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, "from toString"); }
void ReturnsNumber(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&result, 12); }
void ReturnsStruct(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_NewPlainStruct(&result); }

TEST_F(ObjectTest, ToPrimitiveAsksValueOfAndToString) {
    Struct s;
    (*s)->AddNamedObject("toString", NativeFunctionObject_Create(ReturnsText, 0, false), MEMBER_ATTRIBUTES_DATA);
    (*s)->AddNamedObject("valueOf", NativeFunctionObject_Create(ReturnsNumber, 0, false), MEMBER_ATTRIBUTES_DATA);
    Value out;
    EXPECT_EQ(F_JS_ToString(&out.v, &s.v), CONVERT_DONE);
    EXPECT_EQ(Text(&out.v), "from toString");
    EXPECT_EQ(F_JS_ToNumber(&out.v, &s.v, false), CONVERT_DONE);
    EXPECT_EQ(out.v.real, 12);

    Struct stubborn;
    (*stubborn)->AddNamedObject("toString", NativeFunctionObject_Create(ReturnsStruct, 0, false), MEMBER_ATTRIBUTES_DATA);
    (*stubborn)->AddNamedObject("valueOf", NativeFunctionObject_Create(ReturnsStruct, 0, false), MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(F_JS_ToPrimitive(&out.v, &stubborn.v, HINT_STRING), CONVERT_FAILED);
    EXPECT_EQ(F_JS_DefaultValue(*stubborn, &out.v, HINT_NUMBER), CONVERT_DONE);
    EXPECT_TRUE(std::isnan(out.v.real));

    Value vec;
    vec.v.kind = VALUE_VEC3;
    EXPECT_EQ(ErrorFrom([&] { F_JS_ToPrimitive(&out.v, &vec.v, HINT_NUMBER); }), "unhandled type for F_JS_ToPrimitive (4)");
}

TEST_F(ObjectTest, DigitsAndWhitespace) {
    EXPECT_TRUE(IsDigitOfBase('7', 8));
    EXPECT_FALSE(IsDigitOfBase('8', 8));
    EXPECT_TRUE(IsDigitOfBase('Z', 36));
    EXPECT_TRUE(IsDigitOfBase('f', 16));
    EXPECT_FALSE(IsDigitOfBase('g', 16));
    for (uint32_t cp : {32u, 9u, 13u, 160u, 8232u, 0x2029u, 0x3000u, 0xFEFFu, 0x903u, 0xE000u})
        EXPECT_TRUE(F_JS_IsWhitespace(cp)) << cp;
    for (uint32_t cp : {'a' + 0u, '0' + 0u, 0x85u, 0x4E00u, 0x110000u}) EXPECT_FALSE(F_JS_IsWhitespace(cp)) << cp;
}

} // namespace
