// Extension packages: the EXTN chunk, the lookups, the option accessors and the game start and
// end passes.
#include <cstring>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Script/Script_Main.h"
#include "runner/Files/Extension/ExtensionFixture.h"

namespace {

// Script files only: nothing native is loaded.
Package ScriptPackage(const std::string& name, std::vector<ExtFunction> functions) {
    Package p;
    p.name = name;
    ExtFile file;
    file.fileName = name + ".kwl";
    file.functions = std::move(functions);
    p.files = {file};
    return p;
}

TEST_F(ExtensionTest, PackagesAndLookups) {
    Package first = ScriptPackage("alpha", {Function("shared", 3, {2}, 2, "alpha_shared"), Function("neg", -1, {})});
    first.files.push_back(ExtFile{});
    first.files.back().present = false;
    Package empty;
    empty.present = false;
    Package second = ScriptPackage("beta", {Function("", 7, {}, 2, "beta_unnamed"), Function("beta_fn", 7, {})});
    Package duplicate = ScriptPackage("alpha", {Function("late", 9, {})});
    duplicate.version = "2.0";
    ASSERT_EQ(LoadPackages({first, empty, second, duplicate}), "<no error>");

    EXPECT_EQ(Extension_PackageCount(), 4);
    EXPECT_EQ(Extension_GetPackage(1), nullptr);
    EXPECT_EQ(Extension_Find("alpha"), 0) << "the lower index of two equal names";
    EXPECT_EQ(Extension_Find("beta"), 2);
    EXPECT_EQ(Extension_Find("Alpha"), -1);
    EXPECT_EQ(Extension_GetPackage(0)->GetFileCount(), 2);
    EXPECT_EQ(Extension_GetPackage(0)->GetFile(1)->GetFunctionCount(), 0) << "a skipped file record stays empty";

    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {{"shared", 3}, {"alpha_shared", 3}, {"neg", -1}, {"beta_unnamed", 7}, {"beta_fn", 7},
                 {"late", 9},   {"nothing", -1}};
    for (const Case& c : cases) EXPECT_EQ(Extension_FindFunction(c.name), c.id) << c.name;
    EXPECT_STREQ(Extension_GetFunctionName(3), "shared");
    EXPECT_STREQ(Extension_GetFunctionName(7), "beta_fn") << "empty names are passed over";
    EXPECT_EQ(Extension_GetFunctionName(4), nullptr);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("alpha_shared", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE + 3);

    const CExtensionPackage* package = Extension_GetPackage(0);
    EXPECT_STREQ(package->GetOrigin(), "Test");
    EXPECT_STREQ(package->GetVersion(), "1.0.0");
}

TEST_F(ExtensionTest, ArgumentKindsPastSixteenAreDropped) {
    std::vector<int32_t> kinds(20, 2);
    for (int32_t i = 0; i < 20; ++i) kinds[i] = i % 2 ? 1 : 2;
    ExtFunction negative = Function("negative", 1, {});
    negative.overrideCount = true;
    negative.count = -5;
    ASSERT_EQ(LoadPackages({ScriptPackage("wide", {Function("twenty", 0, kinds), negative})}), "<no error>");
    const CExtensionFile* file = Extension_GetPackage(0)->GetFile(0);
    const CExtensionFunction* twenty = file->GetFunction(0);
    EXPECT_EQ(twenty->GetArgumentCount(), 20);
    EXPECT_EQ(twenty->GetArgumentKind(15), 1);
    EXPECT_EQ(twenty->GetArgumentKind(16), 0) << "nothing past the 16th is kept";
    EXPECT_EQ(file->GetFunction(1)->GetArgumentCount(), -5);
    EXPECT_EQ(file->GetFunction(1)->GetArgumentKind(0), 2) << "no kinds are read for a negative count";
}

TEST_F(ExtensionTest, OptionsDecodeOnRequest) {
    Package p = ScriptPackage("opts", {});
    p.version = "1.2.0";
    p.options = {{true, "flag", "True", 0},   {true, "lower", "true", 0},   {true, "spaced", "True ", 0},
                 {true, "half", "2.5", 1},    {true, "exp", "1e3x", 1},     {true, "none", "abc", 1},
                 {true, "hex", "0x10", 1},    {true, "label", "hello, world", 2}, {true, "odd", "x", 7},
                 {false, "gone", "", 2}};
    ASSERT_EQ(LoadPackages({p, ScriptPackage("bare", {})}), "<no error>");

    struct Case {
        const char* option;
        uint32_t kind;
        double number;
        const char* text;
    } cases[] = {{"flag", VALUE_BOOL, 1, nullptr},  {"lower", VALUE_BOOL, 0, nullptr},  {"spaced", VALUE_BOOL, 0, nullptr},
                 {"half", VALUE_REAL, 2.5, nullptr}, {"exp", VALUE_REAL, 1000, nullptr}, {"none", VALUE_REAL, 0, nullptr},
                 {"hex", VALUE_REAL, 0, nullptr},    {"label", VALUE_STRING, 0, "hello, world"},
                 {"odd", VALUE_UNDEFINED, 0, nullptr}, {"missing", VALUE_UNDEFINED, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Value v;
        Extension_GetOptionValue(0, c.option, &v.v);
        ASSERT_EQ(RValue_Kind(&v.v), c.kind);
        if (c.text) {
            EXPECT_STREQ(RValue_StringOrEmpty(&v.v), c.text);
        } else if (c.kind != VALUE_UNDEFINED) {
            EXPECT_EQ(v.v.real, c.number);
        }
    }

    Value count, names, all, version;
    Extension_GetOptionCount(0, &count.v);
    EXPECT_EQ(count.v.real, 10);
    Extension_GetOptionNames(0, &names.v);
    ASSERT_EQ(RValue_Kind(&names.v), VALUE_ARRAY);
    EXPECT_EQ(RValueArray_GetLength(names.v.arr), 10);
    Extension_GetOptions(0, &all.v);
    ASSERT_EQ(RValue_Kind(&all.v), VALUE_OBJECT);
    RValue* half = VXObjectBase_FindNamedMember(all.v.obj, "half");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->real, 2.5);
    Extension_GetVersion(0, &version.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&version.v), "1.2.0");

