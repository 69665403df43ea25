// Native calls: binding, marshalling of every parameter form, the symbol forms, -ext,
// external_define and external_free, and the diagnostics of libraries that do not load.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "runner/Files/Extension/ExtensionFixture.h"

namespace {

constexpr int32_t kText = 1, kReal = 2;

class NativeTest : public ExtensionTest {
protected:
    void TearDown() override {
        g_NoExtensionCalls = false;
        ExtensionTest::TearDown();
    }
    // A package of one native file holding `functions`.
    std::string LoadNative(const std::string& file, std::vector<ExtFunction> functions) {
        Package p;
        p.name = "native";
        ExtFile f;
        f.fileName = file;
        f.functions = std::move(functions);
        p.files = {f};
        return LoadPackages({p});
    }
    // The text form a test function reports for a value that arrives as `kind`.
    static std::string Expected(char kind, int i) {
        if (kind == 'r') return "r" + std::to_string(i + 1);
        return "targ" + std::to_string(i);
    }
};

// Every form of up to four parameters, each returning a text that lists what arrived.
TEST_F(NativeTest, EveryFormOfUpToFourParameters) {
    Install("mix.so");
    struct Case {
        std::string kinds;
    } cases[] = {
        {""},
        {"r"},
        {"t"},
        {"rr"},
        {"rt"},
        {"tr"},
        {"tt"},
        {"rrr"},
        {"rrt"},
        {"rtr"},
        {"rtt"},
        {"trr"},
        {"trt"},
        {"ttr"},
        {"ttt"},
        {"rrrr"},
        {"rrrt"},
        {"rrtr"},
        {"rrtt"},
        {"rtrr"},
        {"rtrt"},
        {"rttr"},
        {"rttt"},
        {"trrr"},
        {"trrt"},
        {"trtr"},
        {"trtt"},
        {"ttrr"},
        {"ttrt"},
        {"tttr"},
        {"tttt"}
    };
    std::vector<ExtFunction> functions;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<int32_t> kinds;
        for (char k : cases[i].kinds) kinds.push_back(k == 't' ? kText : kReal);
        functions.push_back(Function("mix" + std::to_string(i), static_cast<int32_t>(i), kinds, kText,
                                     "ext_mix_" + (cases[i].kinds.empty() ? std::string("none") : cases[i].kinds)));
    }
    ASSERT_EQ(LoadNative("mix.so", functions), "<no error>");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& kinds = cases[i].kinds;
        SCOPED_TRACE(kinds);
        std::vector<RValue> args;
        std::string expected;
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (kinds[k] == 't') args.push_back(TextArg(("arg" + std::to_string(k)).c_str()));
            else args.push_back(RealArg(static_cast<double>(k + 1)));
            expected += (k ? "," : "") + Expected(kinds[k], static_cast<int>(k));
        }
        Value result;
        CallExtension(static_cast<int32_t>(i), std::move(args), &result.v);
        ASSERT_EQ(RValue_Kind(&result.v), VALUE_STRING);
        EXPECT_EQ(RValue_StringOrEmpty(&result.v), kinds.empty() ? std::string("none") : expected);
    }
}

