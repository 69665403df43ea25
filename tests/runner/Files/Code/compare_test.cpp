#include <cstring>
#include <vector>

#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Operators.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

using namespace makers;

class CompareTest : public RuntimeTest {
protected:
    void TearDown() override {
        MathEpsilon = 0.00001;
        RuntimeTest::TearDown();
    }
};

struct CompareCase {
    const char* name;
    Maker a;
    Maker b;
    int32_t expected;
};

#define MK(body) [](RValue* v) { body; }

const CompareCase kCases[] = {
    // Reals and bools in double precision with the epsilon.
    {"0.1+0.2 vs 0.3", MK(Real(v, 0.1 + 0.2)), MK(Real(v, 0.3)), 0},
    {"1 vs 1.00002", MK(Real(v, 1.0)), MK(Real(v, 1.00002)), -1},
    {"2 vs 1", MK(Real(v, 2.0)), MK(Real(v, 1.0)), 1},
    {"NaN vs NaN", MK(Real(v, kNaN)), MK(Real(v, kNaN)), -2},
    {"NaN vs 1", MK(Real(v, kNaN)), MK(Real(v, 1.0)), -2},
    {"inf vs inf", MK(Real(v, kInf)), MK(Real(v, kInf)), 0},
    {"inf vs -inf", MK(Real(v, kInf)), MK(Real(v, -kInf)), 1},
    {"true vs 1", MK(Bool(v, true)), MK(Real(v, 1.0)), 0},
    // Real against int32 (or a reference's index) in single precision.
    {"int32 16777217 vs 16777216", MK(Int32(v, 16777217)), MK(Real(v, 16777216.0)), 0},
    {"16777216 vs int32 16777217", MK(Real(v, 16777216.0)), MK(Int32(v, 16777217)), 0},
    {"int64 16777217 vs 16777216", MK(Int64(v, 16777217)), MK(Real(v, 16777216.0)), 1},
    {"NaN vs int32 (NaN difference)", MK(Real(v, kNaN)), MK(Int32(v, 5)), 1},
    {"ref index 7 vs 7.0", MK(Ref(v, REFTAG_INSTANCE, 7)), MK(Real(v, 7.0)), 0},
    // Integers: differences wrap in their width.
    {"int32 3 vs int32 5", MK(Int32(v, 3)), MK(Int32(v, 5)), -1},
    {"int32 min vs 1 (wraps)", MK(Int32(v, INT32_MIN)), MK(Int32(v, 1)), 1},
    {"int32 -1 vs int64 5", MK(Int32(v, -1)), MK(Int64(v, 5)), -1},
    {"int64 5 vs int32 -1", MK(Int64(v, 5)), MK(Int32(v, -1)), 1},
    {"int64 vs int64", MK(Int64(v, 1ll << 40)), MK(Int64(v, 1ll << 40)), 0},
    {"true vs int32 2", MK(Bool(v, true)), MK(Int32(v, 2)), -1},
    {"int32 1 vs true", MK(Int32(v, 1)), MK(Bool(v, true)), 0},
    {"true vs int64 0", MK(Bool(v, true)), MK(Int64(v, 0)), 1},
    {"ref vs int32 of its index", MK(Ref(v, 0x1000003, 7)), MK(Int32(v, 7)), 0},
    {"ref vs ref: tags count", MK(Ref(v, 0x1000001, 5)), MK(Ref(v, 0x1000002, 5)), -1},
    {"ref vs int64: no order", MK(Ref(v, 0x1000001, 5)), MK(Int64(v, 5)), 1},
    // Strings.
    {"a vs b", MK(String(v, "a")), MK(String(v, "b")), -1},
    {"b vs a", MK(String(v, "b")), MK(String(v, "a")), 1},
    {"bytes compare unsigned", MK(String(v, "\xc3\xa9")), MK(String(v, "z")), 1},
    {"missing vs empty", MK(MissingString(v)), MK(String(v, "")), 0},
    {"missing vs x", MK(MissingString(v)), MK(String(v, "x")), 1},
    {"x vs missing", MK(String(v, "x")), MK(MissingString(v)), 1},
    {"missing vs missing", MK(MissingString(v)), MK(MissingString(v)), 0},
    {"\"10\" vs 10", MK(String(v, "10")), MK(Real(v, 10.0)), 0},
    {"10 vs \"9\"", MK(Real(v, 10.0)), MK(String(v, "9")), 1},
    {"\"abc\" vs 10", MK(String(v, "abc")), MK(Real(v, 10.0)), 1},
    {"\"42\" vs int32 42", MK(String(v, "42")), MK(Int32(v, 42)), 0},
    {"2^32+42 vs int32 42 (low half)", MK(String(v, "4294967338")), MK(Int32(v, 42)), 0},
    {"int64 9 vs \"7\"", MK(Int64(v, 9)), MK(String(v, "7")), 1},
    {"\"true\" vs true", MK(String(v, "true")), MK(Bool(v, true)), 0},
    {"true vs \"0\"", MK(Bool(v, true)), MK(String(v, "0")), 1},
    {"string vs undefined", MK(String(v, "x")), MK(Undefined(v)), 1},
    // Undefined, arrays, pointers, the rest.
    {"undefined vs undefined", MK(Undefined(v)), MK(Undefined(v)), 0},
    {"undefined vs 0", MK(Undefined(v)), MK(Real(v, 0.0)), -2},
    {"int32 0 vs undefined", MK(Int32(v, 0)), MK(Undefined(v)), -2},
    {"array without record vs undefined", MK(Clear(v); v->kind = VALUE_ARRAY; v->arr = nullptr), MK(Undefined(v)), 0},
    {"array vs undefined", MK(Array(v, 1)), MK(Undefined(v)), 1},
    {"two arrays", MK(Array(v, 1)), MK(Array(v, 1)), 1},
    {"array vs real (no report)", MK(Array(v, 1)), MK(Real(v, 1.0)), 1},
    {"null vs null", MK(Null(v)), MK(Null(v)), 1},
    {"real vs null", MK(Real(v, 0.0)), MK(Null(v)), -1},
    {"null vs real", MK(Null(v)), MK(Real(v, 0.0)), 1},
    {"unset vs string", MK(Unset(v)), MK(String(v, "")), 1},
    {"undefined vs unset", MK(Undefined(v)), MK(Unset(v)), 1},
};

