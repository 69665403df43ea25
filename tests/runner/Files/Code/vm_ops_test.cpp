// The interpreter's operator and stack instructions, checked with small assembled programs.
#include <cmath>

#include "runner/Files/Code/VmFixture.h"

namespace {

struct Case {
    const char* name;
    const char* body; // the unit's code; it leaves one variable on top
    uint32_t kind;
    double number;       // for numeric kinds
    const char* text;    // for strings
};

std::string Program(const char* body) { return std::string(".unit main\n.locals 4\n") + body + "\nret.v\n"; }

class VmOps : public VmTest, public ::testing::WithParamInterface<Case> {};

TEST_P(VmOps, ComputesAsTheTablesSay) {
    const Case& c = GetParam();
    ASSERT_TRUE(Load(Program(c.body)));
    Value out;
    Exec("main", &out.v);
    ASSERT_EQ(RValue_Kind(&out.v), c.kind) << c.name;
    if (c.kind == VALUE_STRING) EXPECT_STREQ(RValue_StringOrEmpty(&out.v), c.text) << c.name;
    else if (c.kind == VALUE_INT32) EXPECT_EQ(out.v.v32, static_cast<int32_t>(c.number)) << c.name;
    else if (c.kind == VALUE_INT64) EXPECT_EQ(out.v.v64, static_cast<int64_t>(c.number)) << c.name;
    else EXPECT_NEAR(out.v.real, c.number, 1e-9) << c.name;
}

// Variables of a given kind come from the test built-ins i32, i64 and bool.
const Case kCases[] = {
    {"int add", "push.i 40\npush.i 2\nadd.i.i\nconv.i.v", VALUE_REAL, 42, nullptr},
    {"int32 var + int32 var stays int32", "push.i 5\nconv.i.v\ncall.i i32 1\npush.i 6\nconv.i.v\ncall.i i32 1\nadd.v.v",
     VALUE_INT32, 11, nullptr},
    {"int32 var + int64 var is int64", "push.i 5\nconv.i.v\ncall.i i32 1\npush.i 6\nconv.i.v\ncall.i i64 1\nadd.v.v",
     VALUE_INT64, 11, nullptr},
    {"double + string truncates the parsed text", "push.d 3\npush.s \"2.9\"\nadd.s.d\nconv.d.v", VALUE_REAL, 5, nullptr},
    {"double - string does not", "push.d 3\npush.s \"2.9\"\nsub.s.d\nconv.d.v", VALUE_REAL, 0.1, nullptr},
    {"string var + string item", "push.s \"ab\"\nconv.s.v\npush.s \"cd\"\nadd.s.v", VALUE_STRING, 0, "abcd"},
    {"count times string", "push.i 3\npush.s \"ab\"\nmul.s.i\nconv.s.v", VALUE_STRING, 0, "ababab"},
    {"zero times string", "push.i 0\npush.s \"ab\"\nmul.s.i\nconv.s.v", VALUE_STRING, 0, ""},
    {"int div", "push.i 7\npush.i 2\ndiv.i.i\nconv.i.s\nconv.s.v", VALUE_STRING, 0, "3"},
    {"double div", "push.d 7\npush.i 2\ndiv.i.d\nconv.d.v", VALUE_REAL, 3.5, nullptr},
    {"rem is the quotient", "push.i 7\npush.i 2\nrem.i.i\nconv.i.v", VALUE_REAL, 3, nullptr},
    {"rem of doubles truncates", "push.d 7.9\npush.d 2.5\nrem.d.d\nconv.d.v", VALUE_REAL, 3, nullptr},
    {"mod is the remainder", "push.d 7.5\npush.d 2\nmod.d.d\nconv.d.v", VALUE_REAL, 1.5, nullptr},
    {"int mod takes the left sign", "push.i -7\npush.i 2\nmod.i.i\nconv.i.v", VALUE_REAL, -1, nullptr},
    {"bitwise and of doubles", "push.d 12\npush.d 10\nand.d.d\nconv.d.v", VALUE_REAL, 8, nullptr},
    {"bool xor", "push.bool 1\npush.bool 1\nxor.b.b\nconv.b.v", VALUE_BOOL, 0, nullptr},
    {"and of bool and double", "push.bool 1\npush.d 3\nand.d.b\nconv.d.v", VALUE_REAL, 1, nullptr},
    {"shl", "push.i 3\npush.i 4\nshl.i.i\nconv.i.v", VALUE_REAL, 48, nullptr},
    {"shr keeps the sign", "push.i -8\npush.i 1\nshr.i.i\nconv.i.v", VALUE_REAL, -4, nullptr},
    {"shr unsigned clears it", "push.i -8\npush.i 1\nshr.i.i unsigned\nconv.i.v", VALUE_REAL, 0x7FFFFFFC, nullptr},
    {"neg int", "push.i 5\nneg.i\nconv.i.v", VALUE_REAL, -5, nullptr},
    {"not bool", "push.bool 0\nnot.b\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"not double complements", "push.d 5\nnot.d\nconv.d.v", VALUE_REAL, -6, nullptr},
    {"neg string var becomes real", "push.s \"2.5\"\nconv.s.v\nneg.v", VALUE_REAL, -2.5, nullptr},
    {"neg keeps a bool variable a bool", "push.i 1\nconv.i.v\ncall.i bool 1\nneg.v", VALUE_BOOL, -1, nullptr},
    {"conv f to d truncates", "push.f 2.75\nconv.f.d\nconv.d.v", VALUE_REAL, 2, nullptr},
    {"conv f to v keeps", "push.f 2.75\nconv.f.v", VALUE_REAL, 2.75, nullptr},
    {"conv d to s", "push.d 0.5\nconv.d.s\nconv.s.v", VALUE_STRING, 0, "0.5"},
    {"conv b to s", "push.bool 1\nconv.b.s\nconv.s.v", VALUE_STRING, 0, "true"},
    {"conv s to i", "push.s \"12\"\nconv.s.i\nconv.i.v", VALUE_REAL, 12, nullptr},
    {"conv undefined var to bool", "call.i undef 0\nconv.v.b\nconv.b.v",
     VALUE_BOOL, 0, nullptr},
    {"conv i64 var to i", "push.i 300\nconv.i.v\ncall.i i64 1\nconv.v.i\nconv.i.v", VALUE_REAL, 300, nullptr},
    {"set equal within epsilon", "push.d 1\npush.d 1.000001\nset.d.d eq\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set less beyond epsilon", "push.d 1\npush.d 1.1\nset.d.d lt\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set gt int", "push.i 3\npush.i 2\nset.i.i gt\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set strings equal", "push.s \"ab\"\npush.s \"ab\"\nset.s.s eq\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set strings order", "push.s \"ab\"\npush.s \"b\"\nset.s.s lt\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set string against double", "push.s \"2\"\npush.d 2\nset.d.s eq\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set unparsable string against number is unequal",
     "push.s \"x\"\npush.d 2\nset.d.s ne\nconv.b.v", VALUE_BOOL, 1, nullptr},
    {"set NaN only not equal", "push.d 0\npush.d 0\ndiv.d.d\npush.d 1\nset.d.d eq\nconv.b.v", VALUE_BOOL, 0, nullptr},
    {"set inf equals inf", "push.d 1\npush.d 0\ndiv.d.d\npush.d 1\npush.d 0\ndiv.d.d\nset.d.d eq\nconv.b.v", VALUE_BOOL,
     1, nullptr},
    {"dup doubles", "push.d 2\ndup.d 0\nadd.d.d\nconv.d.v", VALUE_REAL, 4, nullptr},
    {"dup variables", "push.s \"x\"\nconv.s.v\ndup.v 0\nadd.v.v", VALUE_STRING, 0, "xx"},
    {"dup swap moves the top below", "push.i 1\npush.i 2\ndupswap.i 1 1\nsub.i.i\nconv.i.v", VALUE_REAL, 1, nullptr},
    {"branches loop", "push.i 0\nconv.i.v\npop.v.v local.n\nloop:\npush.v local.n\npush.i 5\nconv.i.v\nset.v.v lt\nbf done\n"
                      "push.v local.n\npush.i 1\nconv.i.v\nadd.v.v\npop.v.v local.n\nb loop\ndone:\npush.v local.n",
     VALUE_REAL, 5, nullptr},
    {"locals by push.l", "push.d 9\nconv.d.v\npop.v.v local.k\npush.l k", VALUE_REAL, 9, nullptr},
    {"globals", "push.d 4\nconv.d.v\npop.v.v global.g\npush.g g", VALUE_REAL, 4, nullptr},
    {"local array element", "push.d 7\nconv.d.v\npush.i 2\npop.v.v local.arr[]\npush.i 2\npush.v local.arr[]",
     VALUE_REAL, 7, nullptr},
    {"isnullish on undefined", "call.i undef 0\nisnullish\nconv.b.v\ndupswap.v 1 1\npopz.v", VALUE_BOOL, 1,
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Programs, VmOps, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Errors that go through VM_Error end the process with -1 (status 255).
struct FatalCase {
    const char* body;
    const char* message;
};

class VmFatal : public VmTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(VmFatal, EndsTheProcessWithMinusOne) {
    const FatalCase& c = GetParam();
    ASSERT_TRUE(Load(Program(c.body)));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Value out;
            Exec("main", &out.v);
        },
        ::testing::ExitedWithCode(255), c.message);
}

const FatalCase kFatal[] = {
    {"push.i 5\npush.i 0\nmod.i.i", "DoMod :: Divide by zero"},
    {"push.i 5\npush.i 0\ndiv.i.i", "DoDiv :: Divide by zero"},
    {"push.d 5\npush.d 0.5\nrem.d.d", "DoRem :: Divide by zero"},
    {"push.d 1\npush.d 1e-11\nmod.d.d", "DoMod :: Divide by zero"},
    {"push.s \"ab\"\npush.i 3\nmul.i.s", "DoMul :: Execution Error"},
    {"push.d 1\npush.d 2\nsub.b.b", "DoSub:: Execution Error"},
    {"brk 1", "Unhandled break instruction 00000001"},
    {"push.i -1\nchkindex", "Array index must be positive"},
    {"push.i 32000\nchkindex", "Array index must be < 32000"},
    {"push.l nothing", "local variable nothing\\(.*\\) not set before reading it."},
    {"push.v self.missing", "not set before reading it"},
};

INSTANTIATE_TEST_SUITE_P(Errors, VmFatal, ::testing::ValuesIn(kFatal));

TEST_F(VmTest, SuppressedErrorsStopTheRunQuietly) {
    ASSERT_TRUE(Load(Program("push.i 5\npush.i 0\nmod.i.i\npush.d 1\nconv.d.v\npop.v.v global.after")));
    ErrorSuppressed = true;
    Value out;
    Exec("main", &out.v);
    EXPECT_TRUE(ErrorOccurred);
    EXPECT_EQ(GlobalObject->FindOwnMember(Variable_SlotForName("after")), nullptr);
}

TEST_F(VmTest, ChkindexAcceptsTheLastIndex) {
    ASSERT_TRUE(Load(Program("push.i 31999\nchkindex\nconv.i.v")));
    Value out;
    Exec("main", &out.v);
    EXPECT_EQ(out.v.real, 31999);
}

// A break word in the code itself (no breakpoint planted over an instruction there) has no
// instruction under it: it counts as a stop and the code runs on after it.
TEST_F(VmTest, ABreakWordInTheCodeItselfIsPassedOver) {
    ASSERT_TRUE(Load(
        Program("break\npush.d 1\nconv.d.v\npop.v.v global.after\n.word 0xFFFF0000\npush.d 2\nconv.d.v")));
    Value out;
    Exec("main", &out.v);
    ASSERT_NE(GlobalObject->FindOwnMember(Variable_SlotForName("after")), nullptr);
    EXPECT_EQ(GlobalObject->FindOwnMember(Variable_SlotForName("after"))->real, 1.0);
    EXPECT_EQ(out.v.real, 2.0);
}

TEST_F(VmTest, EmptyUnitLeavesTheResultUntouched) {
    ASSERT_TRUE(Load(".unit main\n"));
    Value out;
    RValue_InitReal(&out.v, 17);
    Exec("main", &out.v);
    EXPECT_EQ(out.v.real, 17);
}

TEST_F(VmTest, StringOperandFailingToParseRaisesFirst) {
    ASSERT_TRUE(Load(Program("push.s \"abc\"\npush.d 1\nsub.d.s")));
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Exec("main", &out.v); }), "unable to convert string \"abc\" to float");
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

