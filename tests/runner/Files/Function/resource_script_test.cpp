// Running scripts, methods and built-ins by id, with argument slices, the pending-new count and
// the argument count restored on every way out, and the script queries.
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "runner/Files/Function/ResourceFixture.h"

namespace {

struct Seen {
    int32_t calls = 0;
    int32_t argc = -1;
    int32_t argumentCount = -1;
    int32_t pendingNew = -1;
    CInstance* self = nullptr;
    std::vector<std::string> args; // the text form of each argument
    const char* builtinName = nullptr;
};
Seen g_Seen;

void Record(CInstance* self, int argc, const RValue* const* args) {
    ++g_Seen.calls;
    g_Seen.argc = argc;
    g_Seen.self = self;
    g_Seen.argumentCount = VMCurrentArgCount;
    g_Seen.pendingNew = PendingNewCount;
    g_Seen.args.clear();
    for (int i = 0; i < argc; ++i) {
        char* text = RValue_PrintToNewText(args[i]);
        g_Seen.args.push_back(text);
        MemoryManager_Free(text);
    }
}

RValue& Script_Collect(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    Record(self, argc, args);
    RValue_AssignReal(&result, 10 * argc);
    return result;
}
RValue& Script_Shape(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    Record(self, argc, args);
    Value made;
    RValue_NewPlainStruct(&made.v);
    Constructor_Enter(made.v.obj, Script_GetStaticStruct(100001));
    RValue_AssignReal(&result, 1);
    return result;
}
RValue& Script_Throw(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    Record(self, argc, args);
    RaiseRuntimeError("boom");
    return result;
}

void Builtin_Probe(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    std::vector<const RValue*> pointers;
    for (int i = 0; i < argc; ++i) pointers.push_back(&args[i]);
    Record(self, argc, pointers.data());
    g_Seen.builtinName = CurrentBuiltin ? CurrentBuiltin->name : nullptr;
    RValue_AssignReal(&result, 99);
}

CompiledFunctionEntry g_Table[3];

class ScriptExecuteTest : public ResourceTest {
protected:
    int32_t probe = -1;

    void SetUp() override {
        ResourceTest::SetUp();
        g_Seen = Seen();
        g_Table[0] = {"kwl_Script_collect", {.script = Script_Collect}, nullptr};
        g_Table[1] = {"kwl_Script_shape", {.script = Script_Shape}, nullptr};
        g_Table[2] = {"kwl_Script_throw", {.script = Script_Throw}, nullptr};
        Code_RegisterCompiledFunctions(g_Table, 3);
        LoadScripts({"kwl_Script_collect", "kwl_Script_shape", "kwl_Script_throw"});
        ASSERT_TRUE(Script_Prepare());
        probe = g_BuiltinFunctionCount;
        Function_Add("probe", Builtin_Probe, -1, false);
        VMCurrentArgs = nullptr;
        VMCurrentArgCount = 7;
    }
    // Calls through the dispatcher, as scripts do: the built-in is the current one.
    void Dispatch(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue_Release(&result.v);
        RValue_InitUndefined(&result.v);
        Builtin_CallByIndex(self, self, &result.v, static_cast<int32_t>(args.size()), id, pointers.data());
    }
    static RValue Script(int32_t index) { return RefValue(REFTAG_SCRIPT, 100000 + index); }
    // An array value of these reals (owned by `holder`).
    static RValue Array(Value& holder, std::vector<double> items) {
        RValue_MakeNewArray(&holder.v);
        for (size_t i = 0; i < items.size(); ++i) {
            RValue item = Real(items[i]);
            RValue_WriteIndexed(&holder.v, &item, nullptr, static_cast<int32_t>(i));
        }
        return holder.v;
    }
};

TEST_F(ScriptExecuteTest, ScriptsRunWithTheArgumentsAfterTheFirst) {
    auto* self = reinterpret_cast<CInstance*>(0x1234);
    Dispatch("script_execute", {Real(100000), Real(2), Str("x")}, self);
    EXPECT_EQ(ResultReal(), 20);
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"2", "x"}));
    EXPECT_EQ(g_Seen.argumentCount, 2);
    EXPECT_EQ(g_Seen.self, self);
    EXPECT_EQ(VMCurrentArgCount, 7) << "the argument count is restored";

    Dispatch("script_execute", {Script(0)});
    EXPECT_EQ(g_Seen.argc, 0) << "only a function value: no arguments";
    EXPECT_EQ(ResultReal(), 0);

    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute", {}); }), "script_execute() - wrong number of arguments");
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute", {Real(100003)}); }), "Trying to execute non-existing script.");
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute", {Real(-1)}); }), "Trying to execute non-existing script.");
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute", {Undefined()}); }),
              "script_execute argument 1 incorrect type (undefined) expecting a script");
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute", {RefValue(0x1000001, 0)}); }),
              "script_execute argument 1 incorrect type (sprite) expecting a script");
}

