// The "Misc.." group's order, performing events, extension queries, external calls, the
// collector controls and the game speed.
#include <numeric>
#include <string>

#include "Files/Extension/Extension_Main.h"
#include "runner/Files/Extension/ExtensionData.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Win32/Kilnworks.h"
#include "runner/Files/Function/MiscFixture.h"

namespace {

struct EndProcess {
    int code;
};

class MiscEventsTest : public MiscTest {
protected:
    void SetUp() override {
        MiscTest::SetUp();
        g_CurrentRoom = &room;
        Runner_SetEndProcessHook([](int code) { throw EndProcess{code}; });
        Log().clear();
    }
    void TearDown() override {
        Runner_SetEndProcessHook(nullptr);
        g_CurrentRoom = nullptr;
        ExternalCallsDisabled = false;
        g_Wallpaper = false;
        ForgetExtensions();
        MiscTest::TearDown();
    }
    static std::string& Log() {
        static std::string log;
        return log;
    }
    // "<name>:<event object> <type> <number>;" for the running handler.
    static TestEventCode Logs(const char* name, TestEventCode then = {}) {
        return [name, then](CInstance* self, CInstance* other) {
            Log() += std::string(name) + ":" + std::to_string(g_EventObject) + " " + std::to_string(g_EventType) + " " +
                     std::to_string(g_EventNumber) + ";";
            if (then) then(self, other);
        };
    }
    static int32_t Define(const char* name, int32_t parent, std::vector<TestHandler> handlers) {
        TestObject o;
        o.name = name;
        o.parent = parent;
        o.handlers = std::move(handlers);
        return Object_Define(std::move(o));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) names.emplace_back(g_BuiltinFunctions[i].name);
        return names;
    }
    CRoom room;
};

void CallInherited(CInstance* self, CInstance* other) { Fast_event_inherited(self, other); }
void Throws(CInstance*, CInstance*) { RaiseRuntimeError("handler failed"); }

}  // namespace

TEST_F(MiscEventsTest, RegistrationOrder) {
    std::vector<std::string> names = Names();
    ASSERT_GT(names.size(), 70u);
    EXPECT_EQ(names[0], "flexpanel_create_node");
    EXPECT_EQ(names[69].rfind("flexpanel_", 0), 0u);
    const char* expected[] = {"event_inherited", "event_perform", "event_perform_async", "event_user",
                              "event_perform_object", "external_define", "external_call", "external_free",
                              "window_handle", "window_device", "window_post_message", "show_debug_message"};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) EXPECT_EQ(names[70 + i], expected[i]);
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(at("date_current_datetime"), at("clipboard_get_text") + 1);
    EXPECT_EQ(at("game_set_speed"), at("date_get_timezone") + 1);
    EXPECT_EQ(at("date_get_timezone") - at("date_current_datetime"), 42);
    EXPECT_EQ(at("variable_clone"), at("variable_struct_remove") + 1);
    EXPECT_EQ(at("static_set") + 1, at("gc_collect"));
    EXPECT_EQ(names.back(), "extension_get_option_value");
    const size_t total = names.size();
    EXPECT_EQ(total, 70u + 5 + 3 + 56 + 43 + 8);

    int32_t index = -1;
    Function_Find("variable_instance_get", &index);
    int32_t other = -1;
    Function_Find("struct_get", &other);
    EXPECT_EQ(g_BuiltinFunctions[index].implementation, g_BuiltinFunctions[other].implementation);

    Function_FreeAll();
    ExternalCallsDisabled = true;
    Misc_RegisterBuiltins();
    names = Names();
    EXPECT_EQ(names.size(), total - 3);
    EXPECT_EQ(names[75], "window_handle");
    EXPECT_FALSE(Function_Find("external_call", &index));
}

TEST_F(MiscEventsTest, InheritedClimbsOneAncestorPerCall) {
    int32_t grand = Define("obj_grand", -1, {{3, 0, Logs("G")}});
    int32_t parent = Define("obj_parent", grand, {{3, 0, Logs("P", CallInherited)}});
    int32_t child = Define("obj_child", parent, {{3, 0, Logs("C", CallInherited)}, {7, 13, Logs("U3")}});
    int32_t lone = Define("obj_lone", -1, {{3, 0, Logs("L", CallInherited)}});
    CInstance* instance = NewInstance(100040, child);
    g_EventObject = 99;
    g_EventType = 8;
    g_EventNumber = 64;
    Call("event_perform", {R(3), R(0)}, instance, instance);
    EXPECT_EQ(Log(), "C:" + std::to_string(child) + " 3 0;P:" + std::to_string(parent) + " 3 0;G:" +
                         std::to_string(grand) + " 3 0;");
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 1);
    EXPECT_EQ(g_EventObject, 99);
    EXPECT_EQ(g_EventType, 8);
    EXPECT_EQ(g_EventNumber, 64);

    Log().clear();
    Call("event_user", {R(3)}, instance, instance);
    EXPECT_EQ(Log(), "U3:" + std::to_string(child) + " 7 13;");
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    Log().clear();
    Call("event_perform_object", {R(grand), R(3), R(0)}, instance, instance);
    EXPECT_EQ(Log(), "G:" + std::to_string(grand) + " 3 0;") << "another object's handler on self";

    Log().clear();
    CInstance* alone = NewInstance(100041, lone);
    Call("event_perform", {R(3), R(0)}, alone, alone);
    EXPECT_EQ(Log(), "L:" + std::to_string(lone) + " 3 0;") << "no parent: nothing more runs";
    g_EventObject = -1;
    EXPECT_EQ(ErrorFrom([&] { Call("event_inherited", {}, alone, alone); }),
              "Attempt to dispatch event on non-instance object");
}

