// The platform family: registration order and the stubs of other platforms, URLs, cloud
// saving, system queries, the pause event, Base64, and MD5 and SHA-1 of text and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FileFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSaveFOpen_Async.h"

namespace {

using filetest::FileTest;

class VexaTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // The family in a registry of its own (it brings the internal names), then the file
        // family that the fixture closes with.
        Function_FreeAll();
        first = g_BuiltinFunctionCount;
        Vexa_RegisterBuiltins();
        File_RegisterBuiltins();
    }
    void TearDown() override {
        FreeAllDataStructures();
        FileTest::TearDown();
    }
    std::string Text1(const char* name, const char* text) {
        Str s(text);
        return Text(name, {&s.v});
    }
    int32_t first = 0;
};

TEST_F(VexaTest, TheFamilyRegistersItsOwnRowsThenTheStubsThenTheInternalNames) {
    const char* found = nullptr;
    BuiltinFunction f = nullptr;
    int32_t count = 0;
    Function_GetInfo(first, &found, &f, &count);
    EXPECT_STREQ(found, "virtual_key_add");
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("video_get_volume", &id));
    int32_t stubs = id + 1;
    Function_GetInfo(stubs, &found, &f, &count);
    EXPECT_STREQ(found, "ps4_share_screenshot_enable");
    Function_GetInfo(stubs + Vexa_StubCount(), &found, &f, &count);
    EXPECT_STREQ(found, "@@NewKWLObject@@");
    EXPECT_EQ(Vexa_StubCount(), 463);
}

TEST_F(VexaTest, EveryStubAnswersItsValueWhateverItIsGiven) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("video_get_volume", &id));
    Str text("x");
    Real number(3.5);
    Value undefined;
    const std::vector<std::vector<const RValue*>> argumentSets = {
        {}, {&number.v}, {&text.v, &undefined.v}, {&number.v, &text.v, &number.v, &text.v, &number.v, &text.v}};
    for (int32_t i = id + 1; i < id + 1 + Vexa_StubCount(); ++i) {
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int32_t count = 0;
        Function_GetInfo(i, &name, &f, &count);
        for (const auto& set : argumentSets) {
            Value out;
            // Shallow copies: a stub reads none of them.
            std::vector<RValue> values;
            for (const RValue* a : set) values.push_back(*a);
            f(out.v, nullptr, nullptr, int(values.size()), values.data());
            ASSERT_EQ(RValue_Kind(&out.v), VALUE_REAL) << name;
            EXPECT_TRUE(out.v.real == -1.0 || out.v.real == 0.0) << name;
        }
    }
    const struct {
        const char* name;
        double value;
    } samples[] = {{"xboxlive_get_user_count", -1}, {"psn_tick", -1},           {"switch_check_profanity", -1},
                   {"push_local_notification", 0},  {"achievement_post", 0},    {"clickable_add", 0},
                   {"extension_stubfunc_real", 0},  {"hdx_share", 0},           {"ps5_gamepad_reset_colour", -1}};
    for (const auto& s : samples) {
        Str arg("anything");
        EXPECT_EQ(Num(s.name, {&arg.v}), s.value) << s.name;
    }
}

TEST_F(VexaTest, UrlsAreCheckedBeforeTheyReachTheOpener) {
    EXPECT_EQ(Error("url_open", {}), "Illegal argument count");
    Real number(1);
    EXPECT_EQ(Error("url_open", {&number.v}), "Illegal argument type");
    for (const char* refused : {"file:/etc/passwd", "FILE:/x", "javascript:alert(1)"}) {
        Str url(refused);
        EXPECT_EQ(Error("url_open", {&url.v}), "Requested URI protocol is not supported.") << refused;
    }
    Str missing("no_such_file.txt");
    EXPECT_EQ(Error("url_open", {&missing.v}),
              "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
              "file.");
    // No opener on this PATH: the answer is 1.
    const char* saved = std::getenv("PATH");
    std::string keep = saved ? saved : "";
    setenv("PATH", "/nonexistent", 1);
    Str https("https://example.com/");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Num("url_open_ext", {&https.v, &number.v}), 1.0);
    testing::internal::GetCapturedStdout();
    setenv("PATH", keep.c_str(), 1);
    EXPECT_EQ(Text("url_get_domain", {&https.v}), "localhost");
}