TEST_F(ScriptExecuteTest, ArraySlices) {
    struct Case {
        std::vector<RValue> extra; // offset and count
        std::vector<std::string> passed;
        const char* error;
    };
    const Case cases[] = {
        {{}, {"1", "2", "3"}, nullptr},
        {{Real(1)}, {"2", "3"}, nullptr},
        {{Real(3)}, {}, nullptr},
        {{Real(4)}, {}, "array base offset 4 is out of range 0..3"},
        {{Real(-1)}, {}, "array base offset -1 is out of range 0..3"},
        {{Real(1), Real(1)}, {"2"}, nullptr},
        {{Real(0), Real(-2)}, {}, nullptr},
        {{Real(0), Real(9)}, {"1", "2", "3"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passed.size());
        Value holder;
        std::vector<RValue> args = {Real(100000), Array(holder, {1, 2, 3})};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        g_Seen = Seen();
        std::string error = ErrorFrom([&] { Dispatch("script_execute_ext", args); });
        if (c.error) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(g_Seen.calls, 0);
            continue;
        }
        EXPECT_EQ(error, "<no error>");
        EXPECT_EQ(g_Seen.args, c.passed);
        EXPECT_EQ(g_Seen.argumentCount, static_cast<int32_t>(c.passed.size()));
    }
    Dispatch("script_execute_ext", {Real(100000)});
    EXPECT_EQ(g_Seen.argc, 0);
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute_ext", {Real(100000), Real(5)}); }),
              "script_execute_ext : argument 2 is not an array");
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute_ext", {Real(100000), Real(5), Real(2)}); }),
              "array base offset 2 is out of range 0..0")
        << "the offset is reported first";
}

TEST_F(ScriptExecuteTest, LargeSlicesAndCountedValuesAreGivenBack) {
    Value holder;
    std::vector<double> items(300);
    for (size_t i = 0; i < items.size(); ++i) items[i] = static_cast<double>(i);
    RValue array = Array(holder, items);
    Value text;
    RValue_InitString(&text.v, "kept");
    RValue_WriteIndexed(&holder.v, &text.v, nullptr, 299);
    Dispatch("script_execute_ext", {Real(100000), array, Real(10)});
    EXPECT_EQ(g_Seen.argc, 290);
    EXPECT_EQ(g_Seen.args.front(), "10");
    EXPECT_EQ(g_Seen.args.back(), "kept");
    EXPECT_EQ(text->str->refCount, 2) << "the copy's reference is released: the test and the array hold it";
}

TEST_F(ScriptExecuteTest, BuiltinIdsCallTheRowDirectly) {
    Dispatch("script_execute", {Real(probe), Real(4)});
    EXPECT_EQ(ResultReal(), 99);
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"4"}));
    EXPECT_STREQ(g_Seen.builtinName, "probe") << "script_execute names the row it calls";

    Value holder;
    Dispatch("script_execute_ext", {RefValue(REFTAG_SCRIPT, probe), Array(holder, {5, 6})});
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"5", "6"}));
    EXPECT_STREQ(g_Seen.builtinName, "script_execute_ext") << "script_execute_ext leaves the current built-in";
}

