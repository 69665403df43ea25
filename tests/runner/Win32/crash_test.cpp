// Fatal signals end in the crash filter: its lines on standard output, a report file in the
// chosen folder and exit code 1. Each case runs in a death-test child; ASan's own SIGSEGV
// handling is off for this executable.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Crash.h"
#include "Win32/Win32_Paths.h"
#include "host/crash/Crash.h"

namespace {

void FakeScriptStack(void (*emit)(void*, const char*), void* context) {
    emit(context, "kwl_Script_boom (line 7)");
    emit(context, "kwl_Object_obj_player_Step_0 (line 2)");
}

const char* FakeCodeName() { return "kwl_Script_boom"; }

struct TempFolder {
    std::string path;
    TempFolder() {
        char text[] = "/tmp/kw-crash-XXXXXX";
        path = mkdtemp(text);
    }
    ~TempFolder() {
        for (const auto& name : Files()) unlink((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// In the death-test child: standard output joins standard error (which the test matches), the
// crash filter is installed as the command line would, and then `crash` runs.
template <typename Crash>
void CrashWith(const char* folder, bool full, Crash crash) {
    dup2(2, 1);
    MarkMainThread();
    MemoryManager_Startup();
    g_MinidumpsOn = true;
    g_FullMinidump = full;
    g_MinidumpDir = folder ? strdup(folder) : nullptr;
    g_CrashScriptStackWalker = FakeScriptStack;
    g_CrashCurrentCodeName = FakeCodeName;
    CrashFilter_Install();
    crash();
    std::exit(0);
}

void TouchUnmappedPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }  // the child keeps the folder made here
};

TEST_F(CrashTest, ASegmentationFaultWritesTheReportAndEndsWithCodeOne) {
    TempFolder folder;
    EXPECT_EXIT(CrashWith(folder.path.c_str(), false, TouchUnmappedPage), ::testing::ExitedWithCode(1),
                "\nException detected during headless!\nKWL stack frame is!\n"
                "kwl_Script_boom \\(line 7\\)\nkwl_Object_obj_player_Step_0 \\(line 2\\)\n"
                "Failing function is\nkwl_Script_boomCreateMiniDump called...\n"
                "minidump - [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\n"
                "Minidump created.\nMinidump filepath is /tmp/kw-crash-[^/]+/[-0-9a-f]{36}\\.dmp\\.\n"
                "Exception happened code=0000000b address=0x[0-9a-f]{16}\n");
    std::vector<std::string> files = folder.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 36u + 4u);
    EXPECT_EQ(files[0].substr(36), ".dmp");
    std::string report = ReadFile(folder.path + "/" + files[0]);
    for (const char* part : {"signal: 11 (SIGSEGV)", "registers:\nrip = 0x", "native backtrace:\n",
                             "script stack:\nkwl_Script_boom (line 7)\n", "maps:\n", "[stack]"})
        EXPECT_NE(report.find(part), std::string::npos) << part;
    EXPECT_EQ(report.find("process status:"), std::string::npos);
}

TEST_F(CrashTest, EveryFatalSignalIsReportedAndTheFolderMayLackItsSeparator) {
    for (int sig : {SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        TempFolder folder;
        char expected[64];
        std::snprintf(expected, sizeof expected, "Exception happened code=%08x", sig);
        EXPECT_EXIT(CrashWith((folder.path + "/").c_str(), true, [sig] { raise(sig); }), ::testing::ExitedWithCode(1),
                    expected);
        std::vector<std::string> files = folder.Files();
        ASSERT_EQ(files.size(), 1u) << sig;
        std::string report = ReadFile(folder.path + "/" + files[0]);
        EXPECT_NE(report.find("process status:"), std::string::npos) << sig;  // -fullminidump
    }
}

TEST_F(CrashTest, AMissingFolderIsCreatedAndAnUnwritableOneStillEndsWithCodeOne) {
    TempFolder folder;
    std::string nested = folder.path + "/dumps";
    EXPECT_EXIT(CrashWith(nested.c_str(), false, [] { raise(SIGSEGV); }), ::testing::ExitedWithCode(1),
                "Minidump created.");
    std::vector<std::string> files;
    if (DIR* d = opendir(nested.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(e->d_name);
        closedir(d);
    }
    ASSERT_EQ(files.size(), 1u);
    unlink((nested + "/" + files[0]).c_str());
    rmdir(nested.c_str());

    EXPECT_EXIT(CrashWith("/proc/kw-no-such-folder", false, [] { raise(SIGSEGV); }), ::testing::ExitedWithCode(1),
                "CreateFile /proc/kw-no-such-folder/[-0-9a-f]{36}\\.dmp failed\\. Error: [0-9]+ \n"
                "Exception happened code=0000000b");
}

TEST_F(CrashTest, WithoutAFolderTheReportGoesToTheSavePrefixOrTheWorkingFolder) {
    TempFolder folder;
    EXPECT_EXIT(
        {
            ASSERT_EQ(chdir(folder.path.c_str()), 0);
            CrashWith(nullptr, false, [] { raise(SIGSEGV); });
        },
        ::testing::ExitedWithCode(1), "Minidump filepath is /tmp/kw-crash-[^/]+/[-0-9a-f]{36}\\.dmp\\.");
    EXPECT_EQ(folder.Files().size(), 1u);
}

TEST_F(CrashTest, WithoutMinidumpsNoFilterIsInstalled) {
    EXPECT_EXIT(
        {
            g_MinidumpsOn = false;
            CrashFilter_Install();
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(CrashTest, RuntimeErrorHookPrintsAndEndsWithCodeOne) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RuntimeErrorHook(2, "Files/Code/Code_Main.cpp", 42, "runner");
        },
        ::testing::ExitedWithCode(1), "Error type 2 at Files/Code/Code_Main.cpp line 42 in runner");
}

TEST(CrashReportPath, TheFolderGetsExactlyOneSeparator) {
    char out[128];
    const char* uuid = "01234567-89ab-4cde-8f01-23456789abcd";
    ASSERT_TRUE(host::crash::ReportPath("/dumps", uuid, out, sizeof out));
    EXPECT_STREQ(out, "/dumps/01234567-89ab-4cde-8f01-23456789abcd.dmp");
    ASSERT_TRUE(host::crash::ReportPath("/dumps/", uuid, out, sizeof out));
    EXPECT_STREQ(out, "/dumps/01234567-89ab-4cde-8f01-23456789abcd.dmp");
    ASSERT_TRUE(host::crash::ReportPath("", uuid, out, sizeof out));  // the working folder, not the root
    EXPECT_STREQ(out, "01234567-89ab-4cde-8f01-23456789abcd.dmp");
    EXPECT_FALSE(host::crash::ReportPath("/a/very/long/folder", uuid, out, 20));
    char first[37], second[37];
    host::crash::MakeUuid(first);
    host::crash::MakeUuid(second);
    EXPECT_STRNE(first, second);
}

}  // namespace
