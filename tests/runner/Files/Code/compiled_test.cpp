// Compiled game code on top of the runtime: an example function written with the helpers,
// errors raised through compiled frames, calling values, and the last-chance handler.
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Extension/Extension_Main.h"
#include "runner/Files/Extension/ExtensionData.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

using namespace makers;

// --- What the ahead-of-time compiler emits for one script, written with the helpers ---------
//
//   function scr_take_damage(amount) {
//       hp -= amount;
//       if (hp <= 0) {
//           hp = 0;
//           show_debug_message("dead");
//       }
//       return hp;
//   }

BuiltinReference g_show_debug_message = {"show_debug_message", -1}; // bound at load
int32_t g_slot_hp = -1;                                            // bound at load
StringLiteral s_dead("dead");

RValue& kwl_Script_scr_take_damage(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    CompiledFrame frame("kwl_Script_scr_take_damage", result);
    Locals<1> local;

    frame.Line(2);
    RValue_SubAssign(MemberForWrite(self, g_slot_hp).Value(), Arg(argc, args, 0));
    frame.Line(3);
    if (RValue_LessEqualInt(Member(self, g_slot_hp), 0)) {
        frame.Line(4);
        MemberForWrite(self, g_slot_hp) = 0.0;
        frame.Line(5);
        CallBuiltin(g_show_debug_message, self, other, local[0], {s_dead.Value()});
    }
    frame.Line(7);
    RValue_Assign(&result, Member(self, g_slot_hp));
    return result;
}

std::vector<std::string> g_Messages;
void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_Messages.push_back(argc > 0 ? RValue_StringOrEmpty(&args[0]) : "");
}

class CompiledTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        ForgetExtensions();
        g_Messages.clear();
        Function_Add("show_debug_message", F_ShowDebugMessage, 1, false);
        // The load binding: built-in references and variable slots by name.
        Function_Find(g_show_debug_message.name, &g_show_debug_message.index);
        g_slot_hp = Variable_SlotForName("hp");
    }
    void TearDown() override {
        Function_FreeAll();
        ForgetExtensions();
        ScriptErrorsShowOnly = false;
        FatalErrorRaised = false;
        ShowErrorDialogs = true;
        RuntimeTest::TearDown();
        ObjectModel_Forget();
    }
    // A struct standing in for an instance, with hp set.
    CInstance* MakeSelf(Value& holder, double hp) {
        RValue_NewPlainStruct(&holder.v);
        GCContainerScope scope(holder.v.obj);
        RValue_AssignReal(holder.v.obj->GetOwnMemberRef(g_slot_hp), hp);
        return reinterpret_cast<CInstance*>(holder.v.obj);
    }
};

TEST_F(CompiledTest, ExampleFunctionReadsLikeItsScript) {
    Value player;
    CInstance* self = MakeSelf(player, 10);
    Value amount, result;
    Real(&amount.v, 4);
    RValue* args[] = {&amount.v};
    kwl_Script_scr_take_damage(self, self, result.v, 1, args);
    EXPECT_EQ(result.v.real, 6);
    EXPECT_TRUE(g_Messages.empty());

    Real(&amount.v, 9);
    kwl_Script_scr_take_damage(self, self, result.v, 1, args);
    EXPECT_EQ(result.v.real, 0);
    EXPECT_EQ(player.v.obj->FindOwnMember(g_slot_hp)->real, 0);
    EXPECT_EQ(g_Messages, std::vector<std::string>{"dead"});
    EXPECT_EQ(StackTraceHead, nullptr);

    // An error inside unwinds the frame: the record is unlinked and the locals released.
    Value bad;
    String(&bad.v, "abc");
    RValue* badArgs[] = {&bad.v};
    EXPECT_EQ(ErrorFrom([&] { kwl_Script_scr_take_damage(self, self, result.v, 1, badArgs); }),
              "unable to convert string \"abc\" to number");
    EXPECT_EQ(StackTraceHead, nullptr);
}

// Three compiled functions deep, a built-in fails.
void F_Fails(RValue&, CInstance*, CInstance*, int, RValue*) { RaiseRuntimeError("%s: bad argument", CurrentBuiltin->name); }
BuiltinReference g_fails = {"fails", -1};