    Value bare;
    Extension_GetOptions(1, &bare.v);
    ASSERT_EQ(RValue_Kind(&bare.v), VALUE_OBJECT) << "a package without options gives an empty struct";
    EXPECT_EQ(VXObjectBase_FindNamedMember(bare.v.obj, "half"), nullptr);

    for (int32_t bad : {-1, 2}) {
        Value a, b, c, d, e;
        Extension_GetOptions(bad, &a.v);
        Extension_GetOptionCount(bad, &b.v);
        Extension_GetOptionNames(bad, &c.v);
        Extension_GetVersion(bad, &d.v);
        Extension_GetOptionValue(bad, "half", &e.v);
        for (const Value* v : {&a, &b, &c, &d, &e}) EXPECT_EQ(RValue_Kind(&v->v), VALUE_UNDEFINED);
    }

    EXPECT_STREQ(ExtInterface_ExtensionGetOptionString("opts", "label"), "hello, world");
    EXPECT_EQ(ExtInterface_ExtensionGetOptionReal("opts", "half"), 2.5);
    EXPECT_STREQ(ExtInterface_ExtensionGetVersion("opts"), "1.2.0");
    EXPECT_STREQ(ExtInterface_ExtensionGetOptionString("opts", "missing"), "undefined");
    EXPECT_STREQ(ExtInterface_ExtensionGetVersion("nope"), "undefined");
}