TEST_F(VexaTest, CloudSavesAnswerTheRequestCounterWithoutMovingIt) {
    Str text("data"), description("d");
    double a = Num("cloud_string_save", {&text.v, &description.v});
    double b = Num("cloud_string_save", {&text.v, &description.v});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, double(g_AsyncRequestCounter.load()));
    EXPECT_EQ(Num("cloud_synchronise", {}), a);
    EXPECT_EQ(Error("cloud_string_save", {&text.v}), "Illegal argument count");
    Str missing("missing.bin");
    EXPECT_EQ(Num("cloud_file_save", {&missing.v, &description.v}), 0.0);
    EXPECT_NE(filetest::g_Log.find("ERROR!!! :: Failed to open file: missing.bin\n"), std::string::npos);
}

TEST_F(VexaTest, SystemQueries) {
    Value first, second;
    Call("os_get_info", first, {});
    Call("os_get_info", second, {});
    ASSERT_EQ(RValue_Kind(&first.v), VALUE_REF);
    EXPECT_NE(first.v.v64, second.v.v64) << "a new map each call";
    CDS_Map* map = GetDsMap(int32_t(first.v.v64 & 0xFFFFFFFF));
    ASSERT_NE(map, nullptr);
    for (const char* key : {"udid", "is64bit", "video_adapter_description"}) {
        Str k(key);
        EXPECT_TRUE(map->Exists(&k.v)) << key;
    }
    Real badMode(7);
    EXPECT_EQ(Error("os_is_network_connected", {&badMode.v}),
              "os_is_network_connected called with unsupported attempt_connection parameter (7)\n");
    EXPECT_EQ(Num("code_is_compiled"), 1.0);
    EXPECT_EQ(Num("device_get_tilt_x"), 0.0);
    EXPECT_EQ(Text("extension_stubfunc_string", {}), "");
}

TEST_F(VexaTest, PauseLastsExactlyOneFrameAfterADeactivation) {
    EXPECT_EQ(Num("os_is_paused"), 0.0);
    RequestPauseEvent();
    UpdatePauseEventState();
    EXPECT_EQ(Num("os_is_paused"), 1.0);
    UpdatePauseEventState();
    EXPECT_EQ(Num("os_is_paused"), 0.0);
    EXPECT_NE(filetest::g_Log.find("Pause event has been registered for this frame\nPause event has been unregistered\n"),
              std::string::npos);
}

TEST_F(VexaTest, Base64AndDigests) {
    EXPECT_EQ(Text1("base64_encode", "hello"), "aGVsbG8=");
    EXPECT_EQ(Text1("base64_decode", "aGVsbG8="), "hello");
    EXPECT_EQ(Text1("base64_decode", "QQBC"), "A") << "the text stops at the zero byte";
    EXPECT_EQ(Text1("md5_string_utf8", "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text1("sha1_string_utf8", "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Text1("md5_string_unicode", "A"), "8214d1003f68a7d9b0356c0cbd7eee1a");
    EXPECT_EQ(Text1("sha1_string_unicode", "A"), "ef420abfddbda7b9ee665d85ef62e4a437554003");
    EXPECT_EQ(Text1("md5_string_unicode", "\xF0\x9F\x98\x80"), "3a027bf5e5541e10f98dc576cc42b991")
        << "above 65535: the low 16 bits, then the bits above";

    gamefolder::WriteBytes(save / "hash.bin", "file bytes");
    WriteBundle("bundled.bin", "bundle!");
    EXPECT_EQ(Text1("md5_file", "hash.bin"), "78205afdc31c9e4ffb1541bb14462afd");
    EXPECT_EQ(Text1("sha1_file", "hash.bin"), "a669e6be1eed8270acf1fcd72122d1d37ffa37c4");
    EXPECT_EQ(Text1("md5_file", "bundled.bin"), "f7e702f90009d0c690222b2dcfaa60e7");
    EXPECT_EQ(Text1("md5_file", "none.bin"), "");
}

}  // namespace