RValue& kwl_Script_c(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    CompiledFrame frame("kwl_Script_c", result);
    frame.Line(3);
    CallBuiltin(g_fails, self, other, &result, {});
    return result;
}
RValue& kwl_Script_b(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    CompiledFrame frame("kwl_Script_b", result);
    frame.Line(2);
    return kwl_Script_c(self, other, result, argc, args);
}
RValue& kwl_Object_obj_player_Step_0(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    CompiledFrame frame("kwl_Object_obj_player_Step_0", result);
    frame.Line(1);
    return kwl_Script_b(self, other, result, argc, args);
}

TEST_F(CompiledTest, ErrorThreeCallsDeepCarriesScriptLineAndStackTrace) {
    Function_Add("fails", F_Fails, 0, false);
    Function_Find(g_fails.name, &g_fails.index);
    Value result;
    try {
        kwl_Object_obj_player_Step_0(nullptr, nullptr, result.v, 0, nullptr);
        FAIL() << "no exception";
    } catch (const VXKWLException& e) {
        ASSERT_EQ(RValue_Kind(&e.m_value), VALUE_OBJECT);
        VXObjectBase* s = e.m_value.obj;
        EXPECT_STREQ(s->m_className, "VXKWLException");
        ASSERT_NE(s->m_prototype, nullptr);
        EXPECT_STREQ(s->m_prototype->m_className, "[[VXKWLException]]");
        EXPECT_EQ(s->m_prototype->m_objectKind, OBJECT_KIND_PROTOTYPE);
        EXPECT_TRUE(VXObjectBase_FindNamedMember(s->m_prototype, "toString"));
        EXPECT_STREQ(RValue_StringOrEmpty(VXObjectBase_FindNamedMember(s, "message")), "fails: bad argument");
        EXPECT_STREQ(RValue_StringOrEmpty(VXObjectBase_FindNamedMember(s, "script")), "kwl_Script_c");
        // Compiled code has no source line of its own: the positions are in the stack trace.
        EXPECT_EQ(VXObjectBase_FindNamedMember(s, "line")->real, 0);
        EXPECT_STREQ(RValue_StringOrEmpty(VXObjectBase_FindNamedMember(s, "longMessage")),
                     "ERROR in action number 1\nof <undefined> for object <undefined>:\nfails: bad argument\n");
        RValue* trace = VXObjectBase_FindNamedMember(s, "stacktrace");
        ASSERT_EQ(RValue_Kind(trace), VALUE_ARRAY);
        ASSERT_EQ(trace->arr->length, 3);
        EXPECT_STREQ(RValue_StringOrEmpty(&trace->arr->items[0]), "kwl_Script_c (line 3)");
        EXPECT_STREQ(RValue_StringOrEmpty(&trace->arr->items[1]), "kwl_Script_b (line 2)");
        EXPECT_STREQ(RValue_StringOrEmpty(&trace->arr->items[2]), "kwl_Object_obj_player_Step_0 (line 1)");
    }
    EXPECT_EQ(StackTraceHead, nullptr);
    EXPECT_EQ(CurrentBuiltin, nullptr);
}

TEST_F(CompiledTest, BuiltinCalledByIdShowsItsBareName) {
    StackTraceRecord builtinRecord;
    StackTrace_Push(&builtinRecord, "ds_list_add", -1);
    try {
        RaiseRuntimeError("x");
    } catch (const VXKWLException& e) {
        RValue* trace = VXObjectBase_FindNamedMember(e.m_value.obj, "stacktrace");
        EXPECT_STREQ(RValue_StringOrEmpty(&trace->arr->items[0]), "ds_list_add");
    }
    StackTrace_Pop(&builtinRecord);
}

TEST_F(CompiledTest, ErrorsAreShownNotThrownOffTheMainThreadOrBeforeLoad) {
    ShowErrorDialogs = false;
    ScriptErrorsShowOnly = true;
    testing::internal::CaptureStdout();
    RaiseRuntimeError("early %d", 1); // returns
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR!!! :: ERROR in action number 1"), std::string::npos) << out;
    EXPECT_NE(std::string(error_last->text).find("early 1"), std::string::npos);
    EXPECT_TRUE(error_occurred);
    ScriptErrorsShowOnly = false;
    FatalErrorRaised = false;

    bool returned = false;
    testing::internal::CaptureStdout();
    std::thread worker([&] {
        RaiseRuntimeError("from a worker");
        returned = true;
    });
    worker.join();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(returned);
    EXPECT_NE(std::string(error_last->text).find("from a worker"), std::string::npos);
}