TEST_F(ExtensionTest, DamagedChunksAreRefused) {
    struct Case {
        const char* name;
        size_t field; // offset in the EXTN payload of the word to damage
        bool fromFirstRecord; // the field is relative to the first package record
        uint32_t value;
    } cases[] = {
        {"package count past the chunk", 0, false, 0x10000000},
        {"package offset past the file", 4, false, 0x7FFFFFF0},
        {"name text past the file", 4, true, 0x7FFFFFF0},
        {"files list past the file", 16, true, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        datafile::Writer w;
        w.Extensions({ScriptPackage("pkg", {Function("f", 0, {2})})});
        Use(w);
        size_t at = ChunkAt("EXTN") + 8;
        size_t target = c.fromFirstRecord ? GetU32(at + 4) + c.field : at + c.field;
        PutU32(target, c.value);
        EXPECT_NE(PreScan().find("extension packages"), std::string::npos);
        EXPECT_EQ(Extension_PackageCount(), 0);
    }
    // Counts that run past the file deep inside a record: the argument count and the function count.
    for (uint32_t count : {0x40000000u, 0xFFFFFFF0u}) {
        datafile::Writer w;
        ExtFunction f = Function("f", 0, {2});
        f.overrideCount = true;
        f.count = static_cast<int32_t>(count);
        w.Extensions({ScriptPackage("pkg", {f})});
        Use(w);
        std::string error = PreScan();
        if (static_cast<int32_t>(count) < 0) {
            EXPECT_EQ(error, "<no error>") << "a negative count reads no kinds";
        } else {
            EXPECT_NE(error.find("extension packages"), std::string::npos);
        }
    }
}

// ---- Game start and end ----

int g_ScriptRuns = 0;
RValue& Script_Init(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++g_ScriptRuns;
    RValue_AssignReal(&result, 1);
    return result;
}

class ExtensionPassTest : public ExtensionTest {
protected:
    CompiledFunctionEntry table[1];
    void SetUp() override {
        ExtensionTest::SetUp();
        g_ScriptRuns = 0;
        table[0].name = "kwl_Script_both";
        table[0].script = Script_Init;
        table[0].extra = nullptr;
        Code_RegisterCompiledFunctions(table, 1);
    }
    void TearDown() override {
        Code_ClearCompiledGame();
        ExtensionTest::TearDown();
    }
    // The packages and a script "kwl_Script_both" with code index 0.
    void LoadWithScript(const std::vector<Package>& packages) {
        datafile::Writer w;
        w.Extensions(packages);
        auto& chunk = w.Chunk("SCPT");
        datafile::Label record = w.NewLabel();
        chunk.U32(1).Ref(record).Place(record).String("kwl_Script_both").I32(0);
        Use(w);
        ASSERT_EQ(PreScan(), "<no error>");
        ASSERT_TRUE(Load());
        ASSERT_TRUE(Script_Prepare());
    }
};

TEST_F(ExtensionPassTest, InitialisationOrderAndFinalisation) {
    Install("passes.so");
    Package p;
    p.name = "passes";
    ExtFile native;
    native.fileName = "passes.so";
    native.initFunction = "ext_init";
    native.finalFunction = "ext_final";
    native.functions = {Function("ext_init", 0, {}), Function("ext_final", 1, {}), Function("both", 2, {})};
    ExtFile script;
    script.fileName = "passes.kwl";
    script.initFunction = "both"; // a compiled script of this name wins over the native function
    p.files = {native, script};
    LoadWithScript({p});
    ASSERT_TRUE(Extension_Initialize());
    auto initCalls = Lib<double (*)()>("passes.so", "ext_init_calls");
    auto finalCalls = Lib<double (*)()>("passes.so", "ext_final_calls");
    ASSERT_TRUE(initCalls && finalCalls);
    EXPECT_EQ(initCalls(), 1);
    EXPECT_EQ(g_ScriptRuns, 1);
    EXPECT_EQ(finalCalls(), 0);
    ASSERT_TRUE(Extension_Finalize());
    EXPECT_EQ(finalCalls(), 1);
}

TEST_F(ExtensionPassTest, MissingFunctionsStopThePass) {
    Package p = ScriptPackage("missing", {});
    p.files[0].initFunction = "nosuch";
    p.files[0].finalFunction = "nosuch_final";
    ExtFile later;
    later.fileName = "later.kwl";
    later.initFunction = "both";
    p.files.push_back(later);
    LoadWithScript({p});
    EXPECT_EQ(ErrorFrom([] { EXPECT_FALSE(Extension_Initialize()); }), "Could not locate initialization function nosuch");
    EXPECT_EQ(g_ScriptRuns, 0) << "the later files are not visited";
    EXPECT_EQ(ErrorFrom([] { Extension_Finalize(); }), "Could not locate finalization function nosuch_final");
}

} // namespace