TEST_F(CompareTest, TableOfKindPairs) {
    for (const CompareCase& c : kCases) {
        Value a, b;
        c.a(&a.v);
        c.b(&b.v);
        EXPECT_EQ(RValue_Compare(&a.v, &b.v, MathEpsilon, false), c.expected) << c.name;
    }
}

TEST_F(CompareTest, IdentityOfObjectsPointersAndArrays) {
    Value s1, s2, arr, ptrA, ptrB;
    Object(&s1.v);
    Object(&s2.v);
    EXPECT_EQ(RValue_Compare(&s1.v, &s1.v, MathEpsilon, false), 0);
    // Unequal identities order in reverse of their addresses.
    int32_t expected = s1.v.obj < s2.v.obj ? 1 : -1;
    EXPECT_EQ(RValue_Compare(&s1.v, &s2.v, MathEpsilon, false), expected);
    EXPECT_EQ(RValue_Compare(&s2.v, &s1.v, MathEpsilon, false), -expected);

    Array(&arr.v, 2);
    Value same;
    RValue_CopyInit(&same.v, &arr.v);
    EXPECT_EQ(RValue_Compare(&arr.v, &same.v, MathEpsilon, false), 0);

    int cells[2];
    Ptr(&ptrA.v, &cells[0]);
    Ptr(&ptrB.v, &cells[1]);
    EXPECT_EQ(RValue_Compare(&ptrA.v, &ptrA.v, MathEpsilon, false), 0);
    EXPECT_EQ(RValue_Compare(&ptrA.v, &ptrB.v, MathEpsilon, false), 1);
    EXPECT_EQ(RValue_Compare(&s1.v, &ptrA.v, MathEpsilon, false), 1); // no common order
}

TEST_F(CompareTest, EpsilonIsTheGlobalSetting) {
    Value one, near;
    Real(&one.v, 1.0);
    Real(&near.v, 1.00002);
    EXPECT_FALSE(RValue_Equals(&one.v, &near.v));
    MathEpsilon = 0.001;
    EXPECT_TRUE(RValue_Equals(&one.v, &near.v));
    // Exactly epsilon apart is still equal.
    MathEpsilon = 0.5;
    Value half;
    Real(&half.v, 1.5);
    EXPECT_EQ(RValue_Compare(&one.v, &half.v, MathEpsilon, false), 0);
}