// --- Calling values ------------------------------------------------------------------------

struct CallSeen {
    CInstance* self;
    CInstance* other;
    int argc;
    uint32_t resultKind;
} g_Call;

void F_Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue*) {
    g_Call = {self, other, argc, RValue_Kind(&result)};
    RValue_AssignReal(&result, 5);
}

RValue& kwl_Script_compiled(CInstance* self, CInstance* other, RValue& result, int argc, RValue**) {
    CompiledFrame frame("kwl_Script_compiled", result);
    g_Call = {self, other, argc, VALUE_UNDEFINED};
    RValue_AssignReal(&result, 8);
    return result;
}

TEST_F(CompiledTest, CallingNumbersThatNameFunctions) {
    Function_Add("record", F_Record, -1, false);
    int32_t id = -1;
    Function_Find("record", &id);
    Value callee, result;
    String(&result.v, "stale");
    Real(&callee.v, id);
    CInstance* self = reinterpret_cast<CInstance*>(0x100);
    CInstance* other = reinterpret_cast<CInstance*>(0x200);
    Script_CallValue(self, other, &result.v, 0, &callee.v, nullptr);
    EXPECT_EQ(result.v.real, 5);
    EXPECT_EQ(g_Call.resultKind, VALUE_UNDEFINED);
    EXPECT_EQ(g_Call.self, self);   // unbound: self and other stay the caller's
    EXPECT_EQ(g_Call.other, other);

    // Extension function ids start at 500000 itself: the test extension's built-in form
    // answers argc x 100 + its first argument.
    std::string root = gamefolder::MakeGameFolder();
    std::filesystem::copy_file(KW_TEST_EXTENSION, root + "/game/calls.so",
                               std::filesystem::copy_options::overwrite_existing);
    datafile::Writer::ExtensionPackageEntry package = ScriptFunctionsPackage("calls", {{"ext_builtin", 0}});
    package.files[0].fileName = "calls.so";
    std::vector<uint8_t> image;
    ASSERT_TRUE(LoadExtensionImage(image, {package}));
    Int32(&callee.v, FUNCTION_ID_EXTENSION_BASE);
    Value arg;
    Real(&arg.v, 1);
    RValue* args[] = {&arg.v};
    Script_CallValue(self, other, &result.v, 1, &callee.v, args);
    EXPECT_EQ(result.v.real, 101);

    for (int32_t bad : {-1, 2, 99999, FUNCTION_ID_SCRIPT_BASE, FUNCTION_ID_EXTENSION_BASE + 1}) {
        Int32(&callee.v, bad);
        EXPECT_EQ(ErrorFrom([&] { Script_CallValue(self, other, &result.v, 0, &callee.v, nullptr); }),
                  "attempting to call invalid function with script index " + std::to_string(bad));
    }
    ErrorSuppressed = true; // both messages are raised; the call returns
    Script_CallValue(self, other, &result.v, 0, &callee.v, nullptr);
    EXPECT_TRUE(ErrorOccurred);
}

TEST_F(CompiledTest, CallingValuesThatAreNoMethods) {
    Value plain, result, refValue, undef;
    RValue_NewPlainStruct(&plain.v);
    Ref(&refValue.v, 0x1000003, 0); // a room, not a script
    Undefined(&undef.v);
    for (const RValue* callee : {&plain.v, &refValue.v, &undef.v})
        EXPECT_EQ(ErrorFrom([&] { Script_CallValue(nullptr, nullptr, &result.v, 0, callee, nullptr); }),
                  "argument is not a method, unable to call");
}