TEST_F(NativeTest, RealResultsAndMismatchedValues) {
    Install("num.so");
    ASSERT_EQ(LoadNative("num.so", {Function("none", 0, {}, kReal, "ext_num_none"),
                                    Function("rt", 1, {kReal, kText}, kReal, "ext_num_rt"),
                                    Function("rrrr", 2, {kReal, kReal, kReal, kReal}, kReal, "ext_num_rrrr"),
                                    Function("t", 3, {kText}, kText, "ext_mix_t")}),
              "<no error>");
    Value r;
    CallExtension(0, {}, &r.v);
    EXPECT_EQ(r.v.real, 42);
    CallExtension(1, {RealArg(2), TextArg("abc")}, &r.v);
    EXPECT_EQ(r.v.real, 2 + 3000);
    CallExtension(2, {RealArg(1), RealArg(1), RealArg(1), RealArg(1)}, &r.v);
    EXPECT_EQ(r.v.real, 1 + 2 + 3 + 4);
    // A text where a real is declared arrives as 0.0; a number where a text is declared as null.
    CallExtension(1, {TextArg("5"), RealArg(7)}, &r.v);
    EXPECT_EQ(r.v.real, -1000);
    CallExtension(3, {RealArg(7)}, &r.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&r.v), "tnull");
    // The wrong number of arguments: the real 0 and no call.
    Value stale;
    RValue_SetString(&stale.v, "stale");
    CallExtension(3, {TextArg("a"), TextArg("b")}, &stale.v);
    EXPECT_EQ(RValue_Kind(&stale.v), VALUE_REAL);
    EXPECT_EQ(stale.v.real, 0);
}

TEST_F(NativeTest, FiveToSixteenReals) {
    Install("reals.so");
    std::vector<ExtFunction> functions;
    for (int n = 5; n <= 16; ++n)
        functions.push_back(Function("reals" + std::to_string(n), n, std::vector<int32_t>(n, kReal), kReal,
                                     "ext_reals" + std::to_string(n)));
    ASSERT_EQ(LoadNative("reals.so", functions), "<no error>");
    for (int n = 5; n <= 16; ++n) {
        std::vector<RValue> args;
        double expected = 0;
        for (int i = 0; i < n; ++i) {
            args.push_back(RealArg(i + 0.5));
            expected += (i + 0.5) * (i + 1);
        }
        Value r;
        CallExtension(n, std::move(args), &r.v);
        EXPECT_EQ(r.v.real, expected) << n << " reals";
    }
}

TEST_F(NativeTest, BindingRefusals) {
    Install("refuse.so");
    std::vector<int32_t> fiveMixed = {kReal, kReal, kReal, kReal, kText};
    ASSERT_EQ(LoadNative("refuse.so", {Function("five", 0, fiveMixed, kReal, "ext_five_mixed"),
                                       Function("seventeen", 1, std::vector<int32_t>(17, kReal), kReal, "ext_reals17"),
                                       Function("builtin", 2, std::vector<int32_t>(20, kReal), kReal, "ext_builtin"),
                                       Function("absent", 3, {kReal, kText}, kReal, "ext_absent")}),
              "<no error>");
    EXPECT_TRUE(Logged("ERROR :: Extension function ext_five_mixed has more than 4 parameters and they are not all numbers\n"));
    EXPECT_TRUE(Logged("ERROR :: Extension function ext_reals17 has too many parameters (limit 16) - has 17\n"));
    EXPECT_TRUE(Logged("Could not find function \"ext_absent\" in \"" + Path("refuse.so") + "\" with argument types [0, 1].\n"));
    EXPECT_EQ(Extension_NativeIndex(0), -1);
    EXPECT_EQ(Extension_NativeIndex(1), -1);
    EXPECT_GE(Extension_NativeIndex(2), 0) << "the built-in signature takes any count";
    EXPECT_EQ(Extension_NativeIndex(3), -1);
    Value r;
    EXPECT_TRUE(Extension_Call(nullptr, nullptr, 0, 0, nullptr, &r.v)) << "bound to nothing: the real 0";
    EXPECT_EQ(r.v.real, 0);
}

TEST_F(NativeTest, NegativeArgumentCountsAreRefused) {
    Install("negative.so");
    ExtFunction f = Function("neg", 0, {}, kReal, "ext_num_none");
    f.overrideCount = true;
    f.count = -5;
    ASSERT_EQ(LoadNative("negative.so", {f}), "<no error>");
    EXPECT_EQ(Extension_NativeIndex(0), -1);
    EXPECT_TRUE(Logged("ext_num_none has too many parameters (limit 16) - has -5"));
}

