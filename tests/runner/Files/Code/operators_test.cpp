#include <cmath>
#include <string>

#include "Files/Code/Code_Operators.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

using namespace makers;

class OperatorsTest : public RuntimeTest {};

#define MK(body) [](RValue* v) { body; }

using CompoundOp = void (*)(RValue*, const RValue*);

// The expected outcome: a kind with its payload, or an error message.
struct Expect {
    uint32_t kind;
    double real;
    int64_t integer;
    const char* text; // string result, or the error when kind is VALUE_UNSET
};
Expect R(double d) { return {VALUE_REAL, d, 0, nullptr}; }
Expect I32(int32_t i) { return {VALUE_INT32, 0, i, nullptr}; }
Expect I64(int64_t i) { return {VALUE_INT64, 0, i, nullptr}; }
Expect S(const char* t) { return {VALUE_STRING, 0, 0, t}; }
Expect Err(const char* message) { return {VALUE_UNSET, 0, 0, message}; }

struct OpCase {
    const char* name;
    CompoundOp op;
    Maker left;
    Maker right;
    Expect expect;
};

void Check(const OpCase& c) {
    Value left, right;
    c.left(&left.v);
    c.right(&right.v);
    Value before;
    RValue_CopyInit(&before.v, &left.v);
    std::string error = ErrorFrom([&] { c.op(&left.v, &right.v); });
    if (c.expect.kind == VALUE_UNSET) {
        EXPECT_EQ(error, c.expect.text) << c.name;
        // The left value stays as it was.
        EXPECT_EQ(RValue_Kind(&left.v), RValue_Kind(&before.v)) << c.name;
        EXPECT_EQ(left.v.v64, before.v.v64) << c.name;
        return;
    }
    ASSERT_EQ(error, "<no error>") << c.name;
    ASSERT_EQ(RValue_Kind(&left.v), c.expect.kind) << c.name;
    switch (c.expect.kind) {
    case VALUE_REAL:
        if (std::isnan(c.expect.real)) EXPECT_TRUE(std::isnan(left.v.real)) << c.name;
        else EXPECT_EQ(left.v.real, c.expect.real) << c.name;
        break;
    case VALUE_INT32: EXPECT_EQ(left.v.v32, c.expect.integer) << c.name; break;
    case VALUE_INT64: EXPECT_EQ(left.v.v64, c.expect.integer) << c.name; break;
    case VALUE_STRING: EXPECT_STREQ(RValue_StringOrEmpty(&left.v), c.expect.text) << c.name; break;
    }
}