TEST_F(CompiledTest, BoundAndCompiledMethods) {
    Value method, result, target, arg;
    RValue_NewMethodObject(&method.v);
    auto* m = static_cast<CScriptRef*>(method.v.obj);
    m->m_compiledFunction = kwl_Script_compiled;
    RValue_NewPlainStruct(&target.v);
    {
        GCContainerScope scope(m);
        RValue_Assign(&m->m_boundSelf, &target.v);
    }
    Real(&arg.v, 1);
    RValue* args[] = {&arg.v, &arg.v};
    CInstance* caller = reinterpret_cast<CInstance*>(0x300);
    CInstance* callerOther = reinterpret_cast<CInstance*>(0x400);
    Script_CallValue(caller, callerOther, &result.v, 2, &method.v, args);
    EXPECT_EQ(result.v.real, 8);
    EXPECT_EQ(g_Call.self, reinterpret_cast<CInstance*>(target.v.obj));
    EXPECT_EQ(g_Call.other, caller); // the method-other option: the caller's self
    EXPECT_EQ(g_Call.argc, 2);

    MethodCallOtherIsSelf = false;
    Script_CallValue(caller, callerOther, &result.v, 0, &method.v, nullptr);
    EXPECT_EQ(g_Call.other, callerOther);
    MethodCallOtherIsSelf = true;

    // A native method gets its own copies of the arguments.
    Value native;
    RValue_InitObject(&native.v, NativeFunctionObject_Create(F_Record, 0, false));
    Value text;
    String(&text.v, "t");
    RValue* textArgs[] = {&text.v};
    Script_CallValue(caller, callerOther, &result.v, 1, &native.v, textArgs);
    EXPECT_EQ(result.v.real, 5);
    EXPECT_EQ(text.v.str->refCount, 1);
}

// --- The last-chance handler ---------------------------------------------------------------

class UncaughtDeathTest : public CompiledTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        CompiledTest::SetUp();
    }
    void TearDown() override {
        RValue_AssignUndefined(&UnhandledExceptionHandler);
        g_JsonErrors = false;
        CompiledTest::TearDown();
    }
    // The exception a runtime error three frames deep throws.
    static VXKWLException Caught() {
        try {
            CompiledFrameForTest();
        } catch (const VXKWLException& e) {
            return e;
        }
        return VXKWLException(nullptr);
    }
    static void CompiledFrameForTest() {
        StackTraceScope outer("kwl_Script_outer", 4);
        StackTraceScope inner("kwl_Script_inner", 9);
        RaiseRuntimeError("something broke");
    }
};

// Standard output joins standard error, which the death test matches.
void OutputToStderr() {
    std::fflush(stdout);
    dup2(2, 1);
}

TEST_F(UncaughtDeathTest, FramedReportAndExitCodeOne) {
    const std::string rule(92, '#');
    EXPECT_EXIT(
        {
            OutputToStderr();
            HandleUncaughtException(Caught());
        },
        testing::ExitedWithCode(1),
        "ERROR!!! :: " + rule + "\nERROR in action number 1\nof <undefined> for object <undefined>:\nsomething broke\n" +
            rule + "\nkwl_Script_inner \\(line 9\\)\nkwl_Script_outer \\(line 4\\)\n");
}

TEST_F(UncaughtDeathTest, AnyOtherValueIsPrintedAsText) {
    EXPECT_EXIT(
        {
            OutputToStderr();
            Value thrown;
            Real(&thrown.v, 1.5e21);
            HandleUncaughtException(VXKWLException(&thrown.v));
        },
        testing::ExitedWithCode(1), "ERROR!!! :: 1500000000000000000000\n");
}

TEST_F(UncaughtDeathTest, JsonErrorsGoToStandardError) {
    EXPECT_EXIT(
        {
            g_JsonErrors = true;
            HandleUncaughtException(Caught());
        },
        testing::ExitedWithCode(1), "FATAL ERROR:\n\\{(.|\n)*\"message\":\"something broke\"(.|\n)*\\}\n");
}

void F_Handler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue* message = argc == 1 && RValue_Kind(&args[0]) == VALUE_OBJECT
                          ? VXObjectBase_FindNamedMember(args[0].obj, "message")
                          : nullptr;
    std::fprintf(stderr, "handler saw: %s\n", message ? RValue_StringOrEmpty(message) : "?");
    RValue_AssignReal(&result, 7);
}
void F_FailingHandler(RValue&, CInstance*, CInstance*, int, RValue*) { RaiseRuntimeError("handler broke"); }

TEST_F(UncaughtDeathTest, InstalledHandlerDecidesTheExitCode) {
    EXPECT_EXIT(
        {
            RValue_InitObject(&UnhandledExceptionHandler, NativeFunctionObject_Create(F_Handler, 1, false));
            HandleUncaughtException(Caught());
        },
        testing::ExitedWithCode(7), "handler saw: something broke\n");
    EXPECT_EXIT(
        {
            RValue_InitObject(&UnhandledExceptionHandler, NativeFunctionObject_Create(F_FailingHandler, 1, false));
            HandleUncaughtException(Caught());
        },
        testing::ExitedWithCode(1), "");
}

} // namespace