TEST_F(NativeTest, SymbolFormsAndTheExtSwitch) {
    Install("forms.so");
    ASSERT_EQ(LoadNative("forms.so", {Function("plain", 0, {kReal}, kReal, "ext_num_r"),
                                      Function("builtin", 2, {}, kReal, "ext_builtin")}),
              "<no error>");
    EXPECT_EQ(External_GetFunction(Extension_NativeIndex(0))->form, EXTERNAL_FORM_PLAIN);
    EXPECT_EQ(External_GetFunction(Extension_NativeIndex(2))->form, EXTERNAL_FORM_BUILTIN);
    Value r;
    CallExtension(2, {RealArg(5), RealArg(9)}, &r.v);
    EXPECT_EQ(r.v.real, 205) << "the built-in form gets the call's own count";

    ParseCommandLine("runner -ext");
    ASSERT_TRUE(g_NoExtensionCalls);
    CallExtension(0, {RealArg(3)}, &r.v);
    EXPECT_EQ(r.v.real, 0);
    CallExtension(2, {RealArg(5)}, &r.v);
    EXPECT_EQ(r.v.real, 105) << "still called under -ext";
}

TEST_F(NativeTest, ExternalDefineAndFree) {
    Install("define.so");
    int32_t kinds[] = {0, 0};
    int32_t first = ExternalDefine("define.so", "ext_num_none", 0, 0, nullptr, false);
    ASSERT_GE(first, 0);
    int32_t again = ExternalDefine("define.so", "ext_num_none", 1, 0, nullptr, true);
    EXPECT_EQ(again, first) << "the same library and symbol keep their index";
    EXPECT_EQ(External_GetFunction(first)->returnsText, 1) << "and take the new declaration";
    int32_t two = ExternalDefine("define.so", "ext_num_rr", 0, 2, kinds, false);
    ASSERT_GE(two, 0);
    EXPECT_NE(two, first);
    Value r;
    RValue args[2];
    for (RValue& a : args) {
        a.flags = 0;
        RValue_InitReal(&a, 2);
    }
    Extension_CallNative(nullptr, nullptr, two, 2, args, &r.v);
    EXPECT_EQ(r.v.real, 2 + 4);
    ExternalFree("define.so");
    Extension_CallNative(nullptr, nullptr, two, 2, args, &r.v);
    EXPECT_EQ(r.v.real, 0) << "a freed library's functions answer 0";
    EXPECT_EQ(ExternalDefine("missing.so", "ext_num_none", 0, 0, nullptr, false), -1);
}