TEST_F(MiscEventsTest, PerformSwallowsWhatPerformObjectPassesOn) {
    int32_t failing = Define("obj_failing", -1, {{3, 1, Throws}});
    CInstance* instance = NewInstance(100050, failing);
    g_EventObject = 5;
    bool reachedTry = false, handedOn = false;
    try {
        Call("event_perform", {R(3), R(1)}, instance, instance);
    } catch (const VXKWLException&) {
        reachedTry = true;
    } catch (const EndProcess&) {
        handedOn = true;  // the last-chance handler ends the process
    }
    EXPECT_FALSE(reachedTry);
    EXPECT_TRUE(handedOn);
    EXPECT_EQ(g_EventObject, 5);
    EXPECT_EQ(ErrorFrom([&] { Call("event_perform_object", {R(failing), R(3), R(1)}, instance, instance); }),
              "handler failed");
    EXPECT_EQ(g_EventObject, 5) << "restored after a thrown error";
    EXPECT_EQ(g_EventDepth, 0);

    int32_t before = AsyncRequest_Count();
    Call("event_perform_async", {R(70), R(-1)});
    EXPECT_EQ(AsyncRequest_Count(), before + 1) << "nothing runs until the asynchronous pass";
    HandleAsyncRequests();
    EXPECT_EQ(AsyncRequest_Count(), before);
}

TEST_F(MiscEventsTest, ExtensionQueries) {
    datafile::Writer::ExtensionPackageEntry package = ScriptFunctionsPackage("pkg", {});
    package.version = "1.2.0";
    package.options = {{true, "flag", "True", 0}, {true, "off", "true", 0}, {true, "ratio", "0.1", 1},
                       {true, "label", "hello", 2}, {true, "odd", "x", 3}};
    std::vector<uint8_t> image;
    ASSERT_TRUE(LoadExtensionImage(image, {package}));
    EXPECT_EQ(Real("extension_exists", {S("pkg")}), 1);
    EXPECT_EQ(Real("extension_exists", {S("Pkg")}), 0);
    Call("extension_get_version", {S("pkg")});
    EXPECT_STREQ(RValue_StringOrEmpty(&result.v), "1.2.0");
    EXPECT_EQ(RValue_Kind(&Call("extension_get_version", {S("none")})), VALUE_UNDEFINED);
    EXPECT_EQ(Real("extension_get_option_count", {S("pkg")}), 5);
    EXPECT_EQ(RValue_Kind(&Call("extension_get_option_count", {S("none")})), VALUE_UNDEFINED);
    Call("extension_get_option_names", {S("pkg")});
    EXPECT_EQ(Text(result.v), "[ \"flag\",\"off\",\"ratio\",\"label\",\"odd\" ]");
    Call("extension_get_options", {S("pkg")});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_OBJECT);
    Call("extension_get_option_value", {S("pkg"), S("flag")});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 1);
    Call("extension_get_option_value", {S("pkg"), S("off")});
    EXPECT_EQ(result.v.real, 0) << "only the exact text True";

    struct Case {
        const char* extension;
        const char* option;
        uint32_t kind;
        double number;
    } cases[] = {{"pkg", "ratio", VALUE_REAL, 0.1}, {"pkg", "label", VALUE_STRING, 0},
                 {"pkg", "odd", VALUE_UNDEFINED, 0},                  {"pkg", "missing", VALUE_UNDEFINED, 0},
                 {"none", "ratio", VALUE_UNDEFINED, 0},               {nullptr, nullptr, VALUE_UNDEFINED, 0}};
    for (const Case& c : cases) {
        RValue value;
        GetExtensionOptionValue(c.extension, c.option, &value);
        EXPECT_EQ(RValue_Kind(&value), c.kind) << (c.option ? c.option : "null");
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(value.real, c.number);
        }
        RValue_Release(&value);
    }

    struct Count {
        const char* builtin;
        std::vector<RValue*> args;
        const char* error;
    } counts[] = {
        {"extension_exists", {}, "extension_exists() - requires one argument to be passed in"},
        {"extension_get_version", {S("a"), S("b")}, "extension_get_version() - requires one argument to be passed in"},
        {"extension_get_options", {}, "extension_get_options() - requires one argument to be passed in"},
        {"extension_get_option_count", {}, "extension_get_option_count() - requires one argument to be passed in"},
        {"extension_get_option_names", {}, "extension_get_option_names() - requires one argument to be passed in"},
        {"extension_get_option_value", {S("pkg")}, "extension_get_option_value() - requires two arguments to be passed in"},
    };
    for (Count& c : counts) {
        int32_t index = -1;
        Function_Find(c.builtin, &index);
        EXPECT_EQ(ErrorFrom([&] {
                      Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(c.args.size()), index,
                                          c.args.data());
                  }),
                  c.error);
    }
}

