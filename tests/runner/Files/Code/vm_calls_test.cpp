// Calls, returns, with, exceptions and malformed code in the interpreter.
#include <regex>

#include "Files/Code/Code_Main.h"
#include "runner/Files/Code/VmFixture.h"

namespace {

// "arg(n)" in a program text becomes the argument scope's slot for argument n.
std::string Args(std::string text) {
    static const std::regex arg("arg\\((\\d+)\\)");
    std::string out;
    std::sregex_iterator it(text.begin(), text.end(), arg), end;
    size_t last = 0;
    for (; it != end; ++it) {
        out += text.substr(last, it->position() - last);
        out += "arg.#" + std::to_string(FirstGlobalBuiltinVariable + 2 + std::stoi((*it)[1]));
        last = it->position() + it->length();
    }
    return out + text.substr(last);
}

class VmCalls : public VmTest {
protected:
    double RunNumber(const std::string& text, const char* unit = "main") {
        EXPECT_TRUE(Load(Args(text)));
        Value out;
        Exec(unit, &out.v);
        EXPECT_EQ(RValue_Kind(&out.v), VALUE_REAL);
        return out.v.real;
    }
};

TEST_F(VmCalls, RecursiveScript) {
    const char* text = R"(
.script fib
.args 1
  push.v arg(0)
  push.i 2
  conv.i.v
  set.v.v lt
  bf recurse
  push.v arg(0)
  ret.v
recurse:
  push.v arg(0)
  push.i 1
  conv.i.v
  sub.v.v
  call.i fib 1
  push.v arg(0)
  push.i 2
  conv.i.v
  sub.v.v
  call.i fib 1
  add.v.v
  ret.v
.unit main
  push.i 15
  conv.i.v
  call.i fib 1
  ret.v
)";
    EXPECT_EQ(RunNumber(text), 610);
}

TEST_F(VmCalls, ScriptReturnsAndArguments) {
    // Missing arguments read undefined; falling off the end returns 0; exit returns undefined.
    ASSERT_TRUE(Load(Args(R"(
.script second
.args 2
  push.v arg(1)
  ret.v
.script fall
  push.i 1
  popz.i
.script quit
  exit.i
.script count
  call.i argc 0
  popz.v
  push.i 0
  conv.i.v
  ret.v
.unit missing
  push.i 7
  conv.i.v
  call.i second 1
  ret.v
.unit falls
  call.i fall 0
  ret.v
.unit quits
  call.i quit 0
  ret.v
.unit nested
  push.d 1
  conv.d.v
  push.d 2
  conv.d.v
  push.d 3
  conv.d.v
  call.i sum 3
  ret.v
)")));
    Value a, b, c, d;
    Exec("missing", &a.v);
    EXPECT_EQ(RValue_Kind(&a.v), VALUE_UNDEFINED);
    Exec("falls", &b.v);
    ASSERT_EQ(RValue_Kind(&b.v), VALUE_REAL);
    EXPECT_EQ(b.v.real, 0);
    Exec("quits", &c.v);
    EXPECT_EQ(RValue_Kind(&c.v), VALUE_UNDEFINED);
    Exec("nested", &d.v);
    EXPECT_EQ(d.v.real, 6);
    EXPECT_EQ(CurrentVMFrame, nullptr);
    EXPECT_EQ(VMCurrentArgs, nullptr);
}

TEST_F(VmCalls, TypedReturnsReachTheCallerAsVariables) {
    ASSERT_TRUE(Load(R"(
.script half
  push.d 0.5
  ret.d
.script text
  push.s "hi"
  ret.s
.unit main
  call.i half 0
  ret.v
.unit main2
  call.i text 0
  ret.v
)"));
    Value a, b;
    Exec("main", &a.v);
    ASSERT_EQ(RValue_Kind(&a.v), VALUE_REAL);
    EXPECT_EQ(a.v.real, 0.5);
    Exec("main2", &b.v);
    ASSERT_EQ(RValue_Kind(&b.v), VALUE_STRING);
    EXPECT_STREQ(RValue_StringOrEmpty(&b.v), "hi");
}

TEST_F(VmCalls, CallvWithABuiltinIndexUsesTheCallersSelf) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("self_is", &id));
    ASSERT_TRUE(Load(".unit main\n  push.i 0\n  conv.i.v\n  push.i " + std::to_string(id) +
                     "\n  conv.i.v\n  callv.v 0\n  ret.v\n"));
    Struct me;
    Value out;
    Exec("main", &out.v, reinterpret_cast<CInstance*>(*me));
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_PTR);
    EXPECT_EQ(out.v.ptr, *me);
}

