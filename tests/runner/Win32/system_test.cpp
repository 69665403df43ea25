// Operating-system queries: opening URLs through a recording stand-in for xdg-open, language and
// region from the locale variables, the version from a release text, the machine identifier,
// the route tables behind the connection state, and the clipboard and window built-ins without
// a window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"
#include "common/TestFiles.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_System.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (hadOld_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

std::string Owned(char* text) {
    std::string copy = text ? text : "<null>";
    MemoryManager_Free(text);
    return copy;
}

class OpenUrlTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        MemoryManager_Startup();
        dir = testsupport::ScratchFolder("open_url_");
        fs::create_directories(dir / "bin");
        // Writes its argument count and each argument on its own line, then renames the file into
        // place so that the test never reads it half written.
        std::ofstream script(dir / "bin" / "xdg-open");
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
               << (dir / "args.tmp").string() << "\"\n/bin/mv \"" << (dir / "args.tmp").string() << "\" \""
               << (dir / "args.txt").string() << "\"\n";
        script.close();
        chmod((dir / "bin" / "xdg-open").c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The lines the stand-in recorded, once it has run.
    std::vector<std::string> Recorded() {
        fs::path file = dir / "args.txt";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(OpenUrlTest, TheUrlReachesTheOpenerAsOneArgumentUntouchedByAShell) {
    EnvVar path("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str());
    const std::string url = "https://example.com/a b?q='x\";y&z=$(touch " + (dir / "pwned").string() + ")`id`";
    EXPECT_EQ(OpenURL(url.c_str()), 0.0);
    std::vector<std::string> lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], url);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(OpenUrlTest, BackslashesAndDoubledSlashesAreMendedBeforeOpening) {
    EnvVar path("PATH", (dir / "bin").c_str());
    EXPECT_EQ(OpenURL("http://example.com\\a\\\\b//c"), 0.0);
    std::vector<std::string> lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "http://example.com/a/b/c");
}

TEST_F(OpenUrlTest, WithoutAnOpenerTheAnswerIsOneWithAConsoleLine) {
    EnvVar path("PATH", (dir / "nothing-here").c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenURL("https://example.com"), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenURL: ShellExecute failed\n");
}

TEST(OpenUrlSlashes, FollowTheSchemeAndPathRules) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://host//path", "http://host/path"},
        {"http:///host", "http://host"},          // three after a scheme keep two
        {"//server/share", "/server/share"},      // a pair at the start is not after a colon
        {"a\\\\b\\c", "a/b/c"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"x:////y", "x://y"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        OpenURL_NormaliseSlashes(text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

TEST(LocaleQueries, LanguageAndRegionComeFromTheFirstSetVariable) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
        const char* region;
    } cases[] = {
        {nullptr, nullptr, "de_AT.UTF-8", "de", "AT"},
        {"fr_CA.UTF-8@euro", nullptr, "de_AT.UTF-8", "fr", "CA"},
        {"", "pt_BR", "de_AT", "pt", "BR"},  // an empty variable counts as unset
        {nullptr, nullptr, "ja", "ja", ""},
        {nullptr, nullptr, "C.UTF-8", "en", "US"},
        {nullptr, nullptr, "POSIX", "en", "US"},
        {nullptr, nullptr, nullptr, "en", "US"},
        {nullptr, nullptr, "abcdefghijklmn_XY", "abcdefghi", "XY"},  // at most nine letters
    };
    for (const auto& c : cases) {
        EnvVar all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_STREQ(GetLocaleLanguage(), c.language) << (c.lang ? c.lang : "-");
        EXPECT_STREQ(GetLocaleRegion(), c.region) << (c.lang ? c.lang : "-");
    }
}

TEST(SystemVersion, IsMajorTimes65536PlusMinor) {
    EXPECT_EQ(SystemVersionFromRelease("6.1.0-18-amd64"), 6 * 65536 + 1);
    EXPECT_EQ(SystemVersionFromRelease("5.15"), 5 * 65536 + 15);
    EXPECT_EQ(SystemVersionFromRelease("unknown"), -1.0);
    EXPECT_EQ(SystemVersionFromRelease(nullptr), -1.0);
    EXPECT_GT(GetSystemVersion(), 65536.0);
}

TEST(MachineGuid, ComesFromTheMachineIdFileElseNotSupported) {
    MemoryManager_Startup();
    fs::path dir = testsupport::ScratchFolder("machine_id_");
    const char* saved = g_MachineIdPath;
    std::string file = (dir / "machine-id").string();
    g_MachineIdPath = file.c_str();
    std::ofstream(file) << "0123456789abcdef0123456789abcdef\n";
    EXPECT_EQ(Owned(GetMachineGuid()), "0123456789abcdef0123456789abcdef");
    std::ofstream(file) << "\n";
    EXPECT_EQ(Owned(GetMachineGuid()), "NOT SUPPORTED");
    fs::remove(file);
    EXPECT_EQ(Owned(GetMachineGuid()), "NOT SUPPORTED");
    g_MachineIdPath = saved;
    fs::remove_all(dir);
}

TEST(RouteTables, OnlyAnUpDefaultRouteOffLoopbackCounts) {
    const char* ipv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    std::string withDefault = std::string(ipv4Header) +
                              "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                              "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    std::string onlyLocal = std::string(ipv4Header) + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    std::string down = std::string(ipv4Header) + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    EXPECT_TRUE(RouteTableHasDefault(withDefault.c_str(), false));
    EXPECT_FALSE(RouteTableHasDefault(onlyLocal.c_str(), false));
    EXPECT_FALSE(RouteTableHasDefault(down.c_str(), false));
    EXPECT_FALSE(RouteTableHasDefault("", false));
    EXPECT_FALSE(RouteTableHasDefault("garbage\nmore garbage", false));

    const std::string zero(32, '0');
    std::string v6Default = zero + " 00 " + zero + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n";
    // The kernel's unreachable default on loopback is no way out.
    std::string v6Unreachable =
        zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200 lo\n";
    EXPECT_TRUE(RouteTableHasDefault(v6Default.c_str(), true));
    EXPECT_FALSE(RouteTableHasDefault(v6Unreachable.c_str(), true));
    // Whatever this machine answers, asking is safe.
    (void)Network_IsInternetConnected();
}

class PlatformBuiltinsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        Misc_RegisterBuiltins();
    }
    void TearDown() override {
        FreeAllDataStructures();
        Function_FreeAll();
        RuntimeTest::TearDown();
    }
};

