#include <cstring>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Debug/Debug_Console.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

using namespace makers;

class DispatchTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        ErrorOnWarning = false;
    }
    void TearDown() override {
        Function_FreeAll();
        ErrorOnWarning = false;
        RuntimeTest::TearDown();
    }
};

// What the last built-in call saw.
struct Seen {
    uint32_t resultKind = 0;
    const char* currentName = nullptr;
    int argc = -1;
    double firstArg = 0;
    CInstance* self = nullptr;
} g_Seen;

void F_Observe(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    g_Seen.resultKind = RValue_Kind(&result);
    g_Seen.currentName = CurrentBuiltin ? CurrentBuiltin->name : nullptr;
    g_Seen.argc = argc;
    g_Seen.firstArg = argc > 0 ? args[0].real : 0;
    g_Seen.self = self;
    RValue_AssignReal(&result, 42);
}

void F_Fail(RValue&, CInstance*, CInstance*, int, RValue*) { RaiseRuntimeError("%s failed", CurrentBuiltin->name); }

// Calls the next built-in by index from inside a built-in.
void F_Outer(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    int32_t inner = -1;
    Function_Find("observe", &inner);
    Builtin_CallByIndex(self, other, &result, 0, inner, nullptr);
    g_Seen.currentName = CurrentBuiltin ? CurrentBuiltin->name : nullptr; // restored to "outer"
}

TEST_F(DispatchTest, PresetsResultAndNamesTheRunningBuiltin) {
    Function_Add("observe", F_Observe, 1, false);
    Value result, arg, extra;
    String(&result.v, "old result");
    Real(&arg.v, 7);
    Real(&extra.v, 8);
    RValue* args[] = {&arg.v, &extra.v};
    CInstance* self = reinterpret_cast<CInstance*>(0x10);
    // Two arguments for a built-in registered with one: the dispatcher does not check.
    Builtin_CallByIndex(self, nullptr, &result.v, 2, 0, args);
    EXPECT_EQ(g_Seen.resultKind, VALUE_UNDEFINED);
    EXPECT_STREQ(g_Seen.currentName, "observe");
    EXPECT_EQ(g_Seen.argc, 2);
    EXPECT_EQ(g_Seen.firstArg, 7);
    EXPECT_EQ(g_Seen.self, self);
    EXPECT_EQ(result.v.real, 42);
    EXPECT_EQ(CurrentBuiltin, nullptr);
}

TEST_F(DispatchTest, CurrentBuiltinNestsAndSurvivesExceptions) {
    Function_Add("observe", F_Observe, 0, false);
    Function_Add("outer", F_Outer, 0, false);
    Function_Add("fail", F_Fail, 0, false);
    Value result;
    Builtin_CallByIndex(nullptr, nullptr, &result.v, 0, 1, nullptr);
    EXPECT_STREQ(g_Seen.currentName, "outer");
    EXPECT_EQ(CurrentBuiltin, nullptr);

    // An outer built-in running while an inner one throws: each level is restored.
    BuiltinFunctionEntry* outer = &g_BuiltinFunctions[1];
    CurrentBuiltin = outer;
    EXPECT_EQ(ErrorFrom([&] { Builtin_CallByIndex(nullptr, nullptr, &result.v, 0, 2, nullptr); }), "fail failed");
    EXPECT_EQ(CurrentBuiltin, outer);
    CurrentBuiltin = nullptr;
}

TEST_F(DispatchTest, UnboundOrOutOfRangeBuiltinsRaiseInsteadOfCalling) {
    Function_Add("observe", F_Observe, 0, false);
    Value result;
    BuiltinReference missing{"draw_missing", -1};
    EXPECT_EQ(ErrorFrom([&] { Builtin_Call(missing, nullptr, nullptr, &result.v, 0, nullptr); }),
              "unable to call built-in function draw_missing: it is not registered");
    EXPECT_EQ(ErrorFrom([&] { Builtin_CallByIndex(nullptr, nullptr, &result.v, 0, 1, nullptr); }),
              "unable to call built-in function index 1: no such function");
    BuiltinReference bound{"observe", 0};
    Builtin_Call(bound, nullptr, nullptr, &result.v, 0, nullptr);
    EXPECT_EQ(result.v.real, 42);
}