TEST_F(MiscEventsTest, ExternalCallsCheckTheirArguments) {
    struct Case {
        std::vector<double> numbers;  // library and name come first as texts
        const char* error;
    } cases[] = {
        {{0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 2, 0, 0, 0, 0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 17}, "Wrong number of arguments to external_define()"},
        {{0, 0, 5, 0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 1, 1}, "Error defining an external function."},
    };
    int32_t index = -1;
    Function_Find("external_define", &index);
    for (const Case& c : cases) {
        std::vector<RValue*> args = {S("lib.so"), S("fn")};
        for (double d : c.numbers) args.push_back(R(d));
        EXPECT_EQ(ErrorFrom([&] {
                      Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(args.size()), index,
                                          args.data());
                  }),
                  c.error);
    }
    std::vector<RValue*> many = {S("lib.so"), S("fn"), R(0), R(0), R(17)};
    for (int i = 0; i < 17; ++i) many.push_back(R(0));
    EXPECT_EQ(ErrorFrom([&] {
                  Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(many.size()), index, many.data());
              }),
              "DLL functions can have at most 16 arguments");
    ErrorSuppressed = true;
    Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(many.size()), index, many.data());
    ErrorSuppressed = false;
    EXPECT_EQ(result.v.real, -1) << "errors leave the result -1";

    EXPECT_EQ(Real("external_call", {R(-1)}), -1);
    g_Wallpaper = true;
    EXPECT_EQ(ErrorFrom([&] { Call("external_call", {R(-1)}); }), "Error :: external_call invalid in a Live Wallpaper\n");
    EXPECT_EQ(ErrorFrom([&] { Call("external_free", {S("lib.so")}); }),
              "Error :: external_free invalid in a Live Wallpaper\n");
}

TEST_F(MiscEventsTest, CollectorControls) {
    EXPECT_EQ(Real("gc_is_enabled", {}), 1);
    Call("gc_get_target_frame_time", {});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_INT64);
    EXPECT_EQ(result.v.v64, 100);
    Call("gc_target_frame_time", {R(250.9)});
    Call("gc_get_target_frame_time", {});
    EXPECT_EQ(result.v.v64, 250);
    Call("gc_enable", {R(0)});
    EXPECT_EQ(Real("gc_is_enabled", {}), 0);
    Call("gc_enable", {R(1)});
    Call("gc_collect", {});
    EXPECT_EQ(GC_ChosenGeneration(), 3) << "the next step collects generations 0 to 3";

    RValue_Release(&result.v);
    RValue_InitUndefined(&result.v);
    int32_t live = GCObjectTable::LiveCount();
    Call("gc_get_stats", {});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_OBJECT);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(result.v.obj, "num_generations")), 5);
    RValue* counts = VXObjectBase_FindNamedMember(result.v.obj, "num_objects_in_generation");
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(RValue_Kind(counts), VALUE_ARRAY);
    ASSERT_EQ(counts->arr->length, 5);
    double sum = 0;
    for (int32_t g = 0; g < 5; ++g) sum += counts->arr->items[g].real;
    EXPECT_EQ(sum, live);
    for (const char* name : {"objects_touched", "objects_collected", "traversal_time", "collection_time", "gc_frame",
                             "generation_collected"})
        EXPECT_NE(VXObjectBase_FindNamedMember(result.v.obj, name), nullptr) << name;
}

TEST_F(MiscEventsTest, GameSpeedInBothUnits) {
    Call("game_set_speed", {R(20000), R(1)});
    EXPECT_DOUBLE_EQ(Real("game_get_speed", {R(0)}), 50);
    EXPECT_DOUBLE_EQ(Real("game_get_speed", {R(1)}), 20000);
    Call("game_set_speed", {R(30), R(2)});
    EXPECT_DOUBLE_EQ(Real("game_get_speed", {R(0)}), 50) << "an unknown type changes nothing";
    Call("game_set_speed", {R(60), R(0)});
    EXPECT_DOUBLE_EQ(Real("game_get_speed", {R(5)}), 1000000.0 / 60);
    EXPECT_EQ(ErrorFrom([&] { Call("game_set_speed", {R(-1), R(0)}); }), "game_set_speed() - game time can't run backwards");
    EXPECT_DOUBLE_EQ(Real("game_get_speed", {R(0)}), 60);
}