TEST_F(PlatformBuiltinsTest, WithoutAWindowTheClipboardIsEmptyAndTheHandlesAreNull) {
    BuiltinCall call;
    EXPECT_EQ(RValue_Kind(&call.Run("clipboard_has_text", {})), VALUE_BOOL);
    EXPECT_FALSE(call.result.v32);
    EXPECT_EQ(RValue_StringOrEmpty(&call.Run("clipboard_get_text", {})), std::string());
    RValue text;
    text.flags = 0;
    RValue_InitUndefined(&text);
    RValue_SetString(&text, "copied");
    EXPECT_EQ(RValue_Kind(&call.Run("clipboard_set_text", {text})), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_StringOrEmpty(&call.Run("clipboard_get_text", {})), std::string());
    EXPECT_EQ(RValue_Kind(&call.Run("window_handle", {})), VALUE_PTR);
    EXPECT_EQ(call.result.ptr, nullptr);
    EXPECT_EQ(RValue_Kind(&call.Run("window_device", {})), VALUE_PTR);
    EXPECT_EQ(call.result.ptr, nullptr);
    EXPECT_FALSE(Window_HasFocus());
}

TEST_F(PlatformBuiltinsTest, TheAdapterMapHoldsEveryKeyAndIsNewEachTime) {
    int32_t first = OSInfo_FillAdapterMap();
    int32_t second = OSInfo_FillAdapterMap();
    EXPECT_NE(first, second);
    for (const char* key : {"video_adapter_description", "video_adapter_vendorid", "video_adapter_deviceid",
                            "video_adapter_subsysid", "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory",
                            "video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain"})
    {
        RValue name;
        name.flags = 0;
        RValue_InitUndefined(&name);
        RValue_SetString(&name, key);
        ASSERT_NE(GetDsMap(first), nullptr);
        EXPECT_TRUE(GetDsMap(first)->Exists(&name)) << key;
        RValue_Release(&name);
    }
}

}  // namespace