TEST_F(CompareTest, ReportsOnlyWhenAsked) {
    Value abc, ten, arr, unset;
    String(&abc.v, "abc");
    Real(&ten.v, 10.0);
    Array(&arr.v, 1);
    Unset(&unset.v);
    EXPECT_EQ(ErrorFrom([&] { RValue_Compare(&abc.v, &ten.v, MathEpsilon, true); }),
              "unable to convert string \"abc\" to float");
    Value i64;
    Int64(&i64.v, 3);
    EXPECT_EQ(ErrorFrom([&] { RValue_Compare(&i64.v, &abc.v, MathEpsilon, true); }),
              "unable to convert string \"abc\" to int64");
    Value b;
    Bool(&b.v, true);
    EXPECT_EQ(ErrorFrom([&] { RValue_Compare(&abc.v, &b.v, MathEpsilon, true); }),
              "unable to convert string \"abc\" to bool");
    EXPECT_EQ(ErrorFrom([&] { RValue_Compare(&arr.v, &ten.v, MathEpsilon, true); }), "Illegal array use");
    // Unset is reported whatever the flag says, in either order.
    EXPECT_EQ(ErrorFrom([&] { RValue_Compare(&unset.v, &ten.v, MathEpsilon, false); }),
              "Cannot compare unset variables");
    EXPECT_EQ(ErrorFrom([&] { RValue_Equals(&ten.v, &unset.v); }), "Cannot compare unset variables");

    // Suppressed: 1 for conversions and arrays, 0 for unset, and the error is recorded.
    ErrorSuppressed = true;
    EXPECT_EQ(RValue_Compare(&abc.v, &ten.v, MathEpsilon, true), 1);
    EXPECT_EQ(RValue_Compare(&arr.v, &ten.v, MathEpsilon, true), 1);
    EXPECT_EQ(RValue_Compare(&unset.v, &unset.v, MathEpsilon, true), 0);
    EXPECT_TRUE(ErrorOccurred);
}

TEST_F(CompareTest, OperatorsOnTopOfTheComparison) {
    Value nan, one, undef, zero, abc;
    Real(&nan.v, kNaN);
    Real(&one.v, 1.0);
    Undefined(&undef.v);
    Real(&zero.v, 0.0);
    String(&abc.v, "abc");
    // Unordered pairs satisfy no relational operator and are unequal.
    for (const RValue* x : {&nan.v, &undef.v}) {
        const RValue* y = x == &nan.v ? &one.v : &zero.v;
        EXPECT_FALSE(RValue_Less(x, y));
        EXPECT_FALSE(RValue_LessEqual(x, y));
        EXPECT_FALSE(RValue_Greater(x, y));
        EXPECT_FALSE(RValue_GreaterEqual(x, y));
        EXPECT_FALSE(RValue_Equals(x, y));
        EXPECT_TRUE(RValue_NotEquals(x, y));
    }
    EXPECT_TRUE(RValue_NotEquals(&nan.v, &nan.v));
    EXPECT_TRUE(RValue_Equals(&undef.v, &undef.v));
    // == does not report a failed conversion; < does.
    EXPECT_FALSE(RValue_EqualsInt(&abc.v, 10));
    EXPECT_EQ(ErrorFrom([&] { RValue_LessInt(&abc.v, 10); }), "unable to convert string \"abc\" to float");

    // Constant forms pass the constant in the kind their name says.
    Value i32;
    Int32(&i32.v, 16777217);
    EXPECT_TRUE(RValue_EqualsReal(&i32.v, 16777216.0)); // single precision against a real
    EXPECT_FALSE(RValue_EqualsInt64(&i32.v, 16777216));  // exact against an int64
    EXPECT_TRUE(RValue_GreaterEqualInt32(&i32.v, 16777217));
    EXPECT_TRUE(RValue_LessEqualInt(&one.v, 1));
    EXPECT_TRUE(RValue_IntGreater(2, &one.v));
    EXPECT_FALSE(RValue_RealGreater(0.5, &one.v));
}

} // namespace