TEST_F(NativeTest, NamePatternsAreTriedInOrder) {
    Install("libpattern_x64.so");
    int32_t index = ExternalDefine("pattern.dll", "ext_num_none", 0, 0, nullptr, false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(External_GetFunction(index)->path, Path("pattern.dll")) << "the first path tried is kept";

    Install("libfallback.so");
    Install("fallback_x64.so");
    std::filesystem::remove(bundle / "fallback_x64.so");
    index = ExternalDefine("fallback.dll", "ext_num_none", 0, 0, nullptr, false);
    EXPECT_GE(index, 0) << "lib%s.so comes before %s_x64.so";
}

TEST_F(NativeTest, LibrariesOutsideTheGameFolderAreNotLoaded) {
    std::filesystem::path outside = std::filesystem::path(root) / "outside.so";
    std::filesystem::copy_file(KW_TEST_EXTENSION, outside, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(ExternalDefine(outside.c_str(), "ext_num_none", 0, 0, nullptr, false), -1);
    Install("planted.so");
    std::filesystem::create_directories(save);
    std::filesystem::copy_file(bundle / "planted.so", save / "saved.so", std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(ExternalDefine("saved.so", "ext_num_none", 0, 0, nullptr, false), -1) << "the save area is writable";
    std::filesystem::remove(outside);
}

TEST_F(NativeTest, PreGraphicsEntry) {
    Install("pre_b.so");
    Extension_PreGraphicsInit("pre_a.so||pre_b.so", "PreGraphicsInitialisation", "hello");
    auto text = Lib<const char* (*)()>("pre_b.so", "ext_pre_graphics");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text(), "hello");
    Extension_PreGraphicsInit("x.so|y.so", "PreGraphicsInitialisation", "");
    EXPECT_TRUE(Logged("Failed to initialized extension, tried files: x.so|y.so.\n"));
}

TEST_F(NativeTest, RegisterCallbacksHook) {
    Install("hook.so");
    ASSERT_EQ(LoadNative("hook.so", {Function("hook", 0, {}, kReal, "ext_RegisterCallbacks")}), "<no error>");
    auto registered = Lib<void* (*)(int)>("hook.so", "ext_registered");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered(0), reinterpret_cast<void*>(&CreateAsyncEventRequest));
    EXPECT_EQ(registered(3), reinterpret_cast<void*>(&DsMap_AddString));
}

// ---- Library diagnostics ----

std::string Elf(uint8_t elfClass, uint16_t machine, size_t size = 128) {
    std::string bytes(size, '\0');
    bytes[0] = 0x7F, bytes[1] = 'E', bytes[2] = 'L', bytes[3] = 'F';
    bytes[4] = static_cast<char>(elfClass);
    bytes[5] = 1;
    bytes[18] = static_cast<char>(machine & 0xFF);
    bytes[19] = static_cast<char>(machine >> 8);
    return bytes;
}

TEST_F(NativeTest, InspectionTexts) {
    std::filesystem::create_directories(bundle / "folder.so");
    WriteBundle("empty.so", "");
    WriteBundle("short.so", std::string(64, 'x'));
    WriteBundle("windows.so", "MZ" + std::string(200, '\0'));
    WriteBundle("mac.so", std::string("\xCF\xFA\xED\xFE", 4) + std::string(200, '\0'));
    WriteBundle("elf32.so", Elf(1, 3));
    WriteBundle("arm.so", Elf(2, 183));
    WriteBundle("odd.so", Elf(2, 999));
    WriteBundle("x32.so", Elf(1, 62));
    WriteBundle("good.so", Elf(2, 62));
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"missing.so", "File doesn't exist."},
        {"folder.so", "Path points to a directory, not a file."},
        {"empty.so", "The file is empty."},
        {"short.so", "The file is too small to be a valid DLL."},
        {"windows.so", "The file is not a valid DLL (expected a 0x464c457f signature, got 0x00005a4d). Looks like a Windows binary (PE)."},
        {"mac.so", "The file is not a valid DLL (expected a 0x464c457f signature, got 0xfeedfacf). Looks like a Mac binary (DyLib)."},
        {"elf32.so", "Machine type mismatch - DLL is type 3 (x86/I386), game is type 62 (x64/AMD64)."},
        {"arm.so", "Machine type mismatch - DLL is type 183 (ARM64), game is type 62 (x64/AMD64)."},
        {"odd.so", "Possible machine type mismatch - DLL is type 999 (Unknown), game is type 62 (x64/AMD64)."},
        {"x32.so", "The file is not a valid DLL (expected a 64-bit ELF header, got class 1)."},
        {"good.so", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(DescribeLibraryFileProblem(Path(c.file).c_str()), c.text);
        if (!*c.text) continue;
        Log().clear();
        EXPECT_EQ(ExternalDefine(c.file, "f", 0, 0, nullptr, false), -1);
        std::string line = "dlopen(\"" + Path(c.file) + "\") failed (\"";
        EXPECT_TRUE(Logged(line)) << Log();
        EXPECT_TRUE(Logged(std::string("\"). ") + c.text + "\n")) << Log();
    }
    std::filesystem::remove(bundle / "folder.so");
}

} // namespace