TEST_F(VmTest, PushacBuildsNestedArraysAndPopafStores) {
    // a[3][1] = 5 on an empty local array: a grows to 4 with an empty array at item 3.
    ASSERT_TRUE(Load(Program("push.i 5\nconv.i.v\n"
                             "push.i 0\npush.v local.a[]+e\n" // creates the local array for a write
                             "popz.v\n"
                             "push.l a\npush.i 3\npushac\npush.i 1\npopaf\n"
                             "push.l a")));
    Value out;
    Exec("main", &out.v);
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_ARRAY);
    ASSERT_EQ(out.v.arr->length, 4);
    RValue* row = &out.v.arr->items[3];
    ASSERT_EQ(RValue_Kind(row), VALUE_ARRAY);
    ASSERT_EQ(row->arr->length, 2);
    EXPECT_EQ(row->arr->items[1].real, 5);
}

TEST_F(VmTest, StackGrowsUnderDeepPushes) {
    // 3000 pushed doubles exceed the 32 KiB block; the sum comes out right.
    std::string body;
    for (int i = 0; i < 3000; ++i) body += "push.d 1\n";
    for (int i = 0; i < 2999; ++i) body += "add.d.d\n";
    body += "conv.d.v";
    ASSERT_TRUE(Load(Program(body.c_str())));
    Value out;
    Exec("main", &out.v);
    EXPECT_EQ(out.v.real, 3000);
}

TEST_F(VmTest, ArgumentsBeyondTheCountReadUndefined) {
    ASSERT_TRUE(Load(".unit main\n.args 2\npush.v arg.#" + std::to_string(FirstGlobalBuiltinVariable + 3) + "\nret.v\n"));
    Value out;
    Value arg;
    RValue_InitReal(&arg.v, 3);
    Exec("main", &out.v, nullptr, nullptr, 1, &arg.v);
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED);
}

TEST_F(VmTest, OperandTypeSizesForTheLoaderDifferFromTheInterpreter) {
    EXPECT_EQ(VMType_GetSize(0x13), 8);
    EXPECT_EQ(VMType_GetSize(7), 0);
    EXPECT_EQ(VMOperandSize[7], 4);
    EXPECT_EQ(VMType_GetSize(6), 4);
}

} // namespace