const OpCase kCompound[] = {
    // +=
    {"str + 1", RValue_AddAssign, MK(String(v, "a")), MK(Real(v, 1)), Err("unable to add a number to string")},
    {"str + str", RValue_AddAssign, MK(String(v, "ab")), MK(String(v, "cd")), S("abcd")},
    {"1 + \"2\"", RValue_AddAssign, MK(Real(v, 1)), MK(String(v, "2")), R(3)},
    {"true + 1", RValue_AddAssign, MK(Bool(v, true)), MK(Real(v, 1)), R(2)},
    {"i32 max + i32 1 wraps", RValue_AddAssign, MK(Int32(v, INT32_MAX)), MK(Int32(v, 1)), I32(INT32_MIN)},
    {"i32 5 + i64 -7", RValue_AddAssign, MK(Int32(v, 5)), MK(Int64(v, -7)), I64(-2)},
    {"i32 5 + 0.5", RValue_AddAssign, MK(Int32(v, 5)), MK(Real(v, 0.5)), R(5.5)},
    {"i64 5 + 0.5", RValue_AddAssign, MK(Int64(v, 5)), MK(Real(v, 0.5)), R(5.5)},
    {"i64 max + i32 1 wraps", RValue_AddAssign, MK(Int64(v, INT64_MAX)), MK(Int32(v, 1)), I64(INT64_MIN)},
    {"undefined + 1", RValue_AddAssign, MK(Undefined(v)), MK(Real(v, 1)),
     Err("invalid type for += lhs=undefined (type=5), rhs=1 (type=0)")},
    // -=
    {"\"5\" - 2", RValue_SubAssign, MK(String(v, "5")), MK(Real(v, 2)), R(3)},
    {"i32 1 - i32 3", RValue_SubAssign, MK(Int32(v, 1)), MK(Int32(v, 3)), I32(-2)},
    {"i32 min - i32 1 wraps", RValue_SubAssign, MK(Int32(v, INT32_MIN)), MK(Int32(v, 1)), I32(INT32_MAX)},
    {"i64 1 - 0.5", RValue_SubAssign, MK(Int64(v, 1)), MK(Real(v, 0.5)), R(0.5)},
    // *=
    {"3 * \"ab\"", RValue_MulAssign, MK(Real(v, 3)), MK(String(v, "ab")), S("ababab")},
    {"i32 2 * \"xy\"", RValue_MulAssign, MK(Int32(v, 2)), MK(String(v, "xy")), S("xyxy")},
    {"\"ab\" * 3", RValue_MulAssign, MK(String(v, "ab")), MK(Real(v, 3)),
     Err("invalid type for *= lhs=ab (type=1), rhs=3 (type=0)")},
    {"i32 65536 * i32 65536 wraps", RValue_MulAssign, MK(Int32(v, 65536)), MK(Int32(v, 65536)), I32(0)},
    {"i32 3 * i64 4", RValue_MulAssign, MK(Int32(v, 3)), MK(Int64(v, 4)), I64(12)},
    {"i64 3 * i32 4", RValue_MulAssign, MK(Int64(v, 3)), MK(Int32(v, 4)), I64(12)},
    {"i32 3 * 0.5", RValue_MulAssign, MK(Int32(v, 3)), MK(Real(v, 0.5)), R(1.5)},
    // /=
    {"i32 7 / i32 2", RValue_DivAssign, MK(Int32(v, 7)), MK(Int32(v, 2)), I32(3)},
    {"i32 -7 / i32 2 truncates", RValue_DivAssign, MK(Int32(v, -7)), MK(Int32(v, 2)), I32(-3)},
    {"i32 7 / 2.0", RValue_DivAssign, MK(Int32(v, 7)), MK(Real(v, 2)), R(3.5)},
    {"7 / 0 reals", RValue_DivAssign, MK(Real(v, 7)), MK(Real(v, 0)), R(INFINITY)},
    {"0 / 0 reals", RValue_DivAssign, MK(Real(v, 0)), MK(Real(v, 0)), R(NAN)},
    {"i32 7 / i32 0", RValue_DivAssign, MK(Int32(v, 7)), MK(Int32(v, 0)), Err("divide by zero")},
    {"i32 7 / i64 0", RValue_DivAssign, MK(Int32(v, 7)), MK(Int64(v, 0)), Err("divide by zero")},
    {"i64 7 / i32 0", RValue_DivAssign, MK(Int64(v, 7)), MK(Int32(v, 0)), Err("divide by zero")},
    {"i32 -4 / i64 2", RValue_DivAssign, MK(Int32(v, -4)), MK(Int64(v, 2)), I64(-2)},
    {"i32 min / i32 -1 does not fault", RValue_DivAssign, MK(Int32(v, INT32_MIN)), MK(Int32(v, -1)), I32(INT32_MIN)},
    {"i64 min / i64 -1 does not fault", RValue_DivAssign, MK(Int64(v, INT64_MIN)), MK(Int64(v, -1)), I64(INT64_MIN)},
    {"\"9\" / 2", RValue_DivAssign, MK(String(v, "9")), MK(Real(v, 2)), R(4.5)},
    {"1 / ptr", RValue_DivAssign, MK(Real(v, 1)), MK(Ptr(v, nullptr)),
     Err("invalid type for /= lhs=1 (type=0), rhs=null (type=3)")},
    // %=
    {"7.5 mod 2", RValue_ModAssign, MK(Real(v, 7.5)), MK(Real(v, 2)), R(1.5)},
    {"i32 -7 mod i32 2", RValue_ModAssign, MK(Int32(v, -7)), MK(Int32(v, 2)), I32(-1)},
    {"i64 -7 mod i32 2", RValue_ModAssign, MK(Int64(v, -7)), MK(Int32(v, 2)), I64(-1)},
    {"i32 7 mod 2.5", RValue_ModAssign, MK(Int32(v, 7)), MK(Real(v, 2.5)), R(2)},
    {"i32 min mod i32 -1 does not fault", RValue_ModAssign, MK(Int32(v, INT32_MIN)), MK(Int32(v, -1)), I32(0)},
    {"\"7\" mod 4", RValue_ModAssign, MK(String(v, "7")), MK(Real(v, 4)), R(3)},
    {"mod real 0", RValue_ModAssign, MK(Real(v, 7)), MK(Real(v, 0)), Err("unable to mod by 0")},
    {"mod NaN", RValue_ModAssign, MK(Real(v, 7)), MK(Real(v, NAN)), Err("unable to mod by 0")},
    {"mod i32 0", RValue_ModAssign, MK(Int32(v, 7)), MK(Int32(v, 0)), Err("unable to mod by 0")},
    {"mod i64 0", RValue_ModAssign, MK(Int64(v, 7)), MK(Int64(v, 0)), Err("unable to mod by 0")},
    {"string mod 0", RValue_ModAssign, MK(String(v, "7")), MK(Real(v, 0)), Err("unable to mod by 0")},
};

TEST_F(OperatorsTest, CompoundOperatorsByKind) {
    for (const OpCase& c : kCompound) Check(c);
}