TEST_F(ScriptExecuteTest, AMethodRunsWithTheCallersSelf) {
    Value bound, method;
    RValue_NewPlainStruct(&bound.v);
    RValue_InitMethod(&method.v, Script_Collect, bound.v.obj);
    auto* self = reinterpret_cast<CInstance*>(0x5678);
    Dispatch("script_execute", {method.v, Real(1)}, self);
    EXPECT_EQ(g_Seen.self, self);
    EXPECT_EQ(ResultReal(), 10);
}

TEST_F(ScriptExecuteTest, AConstructorRunsAndThePendingCountComesBack) {
    PendingNewCount = 0;
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute", {Real(100001)}); }), "<no error>");
    EXPECT_EQ(g_Seen.pendingNew, 1);
    EXPECT_EQ(PendingNewCount, 0);
    Value holder;
    EXPECT_EQ(ErrorFrom([&] { Dispatch("script_execute_ext", {Real(100001), Array(holder, {})}); }), "<no error>");
    EXPECT_EQ(PendingNewCount, 0);
}

TEST_F(ScriptExecuteTest, AnErrorInTheMiddleUnwindsEveryLayer) {
    // A built-in run through script_execute runs script_execute_ext on a method that runs the
    // throwing script through script_execute; everything set on the way is put back.
    Value method;
    RValue_InitMethod(&method.v, Script_Collect, nullptr);
    Dispatch("script_execute", {Real(probe), method.v});
    Value inner, holder;
    RValue_MakeNewArray(&holder.v);
    RValue throwId = Real(100002);
    RValue_WriteIndexed(&holder.v, &throwId, nullptr, 0);
    Value text;
    RValue_InitString(&text.v, "carried");
    RValue_WriteIndexed(&holder.v, &text.v, nullptr, 1);
    int32_t execute = -1;
    ASSERT_TRUE(Function_Find("script_execute", &execute));
    PendingNewCount = 3;
    BuiltinFunctionEntry* before = CurrentBuiltin;
    std::string error = ErrorFrom([&] {
        Dispatch("script_execute", {Real(execute), RefValue(REFTAG_SCRIPT, execute), Real(100002), text.v});
    });
    EXPECT_EQ(error, "boom");
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"carried"}));
    error = ErrorFrom([&] { Dispatch("script_execute_ext", {Real(execute), holder.v}); });
    EXPECT_EQ(error, "boom");
    EXPECT_EQ(PendingNewCount, 3);
    EXPECT_EQ(VMCurrentArgCount, 7);
    EXPECT_EQ(CurrentBuiltin, before);
    EXPECT_EQ(text->str->refCount, 2) << "the slice's copies were released on the way out";
}

TEST_F(ScriptExecuteTest, ScriptQueries) {
    Value method, bound;
    RValue_InitMethod(&method.v, Script_Collect, nullptr);
    struct Case {
        RValue value;
        double exists;
    };
    const Case exists[] = {
        {Real(100000), 1},           {Real(2), 1},  {Script(1), 1}, {Real(100003), 0}, {Undefined(), 0},
        {RefValue(0x1000001, 0), 0}, {method.v, 0},
    };
    for (const Case& c : exists) {
        RValue v = c.value;
        Call("script_exists", nullptr, {&v});
        EXPECT_EQ(ResultReal(), c.exists);
    }
    struct Named {
        RValue value;
        const char* name;
    };
    int32_t assetIndex = -1;
    ASSERT_TRUE(Function_Find("asset_get_index", &assetIndex));
    const Named names[] = {
        {Real(assetIndex), "asset_get_index"}, {Real(100000), "collect"}, {Script(2), "throw"},
        {Real(-1), "<undefined>"},             {Real(99999), "<unknown>"}, {Real(100009), "<undefined>"},
        {method.v, "collect"},
    };
    for (const Named& n : names) {
        RValue v = n.value;
        Call("script_get_name", nullptr, {&v});
        EXPECT_EQ(ResultText(), n.name);
    }
    RValue_NewMethodObject(&bound.v);
    RValue v = bound.v;
    Call("script_get_name", nullptr, {&v});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED) << "a method with no script name";
}

} // namespace