TEST_F(VmCalls, CallvOfANonFunctionIdRaises) {
    ASSERT_TRUE(Load(".unit main\n  push.i 0\n  conv.i.v\n  push.i 99999\n  conv.i.v\n  callv.v 0\n  ret.v\n"));
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Exec("main", &out.v); }), "attempting to call invalid function with script index 99999");
}

// A built-in that runs another unit of the program: bytecode, native code and bytecode again.
vmasm::Program* g_Program = nullptr;
void F_RunInner(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    RValue_AssignUndefined(&result);
    VM_Execute(g_Program->Code("inner"), self, other, &result, nullptr, 0, nullptr);
}

TEST_F(VmCalls, BytecodeCallsNativeCodeThatRunsBytecode) {
    Function_Add("run_inner", F_RunInner, 0, false);
    ASSERT_TRUE(Load(R"(
.unit inner
  push.d 20
  conv.d.v
  ret.v
.unit main
  call.i run_inner 0
  push.d 1
  conv.d.v
  add.v.v
  ret.v
)"));
    g_Program = program.get();
    Value out;
    Exec("main", &out.v);
    EXPECT_EQ(out.v.real, 21);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

TEST_F(VmCalls, WithOnAStructRunsOnceAndRestoresSelf) {
    ASSERT_TRUE(Load(R"(
.unit main
  push.v global.target
  push.i -9
  pushenv body_end
  call.i self_is 0
  pop.v.v global.seen
body_end:
  popenv body_end
  call.i self_is 0
  ret.v
.unit structform
  push.v global.target
  pushenv.struct done
  call.i other_is 0
  pop.v.v global.seen
done:
  popenv done
  call.i self_is 0
  ret.v
.unit skipped
  call.i undef 0
  push.i -9
  pushenv end
  push.d 1
  conv.d.v
  pop.v.v global.ran
end:
  popenv end
  call.i self_is 0
  ret.v
)"));
    Struct me, target;
    RValue_Copy(GlobalObject->GetOrAddOwnMember(Variable_SlotForName("target")), &target.v);
    auto* self = reinterpret_cast<CInstance*>(*me);
    RValue* seen = GlobalObject->GetOrAddOwnMember(Variable_SlotForName("seen"));
    Value out;
    Exec("main", &out.v, self);
    EXPECT_EQ(seen->ptr, *target);
    EXPECT_EQ(out.v.ptr, self);
    Value out2;
    Exec("structform", &out2.v, self);
    EXPECT_EQ(seen->ptr, self); // other inside is the caller's self
    EXPECT_EQ(out2.v.ptr, self);
    Value out3;
    Exec("skipped", &out3.v, self);
    EXPECT_EQ(GlobalObject->FindOwnMember(Variable_SlotForName("ran")), nullptr);
    EXPECT_EQ(out3.v.ptr, self);
}

const char* kTryProgram = R"(
.script thrower
  call.i boom 0
  ret.v
.unit main
  push.i -1
  conv.i.v
  push.i @catch
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i thrower 0
  popz.v
  push.d 1
  conv.d.v
  ret.v
catch:
  call.i @@try_unhook@@ 0
  popz.v
  call.i @@finish_catch@@ 0
  popz.v
  ret.v
.unit throws_string
  push.s "oops"
  conv.s.v
  call.i @@throw@@ 1
  ret.v
.unit uncaught
  push.d 5
  conv.d.v
  push.s "kept"
  conv.s.v
  call.i thrower 0
  ret.v
)";

TEST_F(VmCalls, TryInBytecodeCatchesAThrowFromACallee) {
    ASSERT_TRUE(Load(kTryProgram));
    Value out;
    Exec("main", &out.v);
    ASSERT_EQ(RValue_Kind(&out.v), VALUE_OBJECT);
    RValue* message = VXObjectBase_FindNamedMember(out.v.obj, "message");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(RValue_StringOrEmpty(message), "boom");
    EXPECT_FALSE(VMExceptionPending);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

TEST_F(VmCalls, UncaughtExceptionsLeaveTheRunCleanly) {
    ASSERT_TRUE(Load(kTryProgram));
    Value sentinel;
    VMCurrentArgs = &sentinel.v;
    VMCurrentArgCount = 1;
    Value out;
    // Caught by native code, as compiled code would; the run's stack block, its nested call and
    // the string on its stack are released (AddressSanitizer would report a leak).
    EXPECT_EQ(ErrorFrom([&] { Exec("uncaught", &out.v); }), "boom");
    EXPECT_EQ(CurrentVMFrame, nullptr);
    EXPECT_EQ(VMCurrentArgs, &sentinel.v);
    EXPECT_EQ(VMCurrentArgCount, 1);
    EXPECT_EQ(ErrorFrom([&] { Exec("throws_string", &out.v); }), "Unable to find a handler for exception oops\n");
    VMCurrentArgs = nullptr;
    VMCurrentArgCount = 0;
}

// Malformed code is refused before it runs, through VM_Error (exit -1, or a quiet stop).
struct BadCode {
    const char* name;
    const char* text;
};

class VmBadCode : public VmTest, public ::testing::WithParamInterface<BadCode> {};

TEST_P(VmBadCode, IsRefusedByTheIndexingStep) {
    ASSERT_TRUE(Load(std::string(".unit main\n") + GetParam().text));
    ErrorSuppressed = true;
    Value out;
    RValue_InitReal(&out.v, 3);
    Exec("main", &out.v);
    EXPECT_TRUE(ErrorOccurred) << GetParam().name;
    EXPECT_EQ(out.v.real, 3);
    ErrorSuppressed = false;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Exec("main", &out.v), ::testing::ExitedWithCode(255), "Bytecode malformed");
}

const BadCode kBad[] = {
    {"operand past the end", ".word 0xC0000000\n"},                         // push.d without its 8 bytes
    {"branch outside", ".word 0xB6000010\n"},                               // b +16 words
    {"branch backwards outside", ".word 0xB67FFFFF\n"},                     // b -1 word
    {"branch into an operand", "push.d 1\n.word 0xB67FFFFF\n"},            // b to the double's second word
    {"handler reads past the end", ".word 0xC1050000\n"},                   // push.l without its reference
    {"truncated word", ".word 0x84000001 1 2\n"},                         // two stray bytes after a word
};

INSTANTIATE_TEST_SUITE_P(Malformed, VmBadCode, ::testing::ValuesIn(kBad), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(VmCalls, OpcodesAreChosenByTheirLowFiveBits) {
    // 0x2C shares index 12 with add.
    ASSERT_TRUE(Load(".unit main\n  push.i 2\n  push.i 3\n.word 0x2C220000\n  conv.i.v\n  ret.v\n"));
    Value out;
    Exec("main", &out.v);
    EXPECT_EQ(out.v.real, 5);
}

} // namespace

#include "Files/Code/Code_Method.h"
#include "Files/Function/Function_Math_Builtins.h"

namespace {

// Method values of bytecode scripts, as `new`, a value call and a built-in's callback reach them.
TEST_F(VmCalls, BytecodeMethodsRunThroughTheInterpreter) {
    Function_Add("method", methodfn::F_method, 2, false);
    ASSERT_TRUE(Load(Args(R"(
.script Point
.args 2
.constructor
  push.v arg(0)
  pop.v.v self.px
  push.v arg(1)
  pop.v.v self.py
  exit.i
.script scaled
.args 2
  push.v arg(0)
  push.v arg(1)
  mul.v.v
  push.v self.px
  add.v.v
  ret.v
)")));
    Value made, id, three, four;
    RValue_InitReal(&id.v, program->ScriptId("Point"));
    RValue_InitReal(&three.v, 3);
    RValue_InitReal(&four.v, 4);
    RValue newArgs[] = {id.v, three.v, four.v};
    int32_t newIndex = -1;
    ASSERT_TRUE(Function_Find("@@NewKWLObject@@", &newIndex));
    g_BuiltinFunctions[newIndex].implementation(made.v, nullptr, nullptr, 3, newArgs);
    ASSERT_EQ(RValue_Kind(&made.v), VALUE_OBJECT);
    VXObjectBase* point = made.v.obj;
    ASSERT_NE(VXObjectBase_FindNamedMember(point, "px"), nullptr) << "the constructor ran on the new struct";
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(point, "px")), 3);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(point, "py")), 4);
    EXPECT_EQ(point->m_prototype, Script_GetByIndex(0)->m_staticStruct);
    EXPECT_EQ(PendingNewCount, 0);

    // A method of `scaled` bound to the point: self is the point, one missing argument is undefined.
    Value method, bound, result;
    RValue methodArgs[] = {made.v, {}};
    RValue_InitReal(&methodArgs[1], program->ScriptId("scaled"));
    Function_Find("method", &newIndex);
    g_BuiltinFunctions[newIndex].implementation(bound.v, nullptr, nullptr, 2, methodArgs);
    ASSERT_TRUE(RValue_Kind(&bound.v) == VALUE_OBJECT && bound.v.obj->IsMethod());
    RValue* callArgs[] = {&three.v, &four.v};
    Script_CallValue(nullptr, nullptr, &result.v, 2, &bound.v, callArgs);
    EXPECT_EQ(RValue_ToReal(&result.v), 15) << "3 * 4 + px";
    RValue_AssignUndefined(&result.v);
    RValue both[] = {four.v, four.v};
    EXPECT_EQ(Method_Call(nullptr, nullptr, &result.v, &bound.v, 2, both), 0);
    EXPECT_EQ(RValue_ToReal(&result.v), 19);
    EXPECT_EQ(CurrentVMFrame, nullptr);
}

} // namespace