TEST_F(OperatorsTest, IncrementAndDecrement) {
    const OpCase cases[] = {
        {"++ string", [](RValue* v, const RValue*) { RValue_Increment(v); }, MK(String(v, "4")), MK(Undefined(v)), R(5)},
        {"++ i32 max", [](RValue* v, const RValue*) { RValue_Increment(v); }, MK(Int32(v, INT32_MAX)), MK(Undefined(v)),
         I32(INT32_MIN)},
        {"-- i64", [](RValue* v, const RValue*) { RValue_Decrement(v); }, MK(Int64(v, 0)), MK(Undefined(v)), I64(-1)},
        {"++ bool", [](RValue* v, const RValue*) { RValue_Increment(v); }, MK(Bool(v, true)), MK(Undefined(v)), R(2)},
        {"-- undefined", [](RValue* v, const RValue*) { RValue_Decrement(v); }, MK(Undefined(v)), MK(Undefined(v)),
         Err("invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)")},
    };
    for (const OpCase& c : cases) Check(c);
}

TEST_F(OperatorsTest, ConstantForms) {
    const OpCase cases[] = {
        // += double and += int choose on the whole kind word.
        {"i32 + real const", [](RValue* v, const RValue*) { RValue_AddAssignReal(v, 0.5); }, MK(Int32(v, 2)),
         MK(Undefined(v)), R(2.5)},
        {"str + real const", [](RValue* v, const RValue*) { RValue_AddAssignReal(v, 1); }, MK(String(v, "s")),
         MK(Undefined(v)), Err("unable to add a number to string")},
        {"i32 + int const wraps", [](RValue* v, const RValue*) { RValue_AddAssignInt(v, 1); }, MK(Int32(v, INT32_MAX)),
         MK(Undefined(v)), I32(INT32_MIN)},
        {"i64 + int const", [](RValue* v, const RValue*) { RValue_AddAssignInt(v, -1); }, MK(Int64(v, 0)),
         MK(Undefined(v)), I64(-1)},
        {"ref + int const", [](RValue* v, const RValue*) { RValue_AddAssignInt(v, 1); }, MK(Ref(v, REFTAG_INSTANCE, 3)),
         MK(Undefined(v)), Err("invalid type for += lhs=ref instance 3 (type=15), rhs=1 (type=7)")},
        {"real |= int64", [](RValue* v, const RValue*) { RValue_OrAssignInt64(v, 4); }, MK(Real(v, 3.7)),
         MK(Undefined(v)), I64(7)},
        {"i32 |= int64", [](RValue* v, const RValue*) { RValue_OrAssignInt64(v, 8); }, MK(Int32(v, 1)), MK(Undefined(v)),
         I32(9)},
    };
    for (const OpCase& c : cases) Check(c);

    Value i64, out, ten;
    Int64(&i64.v, 5);
    RValue_InitAddInt(&out.v, &i64.v, 5); // int64 + int stays int64
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_INT64);
    EXPECT_EQ(out.v.v64, 10);
    RValue_Release(&out.v);
    RValue_InitIntAdd(&out.v, 5, &i64.v); // the int on the left becomes a real first
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_REAL);
    EXPECT_EQ(out.v.real, 10.0);
    RValue_Release(&out.v);
    RValue_InitRealDiv(&out.v, 1.0, &i64.v);
    EXPECT_EQ(out.v.real, 0.2);
    RValue_Release(&out.v);
    Int32(&ten.v, -7);
    RValue_IntDivInt(&out.v, &ten.v, 2);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_INT32);
    EXPECT_EQ(out.v.v32, -3);
    Value r;
    Real(&r.v, -7.9);
    RValue_IntDivInt(&out.v, &r.v, 2); // truncated, then divided, as a real
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_REAL);
    EXPECT_EQ(out.v.real, -3.0);
    EXPECT_EQ(ErrorFrom([&] { RValue_IntDivInt(&out.v, &r.v, 0); }), "divide by zero");

    // The new value holds a copy of the left: the source is untouched.
    Value s, t;
    String(&s.v, "ab");
    RValue_InitAddReal(&t.v, &i64.v, 0.5);
    EXPECT_EQ(t.v.real, 5.5);
    Value c;
    RValue_InitAdd(&c.v, &s.v, &s.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&c.v), "abab");
    EXPECT_STREQ(RValue_StringOrEmpty(&s.v), "ab");
}

TEST_F(OperatorsTest, SuppressedErrorsLeaveTheLeftValue) {
    ErrorSuppressed = true;
    Value a, zero;
    Int32(&a.v, 7);
    Int32(&zero.v, 0);
    RValue_DivAssign(&a.v, &zero.v);
    RValue_ModAssign(&a.v, &zero.v);
    EXPECT_EQ(a.v.v32, 7);
    Value s;
    String(&s.v, "ab");
    RValue_MulAssign(&s.v, &zero.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&s.v), "ab");
    EXPECT_TRUE(ErrorOccurred);
}

} // namespace