// A compiled function as the compiler emits it: record linked on entry, unlinked on exit.
RValue& kwl_Script_inner(CInstance*, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_Script_inner", 4);
    RaiseRuntimeError("boom");
    return result;
}
RValue& kwl_Script_outer(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceScope trace("kwl_Script_outer");
    trace.SetLine(12);
    EXPECT_EQ(StackTraceHead, &trace.Record());
    return kwl_Script_inner(self, other, result, argc, args);
}

TEST_F(DispatchTest, StackTraceRecordsUnlinkOnEveryExit) {
    StackTraceRecord base;
    StackTrace_Push(&base, "kwl_Object_obj_Step_0", 1);
    Value result;
    EXPECT_EQ(ErrorFrom([&] { kwl_Script_outer(nullptr, nullptr, result.v, 0, nullptr); }), "boom");
    EXPECT_EQ(StackTraceHead, &base);
    StackTrace_Pop(&base);
    EXPECT_EQ(StackTraceHead, nullptr);
}

TEST_F(DispatchTest, ArgVectorCopiesAndPads) {
    Value s, r;
    String(&s.v, "text");
    Real(&r.v, 2);
    RValue* sources[] = {&s.v, &r.v};
    ArgVector vector;
    ArgVector_Init(&vector, 2, 4, sources);
    ASSERT_EQ(vector.count, 4);
    EXPECT_EQ(vector.block[1], reinterpret_cast<RValue*>(vector.block + 4) + 1); // pointers, then values
    EXPECT_STREQ(RValue_StringOrEmpty(vector.block[0]), "text");
    EXPECT_EQ(s.v.str->refCount, 2); // a reference was added
    EXPECT_EQ(vector.block[1]->real, 2);
    EXPECT_EQ(RValue_Kind(vector.block[3]), VALUE_UNDEFINED);
    ArgVector_Free(&vector);
    EXPECT_EQ(s.v.str->refCount, 1);
    EXPECT_EQ(vector.block, nullptr);
}

TEST_F(DispatchTest, AssetReferences) {
    struct {
        int32_t id;
        int32_t tag;
        uint32_t index;
    } cases[] = {
        {(3 << 24) | 12, 0x1000003, 12},  // a room
        {(14 << 24) | 100001, REFTAG_INSTANCE, 100001},
        {(15 << 24) | 2, 0x4000004, 2},   // particle system instance
        {0, 0x1000000, 0},                // object 0
    };
    for (const auto& c : cases) {
        Value v;
        RValue_InitAssetRef(&v.v, c.id);
        EXPECT_EQ(RValue_Kind(&v.v), VALUE_REF);
        EXPECT_EQ(Ref_Tag(v.v.v64), c.tag);
        EXPECT_EQ(static_cast<uint32_t>(Ref_Index(v.v.v64)), c.index);
    }
    Value room;
    RValue_InitAssetRef(&room.v, (3 << 24) | 12);
    char* text = RValue_PrintToNewText(&room.v);
    EXPECT_STREQ(text, "ref room 12"); // no room of that name
    MemoryManager_Free(text);
}

TEST_F(DispatchTest, WarningsNameTheRunningFunction) {
    testing::internal::CaptureStdout();
    ReportWarning("no code %d", 1);
    {
        StackTraceScope trace("kwl_Script_w", 9);
        ReportWarning("%s", "100%");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning! - <unknown>(0) : no code 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Warning! - kwl_Script_w(10) : 100%\n"), std::string::npos) << out;

    ErrorOnWarning = true;
    EXPECT_EQ(ErrorFrom([] { ReportWarning("%s", "50% off"); }), "50% off");
}

TEST_F(DispatchTest, RaiseRuntimeErrorTextKeepsPercentSigns) {
    EXPECT_EQ(ErrorFrom([] { RaiseRuntimeErrorText("100%s %d"); }), "100%s %d");
    ErrorSuppressed = true;
    RaiseRuntimeError("ignored");
    EXPECT_TRUE(ErrorOccurred);
}

} // namespace
